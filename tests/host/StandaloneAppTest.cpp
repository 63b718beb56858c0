// Starts the built standalone application as a user's desktop would and talks to it only
// through the X server: no window manager runs under Xvfb, so the test sends the close
// request itself. Each run gets a private home folder, so the application's settings file
// lands there and never in the real one.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto appPath = NOLQ_STANDALONE_APP;
constexpr auto windowTitle = "NOLQ Sorvalin";
constexpr auto startTimeout = 60s; // generous: a cold start on a loaded machine
constexpr auto exitTimeout = 30s;

std::string readFile (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/** A temporary folder that stands in for the user's home; removed with everything in it. */
class PrivateHome
{
public:
    PrivateHome()
    {
        std::string pattern = (fs::temp_directory_path() / "nolq-standalone-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }

    ~PrivateHome()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all (path, ignored);
    }

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    fs::path path;
};

/** The application as a child process, its output going to files in the private home. */
class AppProcess
{
public:
    /** Starts the application with HOME set to home; without a display when withDisplay is false. */
    AppProcess (const fs::path& home, bool withDisplay)
        : stdoutFile (home / "stdout.txt"), stderrFile (home / "stderr.txt")
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const bool dropped =
                entry.rfind ("HOME=", 0) == 0 ||
                (!withDisplay && (entry.rfind ("DISPLAY=", 0) == 0 || entry.rfind ("WAYLAND_DISPLAY=", 0) == 0));
            if (!dropped)
                env.push_back (entry);
        }
        env.push_back ("HOME=" + home.string());

        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        std::string program (appPath);
        char* argv[] = {program.data(), nullptr};
        spawnError = posix_spawn (&pid, appPath, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy (&actions);
        if (spawnError != 0)
            pid = 0;
    }

    /** Never leaves a stray application behind, whatever the test did. */
    ~AppProcess()
    {
        if (pid != 0 && !status.has_value())
        {
            kill (pid, SIGKILL);
            int ignored = 0;
            waitpid (pid, &ignored, 0);
        }
    }

    AppProcess (const AppProcess&) = delete;
    AppProcess& operator= (const AppProcess&) = delete;

    bool started() const { return pid != 0; }

    /** The wait status once the process has ended within the timeout. */
    std::optional<int> waitForExit (std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status.has_value() && std::chrono::steady_clock::now() < deadline)
        {
            int s = 0;
            if (waitpid (pid, &s, WNOHANG) == pid)
                status = s;
            else
                std::this_thread::sleep_for (20ms);
        }
        return status;
    }

    bool hasEnded() { return waitForExit (0ms).has_value(); }

    std::string output() const
    {
        return "--- stdout ---\n" + readFile (stdoutFile) + "--- stderr ---\n" + readFile (stderrFile);
    }

    std::string standardError() const { return readFile (stderrFile); }

    pid_t pid = 0;
    int spawnError = 0;

private:
    fs::path stdoutFile, stderrFile;
    std::optional<int> status;
};

std::string describeStatus (int status)
{
    if (WIFEXITED (status))
        return "exit status " + std::to_string (WEXITSTATUS (status));
    if (WIFSIGNALED (status))
        return "killed by signal " + std::to_string (WTERMSIG (status)) + " (" + strsignal (WTERMSIG (status)) + ")";
    return "wait status " + std::to_string (status);
}

/** A connection to the X server of DISPLAY. */
class XConnection
{
public:
    XConnection() : display (XOpenDisplay (nullptr)) {}
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    XConnection (const XConnection&) = delete;
    XConnection& operator= (const XConnection&) = delete;

