// Kept apart from the JUCE sources: Xlib's macros (None, Bool, Status, ...) clash with JUCE's names.
#include "host/LenientXErrors.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace nolqtest
{
void installLenientXErrorHandler()
{
    XSetErrorHandler (ignoreError);
}
} // namespace nolqtest
