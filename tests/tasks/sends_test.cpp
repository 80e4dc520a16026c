// Tasks on threads of their own with a small program of the tests' own ("ECHO"): messages sent
// from one task to another's window, a send answered while the sender waits, Yield, a fault that
// ends one task alone, and a system that waits for input without using the processor.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "platform/display/headless.h"
#include "platform/display/input.h"
#include "platform/win16.h"
#include "support/message_order.h"
#include "task_fixture.h"

namespace {

constexpr UINT kEcho = WM_USER;          // answers wParam * 2 + 1
constexpr UINT kAskBack = WM_USER + 1;   // sends kEcho to the window in lParam, answers that + 1000
constexpr UINT kAskOther = WM_USER + 2;  // sends kAskBack to the window in lParam, keeps the answer
constexpr UINT kFault = WM_USER + 3;     // touches memory through a null far pointer
constexpr int16_t kEchoExitCode = 7;

// What the programs tell the test. Only the task holding the processor touches it, and the
// test reads it only when it holds the processor itself.
struct Seen {
    HWND windows[2] = {};
    HTASK echoTask = 0;
    BOOL echoInSend = FALSE;
    LRESULT askOtherAnswer = 0;
    std::string order;
    int ended[2] = {-100, -100};
};
Seen g_seen;

// The shown top-level window with this title, 0 when there is none.
HWND TopLevelTitled(const std::string& title)
{
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        char text[80] = "";
        GetWindowText(h, text, sizeof text);
        if (title == text && IsWindowVisible(h)) {
            return h;
        }
    }
    return 0;
}

LRESULT EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    testsupport::Log().Record(hwnd, message, wParam, lParam);
    switch (message) {
    case kEcho:
        g_seen.echoTask = GetCurrentTask();
        g_seen.echoInSend = InSendMessage();
        return static_cast<LRESULT>(wParam * 2 + 1);
    case kAskBack:
        return SendMessage(static_cast<HWND>(lParam), kEcho, wParam, 0) + 1000;
    case kAskOther:
        g_seen.askOtherAnswer = SendMessage(static_cast<HWND>(lParam), kAskBack, wParam, hwnd);
        return 0;
    case kFault: {
        FarPtr<BYTE> nowhere(0);
        *nowhere = 1;
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(kEchoExitCode);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int EchoMain(int index, HINSTANCE previous)
{
    return OneWindowMain(previous, "Echo", EchoProc, WS_OVERLAPPED, index * 200, 180, 100, g_seen.windows[index]);
}

HINSTANCE NewEchoInstance()
{
    emu::ModuleDefinition module;
    module.name = "ECHO";
    HINSTANCE instance = emu::CreateInstance(module);
    emu::MakeCurrentTask(0);  // the test's thread runs no task
    return instance;
}

HTASK TaskOf(HINSTANCE instance)
{
    for (const emu::TaskInfo& t : emu::Tasks()) {
        if (t.instance == instance) {
            return t.task;
        }
    }
    return 0;
}

class Sends : public HeadlessTasks {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        HeadlessTasks::SetUp();
    }

    void StartBoth()
    {
        for (int i = 0; i < 2; ++i) {
            instances[i] = NewEchoInstance();
            ASSERT_NE(instances[i], 0);
            // As the loader does: hPrevInstance is what runs when the instance is made.
            const HINSTANCE previous = emu::FindOtherInstance("ECHO", instances[i]);
            ASSERT_TRUE(emu::StartTaskThread(
                instances[i], [i, previous] { return EchoMain(i, previous); },
                [i](HINSTANCE, int result) { g_seen.ended[i] = result; }));
        }
        emu::SettleTasks();
        ASSERT_TRUE(IsWindow(g_seen.windows[0]));
        ASSERT_TRUE(IsWindow(g_seen.windows[1]));
        ASSERT_EQ(emu::TaskThreadCount(), 2);
    }

    HINSTANCE instances[2] = {};
};

TEST_F(Sends, ASendToAnotherTasksWindowIsAnsweredOnThatTask)
{
    StartBoth();
    for (int i = 0; i < 2; ++i) {
        for (WPARAM value : {0, 20, 0x7FFF}) {
            g_seen.echoTask = 0;
            EXPECT_EQ(SendMessage(g_seen.windows[i], kEcho, value, 0), static_cast<LRESULT>(value * 2 + 1));
            EXPECT_EQ(g_seen.echoTask, TaskOf(instances[i])) << "the window procedure ran as its own task";
            EXPECT_TRUE(g_seen.echoInSend);
        }
    }
    EXPECT_EQ(GetCurrentTask(), 0) << "the sender's thread is itself again";
    EXPECT_FALSE(InSendMessage());
}

TEST_F(Sends, ATaskWaitingForItsAnswerAnswersWhatIsSentToIt)
{
    StartBoth();
    // The second task asks the first, which asks the second back while the second still waits.
    const HWND first = g_seen.windows[0], second = g_seen.windows[1];
    testsupport::Log().clear();
    ASSERT_TRUE(PostMessage(second, kAskOther, 5, first));
    emu::SettleTasks();
    EXPECT_EQ(g_seen.askOtherAnswer, 1011);
    EXPECT_EQ(g_seen.echoTask, TaskOf(instances[1]));
    using testsupport::FromOtherTask;
    EXPECT_TRUE(testsupport::FollowsOrder(testsupport::Log().Of({kAskOther, kAskBack, kEcho}),
                                          {
                                              testsupport::Posted(second, kAskOther, 5, first),
                                              FromOtherTask(first, kAskBack, 5, second),
                                              FromOtherTask(second, kEcho, 5, 0),
                                          }));
    // Both are idle now, again and again, and the system settles each time.
    for (int round = 0; round < 50; ++round) {
        emu::SettleTasks();
    }
    EXPECT_EQ(SendMessage(g_seen.windows[0], kEcho, 1, 0), 3);
}

TEST_F(Sends, YieldLetsTheOthersRunInTurn)
{
    for (char name : {'a', 'b'}) {
        HINSTANCE instance = NewEchoInstance();
        ASSERT_TRUE(emu::StartTaskThread(instance, [name] {
            for (int i = 0; i < 3; ++i) {
                g_seen.order.push_back(name);
                Yield();
            }
            return 0;
        }));
    }
    emu::SettleTasks();
    EXPECT_EQ(g_seen.order, "ababab");
    EXPECT_EQ(emu::TaskThreadCount(), 0);
}

TEST_F(Sends, AFaultEndsThatTaskAloneAndTheOtherGoesOn)
{
    StartBoth();
    const HTASK faulting = TaskOf(instances[0]);
    ASSERT_TRUE(PostMessage(g_seen.windows[0], kFault, 0, 0));
    emu::SettleTasks();
    // The application-error box waits for the person.
    HWND box = TopLevelTitled("Application Error");
    ASSERT_NE(box, 0);
    emu::InjectKeyStroke(VK_RETURN);
    emu::SettleTasks();
    EXPECT_EQ(TaskOf(instances[0]), 0);
    EXPECT_FALSE(IsWindow(g_seen.windows[0])) << "the task's windows went with it";
    EXPECT_EQ(g_seen.ended[0], emu::kFaultedTaskExitCode);
    ASSERT_FALSE(emu::Faults().empty());
    EXPECT_EQ(emu::Faults().back().task, faulting);
    EXPECT_EQ(emu::TaskThreadCount(), 1);
    EXPECT_EQ(SendMessage(g_seen.windows[1], kEcho, 4, 0), 9);
    // The class the first instance registered lives on with the second.
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(instances[1], "Echo", &wc));
    EXPECT_EQ(wc.hInstance, instances[1]);

    ASSERT_TRUE(PostMessage(g_seen.windows[1], WM_CLOSE, 0, 0));
    emu::SettleTasks();
    EXPECT_EQ(emu::TaskThreadCount(), 0);
    EXPECT_EQ(g_seen.ended[1], kEchoExitCode);
    EXPECT_FALSE(GetClassInfo(instances[1], "Echo", &wc)) << "the module's last instance took its class along";
}