    /** A window manager interns the protocol atoms when it starts. JUCE only looks atoms up
        (it never creates WM_PROTOCOLS or WM_DELETE_WINDOW), so on a bare X server with no window
        manager the application could not take part in the close protocol unless they exist before
        its window does. */
    void internWindowManagerAtoms() const
    {
        for (const char* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    /** A mapped top-level window of the process pid with the given WM_NAME, or 0. Without a window
        manager nothing reparents the application's windows, so they are the root's children. */
    Window findViewableWindow (const std::string& title, pid_t pid) const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;

        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
            if (nameOf (children[i]) == title && ownerOf (children[i]) == pid && isViewable (children[i]))
                found = children[i];

        if (children != nullptr)
            XFree (children);
        return found;
    }

    /** What a window manager sends when the user clicks a window's close button. */
    void sendDeleteWindow (Window window) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    /** Distinct pixel values in a screenshot of the window's contents; 0 when it cannot be read. */
    size_t distinctColours (Window window) const
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
            return 0;
        XImage* image = XGetImage (display, window, 0, 0, static_cast<unsigned int> (attributes.width),
                                   static_cast<unsigned int> (attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < attributes.height; y += 2)
            for (int x = 0; x < attributes.width; x += 2)
                colours.insert (XGetPixel (image, x, y));
        XDestroyImage (image);
        return colours.size();
    }

    Display* const display;

private:
    std::string nameOf (Window window) const
    {
        XTextProperty property{};
        std::string name;
        if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
        {
            name.assign (reinterpret_cast<const char*> (property.value), property.nitems);
            XFree (property.value);
        }
        return name;
    }

    /** The _NET_WM_PID that JUCE puts on each of its windows, or 0. */
    pid_t ownerOf (Window window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        pid_t owner = 0;
        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                &type, &format, &items, &remaining, &data) == Success &&
            data != nullptr)
        {
            if (type == XA_CARDINAL && format == 32 && items == 1)
                owner = static_cast<pid_t> (*reinterpret_cast<const unsigned long*> (data));
            XFree (data);
        }
        return owner;
    }

    bool isViewable (Window window) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }
};

/** A window that vanished between listing and asking is not an error for these tests. */
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

std::vector<fs::path> filesNamed (const fs::path& folder, const std::string& name)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator (folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment (ec))
        if (it->path().filename() == name)
            found.push_back (it->path());
    return found;
}
} // namespace

TEST (StandaloneApp, ShowsItsWindowAndQuitsWhenItIsClosed)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "this test needs a display (run under xvfb-run)";
    XSetErrorHandler (ignoreXErrors);
    XConnection x;
    ASSERT_NE (x.display, nullptr) << "cannot open DISPLAY " << std::getenv ("DISPLAY");
    x.internWindowManagerAtoms();

    PrivateHome home;
    ASSERT_FALSE (home.path.empty());
    AppProcess app (home.path, true);
    ASSERT_TRUE (app.started()) << "cannot start " << appPath << ": " << std::strerror (app.spawnError);

    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (window == 0 && !app.hasEnded() && std::chrono::steady_clock::now() < deadline)
    {
        window = x.findViewableWindow (windowTitle, app.pid);
        if (window == 0)
            std::this_thread::sleep_for (50ms);
    }
    ASSERT_FALSE (app.hasEnded()) << "the application ended before showing its window\n" << app.output();
    ASSERT_NE (window, 0u) << "no window titled '" << windowTitle << "' appeared\n" << app.output();

    // An empty window is one or two flat colours; the editor's face, once revealed, has the panel's
    // grain, the knobs' shading and anti-aliased text.
    size_t colours = 0;
    const auto shownBy = std::chrono::steady_clock::now() + startTimeout;
    while (colours < 200 && !app.hasEnded() && std::chrono::steady_clock::now() < shownBy)
    {
        colours = x.distinctColours (window);
        if (colours < 200)
            std::this_thread::sleep_for (50ms);
    }
    EXPECT_GE (colours, 200u) << "the window shows no editor\n" << app.output();

    x.sendDeleteWindow (window);
    const auto status = app.waitForExit (exitTimeout);
    ASSERT_TRUE (status.has_value()) << "the application did not quit after its window was closed\n" << app.output();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeStatus (*status) << "\n" << app.output();

    // Closing saves the plug-in's state into the settings file, which belongs under the private home.
    const auto settings = filesNamed (home.path, std::string (windowTitle) + ".settings");
    ASSERT_EQ (settings.size(), 1u) << "expected one settings file under the private home";
    EXPECT_NE (readFile (settings.front()).find ("filterState"), std::string::npos) << readFile (settings.front());
}

TEST (StandaloneApp, WithoutADisplayItSaysSoAndFails)
{
    PrivateHome home;
    ASSERT_FALSE (home.path.empty());
    AppProcess app (home.path, false);
    ASSERT_TRUE (app.started()) << "cannot start " << appPath << ": " << std::strerror (app.spawnError);

    const auto status = app.waitForExit (exitTimeout);
    ASSERT_TRUE (status.has_value()) << "the application kept running without a display\n" << app.output();
    ASSERT_TRUE (WIFEXITED (*status)) << describeStatus (*status) << "\n" << app.output();
    EXPECT_NE (WEXITSTATUS (*status), 0) << app.output();
    EXPECT_NE (app.standardError().find ("no display"), std::string::npos) << app.output();
}
