// Kept apart from the other tests: with the X headers in, Xlib's macros clash with JUCE's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "LenientXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
int ignoreError (::Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace uitest
{
void installLenientXErrorHandler()
{
    juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreError);
}
} // namespace uitest
