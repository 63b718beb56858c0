#pragma once

namespace nolqtest
{
/** Replaces Xlib's default error handler, which ends the process, with one that ignores the error. */
void installLenientXErrorHandler();
} // namespace nolqtest
