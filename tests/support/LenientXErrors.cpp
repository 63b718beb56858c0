// Kept apart from the JUCE sources: Xlib's macros (None, Bool, Status, ...) clash with JUCE's names.
#include "support/LenientXErrors.h"

#ifdef _WIN32

namespace testsupport
{
void installLenientXErrorHandler()
{
    // Windows has no X server.
}
} // namespace testsupport

#else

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

#endif
