// Windows destroyed by a window procedure at any message, in the middle of any call: random
// operations on a small tree of windows, each with a procedure armed to destroy some window (the
// one that hears the message, its parent, its top-level window or another) when a chosen message
// arrives. USER must go on without touching a window after it went (the sanitizer build shows
// any such use), and leave the tree sound.
#include <random>
#include <set>

#include "user_fixture.h"

namespace {

// Every listed child is a live window whose parent lists it once; the active window and the
// focus are live windows or none.
void ExpectWholeTree()
{
    std::set<HWND> seen;
    std::vector<HWND> stack{GetDesktopWindow()};
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        for (HWND c = GetWindow(h, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
            ASSERT_TRUE(seen.insert(c).second) << "window listed twice";
            ASSERT_TRUE(IsWindow(c));
            ASSERT_TRUE(GetParent(c) == h || (h == GetDesktopWindow() && !(GetWindowLong(c, GWL_STYLE) & WS_CHILD)));
            stack.push_back(c);
        }
    }
    for (HWND h : {GetActiveWindow(), GetFocus(), GetCapture()}) {
        EXPECT_TRUE(h == 0 || IsWindow(h)) << h;
    }
}

HWND TopLevelOf(HWND hwnd)
{
    while (hwnd != 0 && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

TEST_F(UserTest, WindowsDestroyedAtAnyMessageLeaveTheTreeWhole)
{
    std::mt19937 random(20261224);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<HWND> made;
    auto live = [&made] {
        std::vector<HWND> out;
        for (HWND h : made) {
            if (IsWindow(h)) {
                out.push_back(h);
            }
        }
        return out;
    };
    auto makeTree = [&] {
        HWND top = Top("Rec", pick(300), pick(200), 200 + pick(200), 150 + pick(150));
        const DWORD captioned =
            WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        HWND child = Child("Rec", top, pick(40), pick(40), 120, 90, 1, pick(2) ? captioned : WS_CHILD | WS_VISIBLE);
        HWND leaf = Child("Rec", child, pick(20), pick(20), 50, 40, 2);
        made.insert(made.end(), {top, child, leaf});
    };

    // The trap counts the messages the windows hear during an operation and, at the chosen one,
    // destroys the window that hears it, its parent, its top-level window or the operated one.
    struct Trap {
        int countdown = -1;
        int relation = 0;
        HWND operated = 0;
        int fired = 0;
    } trap;
    Hook() = [&trap](HWND hwnd, UINT, WPARAM, LPARAM, bool&) -> LRESULT {
        if (trap.countdown >= 0 && trap.countdown-- == 0) {
            HWND parent = GetParent(hwnd);
            HWND victims[] = {hwnd, parent != 0 ? parent : hwnd, TopLevelOf(hwnd), trap.operated};
            ++trap.fired;
            DestroyWindow(victims[trap.relation]);
        }
        return 0;
    };

    for (int round = 0; round < 1000; ++round) {
        while (live().size() < 6) {
            makeTree();
        }
        std::vector<HWND> windows = live();
        HWND h = windows[static_cast<size_t>(pick(static_cast<int>(windows.size())))];
        trap = {pick(8), pick(4), h, trap.fired};

        RECT r{};
        GetWindowRect(h, &r);
        const int shows[] = {SW_HIDE,    SW_SHOW,           SW_MINIMIZE,        SW_SHOWMAXIMIZED,
                             SW_RESTORE, SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_SHOWNA};
        const WPARAM commands[] = {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE};
        switch (pick(14)) {
        case 0:
            ShowWindow(h, static_cast<int16_t>(shows[pick(8)]));
            break;
        case 1:
            SetWindowPos(h, pick(2) ? HWND_TOP : HWND_BOTTOM, static_cast<int16_t>(pick(400)),
                         static_cast<int16_t>(pick(300)), static_cast<int16_t>(pick(300)),
                         static_cast<int16_t>(pick(200)),
                         static_cast<UINT>(pick(2) ? SWP_NOACTIVATE : 0) | (pick(2) ? SWP_SHOWWINDOW : 0) |
                             (pick(4) == 0 ? SWP_HIDEWINDOW : 0) | (pick(2) ? SWP_FRAMECHANGED : 0));
            break;
        case 2:
            SetFocus(h);
            break;
        case 3:
            pick(2) ? (void)SetActiveWindow(h) : BringWindowToTop(h);
            break;
        case 4:
            EnableWindow(h, pick(3) != 0);
            break;
        case 5:
            DestroyWindow(h);
            break;
        case 6:
            InvalidateRect(h, nullptr, TRUE);
            if (pick(2)) {
                UpdateWindow(h);
            } else {
                RECT u;
                GetUpdateRect(h, &u, TRUE);
            }
            break;
        case 7:
            SetWindowText(h, "Renamed");
            break;
        case 8:
        case 9: {
            int x = r.left + pick(std::max(1, static_cast<int>(r.right - r.left)));
            int y = r.top + pick(std::max(1, static_cast<int>(r.bottom - r.top)));
            emu::InjectClick(x, y, false, static_cast<DWORD>(pick(2) ? 100 : 1000));
            emu::PumpMessages();
            break;
        }
        case 10:
            emu::InjectKeyStroke(pick(2) ? 'A' : VK_TAB);
            emu::PumpMessages();
            break;
        case 11:
            SendMessage(h, WM_SYSCOMMAND, commands[pick(4)], 0);
            break;
        case 12:
            made.push_back(Child("Rec", h, pick(50), pick(50), 40, 30, 3));
            break;
        default:
            ArrangeIconicWindows(pick(2) ? 0 : h);
            break;
        }
        emu::PumpMessages();
        trap.countdown = -1;
        ExpectWholeTree();
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_TRUE(emu::Faults().empty());
    EXPECT_GT(trap.fired, 150);  // the trap went off in a good part of the rounds
}

}  // namespace
