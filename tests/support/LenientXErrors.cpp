// Kept apart from the JUCE sources: Xlib's macros (None, Bool, Status, ...) clash with JUCE's names.
#include "support/LenientXErrors.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace testsupport
{
void installLenientXErrorHandler()
{
    XSetErrorHandler (ignoreError);
}
} // namespace testsupport
