#pragma once

namespace testsupport
{
/** Whether this test program can start the Linux command-line tools some tests compare against
    (opusenc, opusdec, ffmpeg). A Windows build runs under Wine, where those files may be visible
    but starting one does not work and can hang, so it says no. Use it as
        if (! testsupport::linuxToolsCanRun())
            GTEST_SKIP() << testsupport::linuxToolsMissingReason;
*/
constexpr bool linuxToolsCanRun() noexcept
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

/** The reason a test gives when it skips because linuxToolsCanRun() said no. */
inline constexpr const char* linuxToolsMissingReason =
    "the Linux command-line tools (opusenc, opusdec, ffmpeg) cannot run in a Windows build";
} // namespace testsupport
