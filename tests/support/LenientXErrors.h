#pragma once

namespace testsupport
{
/** Replaces Xlib's default error handler, which ends the process, with one that ignores the error:
    with no window manager running, JUCE's desktop windows ask for atoms the server never made.
    Does nothing on Windows. */
void installLenientXErrorHandler();
} // namespace testsupport
