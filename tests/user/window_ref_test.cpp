// WindowRef, the window held by its handle across calls that may destroy it: a window destroyed
// by its own procedure during a send is seen as gone, a new window that comes by the same handle
// value is not taken for the old one; and two calls that once used a window after a send that
// destroyed it.
#include "platform/user/windows/window_ref.h"

#include "user_fixture.h"

using emu::user::WindowRef;

namespace {

TEST_F(UserTest, AWindowDestroyedByItsProcedureDuringASendIsSeenAsGone)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    WindowRef ref(h);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref.get(), emu::user::Find(h));
    EXPECT_EQ(ref->hwnd, h);
    Hook() = [h](HWND hwnd, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (hwnd == h && message == WM_USER) {
            DestroyWindow(hwnd);
            handled = true;
        }
        return 0;
    };
    SendMessage(h, WM_USER, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(ref.hwnd(), h);  // the handle is kept, to name the window that was
}

TEST_F(UserTest, ANewWindowWithTheSameHandleValueIsNotTheOldOne)
{
    HWND old = Top("Rec", 10, 10, 200, 150, WS_POPUP);
    WindowRef ref(old);
    DestroyWindow(old);
    // Handles step on through the 16-bit range and come round again after some thousands.
    HWND again = 0;
    for (int n = 0; n < 0x10000 && again == 0; ++n) {
        HWND h = Top("Rec", 0, 0, 10, 10, WS_POPUP);
        ASSERT_NE(h, 0);
        if (h == old) {
            again = h;
        } else {
            DestroyWindow(h);
        }
    }
    ASSERT_EQ(again, old);
    EXPECT_TRUE(IsWindow(old));
    EXPECT_FALSE(ref);  // the window it was made for is gone, whatever has its handle now
    WindowRef fresh(old);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh.get(), emu::user::Find(old));
}

TEST_F(UserTest, AReferenceToNoWindowIsGoneFromTheStart)
{
    for (WindowRef ref : {WindowRef(), WindowRef(HWND{0}), WindowRef(HWND{0x7777}),
                          WindowRef(emu::user::FindNonDesktop(GetDesktopWindow()))}) {
        EXPECT_FALSE(ref) << ref.hwnd();
        EXPECT_EQ(ref.get(), nullptr);
    }
    EXPECT_EQ(WindowRef(HWND{0x7777}).hwnd(), 0x7777);  // a handle is kept to name what it was given
    EXPECT_TRUE(WindowRef(GetDesktopWindow()));
}

TEST_F(UserTest, ReachingAGoneWindowThroughItsReferenceStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HWND h = Top("Rec", 10, 10, 200, 150);
    WindowRef ref(h);
    DestroyWindow(h);
    EXPECT_DEATH((void)ref->style, "used after it was destroyed");
}

// A window that loses the focus as it is minimised and destroys itself then: the minimising
// used to look it up without checking and follow a null record.
TEST_F(UserTest, MinimisingAWindowThatDestroysItselfAsItLosesTheFocusStopsThere)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    SetFocus(h);
    ASSERT_EQ(GetFocus(), h);
    Hook() = [h](HWND hwnd, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (hwnd == h && message == WM_KILLFOCUS) {
            DestroyWindow(hwnd);
            handled = true;
        }
        return 0;
    };
    Log().clear();
    ShowWindow(h, SW_MINIMIZE);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_TRUE(MessagesOf(h, {WM_SIZE, WM_MOVE}).empty());  // nothing placed it as an icon
}

// A click tells the clicked child's parents one after the other; a parent that destroys itself
// when told used to be read after it was freed, to find the next one (a fault the sanitizer
// build shows).
TEST_F(UserTest, AParentThatDestroysItselfWhenToldOfAClickEndsTheTelling)
{
    HWND top = Top("Rec", 0, 0, 300, 300);
    HWND middle = Child("Rec", top, 10, 10, 200, 200, 1);
    HWND leaf = Child("Rec", middle, 10, 10, 50, 50, 2);
    emu::PumpMessages();
    Hook() = [middle](HWND hwnd, UINT message, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (hwnd == middle && message == WM_PARENTNOTIFY && wParam == WM_LBUTTONDOWN) {
            DestroyWindow(hwnd);
            handled = true;
        }
        return 0;
    };
    POINT p{20, 20};
    ClientToScreen(leaf, &p);
    Log().clear();
    emu::InjectClick(p.x, p.y);
    emu::PumpMessages();
    EXPECT_FALSE(IsWindow(middle));
    EXPECT_FALSE(IsWindow(leaf));
    EXPECT_TRUE(IsWindow(top));
    for (const Received& r : Log()) {
        EXPECT_FALSE(r.hwnd == top && r.message == WM_PARENTNOTIFY && r.wParam == WM_LBUTTONDOWN);
        EXPECT_FALSE(r.hwnd == leaf && r.message == WM_LBUTTONDOWN);
    }
    EXPECT_EQ(MessagesOf(middle, {WM_PARENTNOTIFY}), (std::vector<UINT>{WM_PARENTNOTIFY}));
}

}  // namespace
