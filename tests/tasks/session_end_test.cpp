// Closing the desktop window: every task is asked to close as its own Exit would do it (a modal
// message box first, its owner after it), and a second close ends the input of one that refused.
// The programs are small ones of the test's own ("CLOSER"), on threads of their own.
#include <gtest/gtest.h>

#include <string>

#include "platform/win16.h"
#include "task_fixture.h"

namespace {

constexpr UINT kShowBox = WM_USER;  // shows a message box; its result goes into g_seen.boxResult
constexpr int16_t kClosedExitCode = 9;

struct Seen {
    HWND windows[2] = {};
    bool refuse[2] = {};
    int closeRequests[2] = {};
    int boxResult = -1;
    int ended[2] = {-100, -100};
};
Seen g_seen;

int IndexOf(HWND hwnd) { return hwnd == g_seen.windows[1] ? 1 : 0; }

LRESULT CloserProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kShowBox:
        g_seen.boxResult = MessageBox(hwnd, "Still here", "Closer", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    case WM_CLOSE:
        ++g_seen.closeRequests[IndexOf(hwnd)];
        if (g_seen.refuse[IndexOf(hwnd)]) {
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(kClosedExitCode);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int CloserMain(int index, HINSTANCE previous)
{
    return OneWindowMain(previous, "Closer", CloserProc, WS_OVERLAPPEDWINDOW, index * 300, 280, 200,
                         g_seen.windows[index]);
}

class SessionEnd : public HeadlessTasks {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        HeadlessTasks::SetUp();
    }
    void StartBoth()
    {
        for (int i = 0; i < 2; ++i) {
            emu::ModuleDefinition module;
            module.name = "CLOSER";
            const HINSTANCE instance = emu::CreateInstance(module);
            emu::MakeCurrentTask(0);
            ASSERT_NE(instance, 0);
            const HINSTANCE previous = emu::FindOtherInstance("CLOSER", instance);
            ASSERT_TRUE(emu::StartTaskThread(
                instance, [i, previous] { return CloserMain(i, previous); },
                [i](HINSTANCE, int result) { g_seen.ended[i] = result; }));
        }
        emu::SettleTasks();
        ASSERT_EQ(emu::TaskThreadCount(), 2);
    }
};

TEST_F(SessionEnd, EveryTaskClosesItsWindowsAndEndsWithItsOwnExitCode)
{
    StartBoth();
    // The first one waits in a message box: that box is asked first, then its owner.
    ASSERT_TRUE(PostMessage(g_seen.windows[0], kShowBox, 0, 0));
    emu::SettleTasks();
    ASSERT_FALSE(IsWindowEnabled(g_seen.windows[0]));

    emu::InjectHostClose();
    emu::SettleTasks();
    EXPECT_EQ(emu::TaskThreadCount(), 0);
    EXPECT_EQ(g_seen.boxResult, IDOK);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g_seen.closeRequests[i], 1) << i;
        EXPECT_EQ(g_seen.ended[i], kClosedExitCode) << i << ": ended through its own WM_DESTROY, not torn down";
    }
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(SessionEnd, ATaskThatRefusesIsAskedOnceAndEndedByASecondClose)
{
    g_seen.refuse[1] = true;
    StartBoth();
    emu::InjectHostClose();
    emu::SettleTasks();
    EXPECT_EQ(g_seen.ended[0], kClosedExitCode);
    ASSERT_EQ(emu::TaskThreadCount(), 1);
    EXPECT_TRUE(IsWindow(g_seen.windows[1]));
    // It goes on working, and is not asked again while it does.
    ASSERT_TRUE(PostMessage(g_seen.windows[1], WM_NULL, 0, 0));
    emu::SettleTasks();
    EXPECT_EQ(g_seen.closeRequests[1], 1);

    emu::InjectHostClose();
    emu::SettleTasks();
    EXPECT_EQ(emu::TaskThreadCount(), 0);
    EXPECT_EQ(g_seen.ended[1], 0) << "the session's input ended";
}

}  // namespace