// An input source that sleeps, as the desktop window does, until the person closes it.
class SleepyInput final : public emu::display::InputSource {
public:
    bool next(emu::display::InputEvent& event, bool wait) override
    {
        if (!wait) {
            return false;
        }
        ++waits;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        event = emu::display::InputEvent{};
        event.kind = emu::display::InputKind::Quit;
        return true;
    }
    int waits = 0;
};

TEST_F(Sends, AnIdleSystemWaitsForInputOnTheInputThreadWithoutUsingTheProcessor)
{
    StartBoth();
    SleepyInput input;
    emu::display::SetInputSource(&input);
    const std::clock_t cpuBefore = std::clock();
    const auto before = std::chrono::steady_clock::now();
    emu::RunUntilTaskThreadsEnd();
    const auto elapsed = std::chrono::steady_clock::now() - before;
    const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    emu::display::SetInputSource(nullptr);

    EXPECT_EQ(input.waits, 1) << "one wait, on this thread, for all the tasks";
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_LT(cpuSeconds, 0.2) << "waiting for input uses no processor";
    // Closing the desktop window asked each task to close: each window's WM_DESTROY ended its loop.
    EXPECT_EQ(g_seen.ended[0], kEchoExitCode);
    EXPECT_EQ(g_seen.ended[1], kEchoExitCode);
    EXPECT_EQ(emu::TaskThreadCount(), 0);
}

TEST_F(Sends, ShutdownTakesDownTasksThatStillRun)
{
    StartBoth();
    emu::Shutdown();
    EXPECT_EQ(emu::TaskThreadCount(), 0);
    EXPECT_EQ(g_seen.ended[0], -100) << "a task taken down by the shutdown returns nothing";
}

}  // namespace
