// The runner's end of a session with a program that will not close: it asks, cancels what is
// open, and then ends the session's input; it never goes on injecting. And what a dump shows of
// the debug terminal.
#include <gtest/gtest.h>

#include "platform/script/script.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

int closeRequests = 0;

// A main window that refuses to be closed, and opens a message box each time it is asked.
LRESULT StubbornProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        ++closeRequests;
        MessageBox(hwnd, "Not now", "Stubborn", MB_OK);
        return 0;
    }
    if (message == WM_CLOSE) {
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A machine with a headless screen; each test makes the task it needs.
class Runner : public testsupport::BootedMachine {
protected:
    Runner() : BootedMachine({.screen = testsupport::ScreenSize{640, 480}, .module = std::nullopt}) {}
};

TEST_F(Runner, EndsTheSessionOfAProgramThatWillNotClose)
{
    emu::ModuleDefinition module;
    module.name = "STUBBORN";
    HINSTANCE instance = emu::CreateInstance(module);
    ASSERT_NE(instance, 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = StubbornProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "Stubborn";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND main =
        CreateWindow("Stubborn", "Stubborn", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0, instance, 0);
    ASSERT_NE(main, 0);

    emu::script::ParseError error;
    auto script = emu::script::ParseScript("s", "key alt+space\nexpect window \"Stubborn\"\n", error);
    ASSERT_TRUE(script) << error.Message();
    emu::script::Runner runner(std::move(*script), [](const std::string&) {});
    int idles = 0;
    emu::SetIdleHandler([&] {
        ++idles;
        return runner.Idle();
    });
    closeRequests = 0;
    MSG msg;
    int messages = 0;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ASSERT_LT(++messages, 100000) << "the session never ends";
    }
    emu::SetIdleHandler(nullptr);

    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(emu::kInputEndedExitCode));
    EXPECT_TRUE(emu::SessionInputEnded());
    EXPECT_EQ(runner.outcome(), emu::script::Outcome::Finished) << runner.failure();
    EXPECT_TRUE(runner.ranToEnd());
    EXPECT_GE(closeRequests, 2) << "asked again after its refusal";
    EXPECT_LT(idles, 100);
    EXPECT_TRUE(IsWindow(main));
}

// Each dump shows the debug lines since the dump before it, after a count of the earlier ones,
// so that a session that dumps often writes each line once; expectations still see them all.
TEST_F(Runner, DumpsShowTheDebugLinesSinceTheDumpBefore)
{
    emu::script::ParseError error;
    auto script = emu::script::ParseScript(
        "s", "dump\nexpect \"  first\\n  second\\n  third\"\ndump\ndump\nexpectline \"  first\"\n", error);
    ASSERT_TRUE(script) << error.Message();
    std::vector<std::string> dumps;
    emu::script::Runner runner(std::move(*script), [&](const std::string& text) { dumps.push_back(text); });
    auto debugSection = [](const std::string& dump) {
        size_t from = dump.find("== debug\n");
        return from == std::string::npos ? std::string("none") : dump.substr(from);
    };

    runner.RecordDebugText("first\nsecond\n");
    EXPECT_TRUE(runner.Idle());
    runner.RecordDebugText("thi");
    runner.RecordDebugText("rd\n");
    for (int step = 0; step < 4; ++step) {
        EXPECT_TRUE(runner.Idle()) << runner.failure();
    }
    EXPECT_EQ(runner.outcome(), emu::script::Outcome::Running) << runner.failure();
    EXPECT_TRUE(runner.ranToEnd());
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(debugSection(dumps[0]), "== debug\n  first\n  second\n== end\n");
    EXPECT_EQ(debugSection(dumps[1]), "== debug\nearlier: 2 lines\n  third\n== end\n");
    EXPECT_EQ(debugSection(dumps[2]), "== debug\nearlier: 3 lines\n== end\n");
}

}  // namespace
