// The built program on a real X server (Xvfb, no window manager): its two host windows land
// where window_layout.h says, on screens of several sizes, with the program's icon, and a SIGTERM (SDL makes it the
// session's end, as closing the desktop window) ends it in an orderly way with exit code 0.
// Skipped where Xvfb or xwininfo is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/window_layout.h"
#include "platform/gdi/mono_screen.h"

extern char** environ;

namespace {

using emu::gdi::Rect;

// A child process, killed and reaped when it goes out of scope. Its environment is `environment`
// and then the test's own (the first of two settings of one variable is the one that counts).
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& environment, int outFd = -1)
    {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool running() const { return pid_ > 0; }
    void signal(int number) const { kill(pid_, number); }
    // The exit code once it ends within the time, or nothing.
    std::optional<int> wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Where a program is on the PATH; empty when it is not there.
std::string PathOf(const std::string& program)
{
    const std::string found = Output("command -v " + program + " 2>/dev/null");
    return found.substr(0, found.find('\n'));
}

// The client area of the top-level window with this title, from xwininfo.
std::optional<Rect> WindowNamed(const std::string& display, const std::string& title)
{
    const std::string info = Output("DISPLAY=" + display + " xwininfo -name '" + title + "' 2>/dev/null");
    auto number = [&](const std::string& label) -> std::optional<int> {
        const size_t at = info.find(label);
        if (at == std::string::npos) return std::nullopt;
        return std::stoi(info.substr(at + label.size()));
    };
    const auto x = number("Absolute upper-left X:");
    const auto y = number("Absolute upper-left Y:");
    const auto w = number("Width:");
    const auto h = number("Height:");
    const bool mapped = info.find("Map State: IsViewable") != std::string::npos;
    if (!x || !y || !w || !h || !mapped) return std::nullopt;
    return Rect{*x, *y, *x + *w, *y + *h};
}

// An X server of its own, on the display number it picks.
struct Server {
    std::unique_ptr<Child> process;
    std::string display;
};

Server StartXvfb(const std::string& xvfb, int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    Server server;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server.process = std::make_unique<Child>(
        std::vector<std::string>{xvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"},
        std::vector<std::string>{}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) server.display = ":" + number;
    return server;
}

struct ScreenCase {
    int width, height;
};

TEST(DesktopUnderXvfb, TheWindowsLandWhereThePlacementSaysAndSigtermEndsInOrder)
{
    const std::string xvfb = PathOf("Xvfb");
    if (xvfb.empty() || PathOf("xwininfo").empty()) GTEST_SKIP() << "needs Xvfb and xwininfo (x11-utils)";
    const std::filesystem::path state =
        std::filesystem::temp_directory_path() / ("tarvel_xvfb_" + std::to_string(getpid()));
    for (const ScreenCase& screen : {ScreenCase{1600, 1200}, ScreenCase{1920, 1080}, ScreenCase{1366, 768}}) {
        SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height);
        Server x = StartXvfb(xvfb, screen.width, screen.height);
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        // (Under the sanitizers the host's X and D-Bus libraries keep memory the leak checker would
        // report; the program's own memory is checked by the headless tests.)
        Child tarvel({TARVEL_PROGRAM},
                     {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "XDG_STATE_HOME=" + state.string(),
                      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
        ASSERT_TRUE(tarvel.running());

        // The wait is a bound, not a speed target: under the sanitizers on a loaded machine the
        // program takes several seconds to show its windows.
        std::optional<Rect> desktop, mono;
        for (int tries = 0; tries < 1200 && !(desktop && mono); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            desktop = WindowNamed(x.display, "Tarvel");
            mono = WindowNamed(x.display, "Monochrome display");
        }
        ASSERT_TRUE(desktop && mono) << "the windows did not show";
        const std::vector<Rect> screens{{0, 0, screen.width, screen.height}};
        const auto placed = emu::display::PlaceHostWindows(
            screens, {640, 480}, {emu::gdi::MonoScreenWidth(), emu::gdi::MonoScreenHeight()}, {}, 0);
        EXPECT_EQ(*desktop, placed.desktop);
        EXPECT_EQ(*mono, placed.mono);
        EXPECT_TRUE(desktop->intersect(*mono).empty());
        for (const char* title : {"Tarvel", "Monochrome display"}) {
            const std::string icon =
                Output("DISPLAY=" + x.display + " xprop -name '" + title + "' _NET_WM_ICON 2>/dev/null");
            EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << title << " has the program's icon";
        }

        tarvel.signal(SIGTERM);
        EXPECT_EQ(tarvel.wait(std::chrono::seconds(60)), std::optional<int>(0));
        // Without a terminal the debug terminal is a log in the state folder.
        EXPECT_TRUE(std::filesystem::exists(state / "tarvel" / "debug.log"));
    }
    std::filesystem::remove_all(state);
}

}  // namespace
