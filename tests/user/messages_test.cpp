// Message order, pinned as data: creation, send against post, paint after everything else, the
// quit message, destruction, activation.
#include "user_fixture.h"

namespace {

using testsupport::FollowsOrder;
using testsupport::Posted;
using testsupport::Sent;

// The filter for the creation tests. It also names messages those tests expect not to come, such
// as WM_KILLFOCUS and WM_DESTROY, so a stray one breaks the exact comparison, while anything
// unlisted is ignored.
const std::vector<UINT> kLifecycle = {WM_GETMINMAXINFO, WM_NCCREATE,   WM_NCCALCSIZE,   WM_CREATE,     WM_SIZE,
                                      WM_MOVE,          WM_SHOWWINDOW, WM_ACTIVATEAPP,  WM_NCACTIVATE, WM_ACTIVATE,
                                      WM_SETFOCUS,      WM_KILLFOCUS,  WM_PARENTNOTIFY, WM_DESTROY,    WM_NCDESTROY};

TEST_F(UserTest, CreationOrderOfAVisibleTopLevelWindow)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    ASSERT_NE(h, 0);
    std::vector<UINT> expected = {WM_GETMINMAXINFO, WM_NCCREATE,    WM_NCCALCSIZE, WM_CREATE,   WM_SIZE,    WM_MOVE,
                                  WM_SHOWWINDOW,    WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_EQ(MessagesOf(h, kLifecycle), expected);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), h);
}

TEST_F(UserTest, CreationOrderOfAHiddenChildAndItsParentNotice)
{
    HWND parent = Top("Rec", 10, 10, 200, 150);
    // Creating the parent logged its own lifecycle messages. With them gone, the parent's list can
    // be compared with a single WM_PARENTNOTIFY.
    Log().clear();
    // Without WS_VISIBLE there is no WM_SHOWWINDOW and no activation or focus message. The
    // expected list also starts at WM_NCCREATE, with no WM_GETMINMAXINFO before it.
    HWND child = Child("Rec", parent, 5, 5, 50, 40, 7, WS_CHILD);
    ASSERT_NE(child, 0);
    std::vector<UINT> expected = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(MessagesOf(child, kLifecycle), expected);
    ASSERT_EQ(MessagesOf(parent, kLifecycle), std::vector<UINT>{WM_PARENTNOTIFY});
    // The last entry of the whole log is the parent's, so the notice came after the child's own
    // WM_MOVE. The assertion above guarantees that back() has an entry to return.
    EXPECT_TRUE(FollowsOrder({Log().back()}, {Sent(parent, WM_PARENTNOTIFY, WM_CREATE)}));
}

TEST_F(UserTest, CreateStructCarriesThePlacementAndFarStrings)
{
    CREATESTRUCT seen{};
    std::string title, cls;
    Hook() = [&](HWND, UINT m, WPARAM, LPARAM l, bool&) -> LRESULT {
        if (m == WM_CREATE) {
            // lParam is a far pointer, so the structure is copied out while the message is being
            // handled. The name and class in it are far pointers too and each need a read of their
            // own.
            FarRead(&seen, static_cast<FARPTR>(l), sizeof seen);
            char buf[32] = {};
            FarRead(buf, seen.lpszName, 6);
            title = buf;
            // The buffer still holds "Title", and these four bytes turn it into "rec", a
            // terminator, then "e". Taking exactly three characters leaves that rest out.
            FarRead(buf, seen.lpszClass, 4);
            cls = std::string(buf, 3);
        }
        return 0;
    };
    HWND h = CreateWindow("rec", "Title", WS_OVERLAPPEDWINDOW, 12, 34, 200, 100, 0, 0, instance, 0x12345678);
    ASSERT_NE(h, 0);
    EXPECT_EQ(seen.x, 12);
    EXPECT_EQ(seen.y, 34);
    EXPECT_EQ(seen.cx, 200);
    EXPECT_EQ(seen.cy, 100);
    EXPECT_EQ(seen.lpCreateParams, 0x12345678u);
    EXPECT_EQ(seen.hInstance, instance);
    EXPECT_EQ(title, "Title");
    EXPECT_EQ(cls, "rec");  // the name as the caller spelled it; the class was found without regard to case
}

TEST_F(UserTest, SentMessagesRunAtOncePostedOnesAfterTheCurrentOne)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    emu::PumpMessages();
    // The hook runs inside the handling of WM_USER. WM_USER + 1 is queued, WM_USER + 2 is handled
    // before SendMessage returns, and WM_USER + 3 queues behind WM_USER + 1. Calls made in the
    // order 1, 2, 3 are therefore logged as 2, 1, 3.
    Hook() = [&](HWND hwnd, UINT m, WPARAM, LPARAM, bool&) -> LRESULT {
        if (m == WM_USER) {
            PostMessage(hwnd, WM_USER + 1, 0, 0);
            SendMessage(hwnd, WM_USER + 2, 0, 0);
            PostMessage(hwnd, WM_USER + 3, 0, 0);
        }
        return 0;
    };
    Log().clear();
    PostMessage(h, WM_USER, 0, 0);
    Log().Pump();
    EXPECT_TRUE(
        FollowsOrder(Log().Of(h, {WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3}),
                     {Posted(h, WM_USER), Sent(h, WM_USER + 2), Posted(h, WM_USER + 1), Posted(h, WM_USER + 3)}));
}

TEST_F(UserTest, PaintComesAfterPostedMessagesAndInput)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    emu::PumpMessages();
    Log().clear();
    // Invalidated before the post and the key stroke, so WM_PAINT coming last cannot be put down
    // to the order of these calls.
    InvalidateRect(h, nullptr, TRUE);
    PostMessage(h, WM_USER, 0, 0);
    emu::InjectKeyStroke('Q');
    MSG m;
    std::vector<UINT> order;
    // WM_PAINT is not used up by PM_REMOVE: it comes back as long as the window has an update
    // region. The loop ends only because dispatching the paint validates the window.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        Log().Dispatch(m);
    }
    // No WM_CHAR appears between the key messages because the loop does not call TranslateMessage.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_KEYUP, WM_PAINT}));
    // The default paint erased the background (sent from inside it) and left the window valid.
    EXPECT_TRUE(FollowsOrder(Log().Of(h, {WM_PAINT, WM_ERASEBKGND}), {Posted(h, WM_PAINT), Sent(h, WM_ERASEBKGND)}));
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(UserTest, QuitComesAfterThePostedMessagesWithItsCode)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    emu::PumpMessages();
    // Asked for before WM_USER is posted, yet WM_USER is fetched first. GetMessage returns zero
    // only for WM_QUIT, whose wParam carries the 7.
    PostQuitMessage(7);
    PostMessage(h, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7);
}

TEST_F(UserTest, GetMessageEndsWithTheInputEndedCodeWhenNothingMoreCanCome)
{
    Top("Rec", 10, 10, 200, 150);
    int idleCalls = 0;
    // Called when GetMessage finds nothing to return; true makes it look again, false ends the
    // input. Here the first paint is fetched, call 1 posts WM_USER, which is fetched next, and
    // call 2 returns false, so GetMessage returns zero.
    emu::SetIdleHandler([&] {
        // The first time, give the loop one more message; the second time, stop.
        if (++idleCalls == 1) {
            PostMessage(0, WM_USER, 0, 0);
            return true;
        }
        return false;
    });
    MSG m;
    std::vector<UINT> seen;
    while (GetMessage(&m, 0, 0, 0)) {
        seen.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_EQ(m.wParam, emu::kInputEndedExitCode);
    EXPECT_EQ(idleCalls, 2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), WM_USER);  // the first paint came before, the posted message after idling
    // It stays ended: another GetMessage does not wait.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
}

TEST_F(UserTest, DestroyGoesParentFirstThenFreesChildrenFirst)
{
    HWND p = Top("Rec", 10, 10, 300, 200);
    HWND c1 = Child("Rec", p, 0, 0, 50, 50, 1);
    HWND g = Child("Rec", c1, 0, 0, 20, 20, 3);
    HWND c2 = Child("Rec", p, 60, 0, 50, 50, 2);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(p));
    // The tree is p over c1 and c2, with g under c1. WM_DESTROY visits a window before its
    // children (p, c1, g, c2), WM_NCDESTROY after them (g, c1, c2, p), so a parent still exists
    // while its children are freed.
    EXPECT_TRUE(
        FollowsOrder(Log().Of({WM_DESTROY, WM_NCDESTROY}),
                     {Sent(p, WM_DESTROY), Sent(c1, WM_DESTROY), Sent(g, WM_DESTROY), Sent(c2, WM_DESTROY),
                      Sent(g, WM_NCDESTROY), Sent(c1, WM_NCDESTROY), Sent(c2, WM_NCDESTROY), Sent(p, WM_NCDESTROY)}));
    for (HWND h : {p, c1, c2, g}) {
        EXPECT_FALSE(IsWindow(h));
    }
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(UserTest, ActivationMovesDeactivationFirst)
{
    HWND a = Top("Rec", 10, 10, 200, 150);
    HWND b = Top("Rec", 50, 50, 200, 150);
    ASSERT_EQ(GetActiveWindow(), b);
    Log().clear();
    SetActiveWindow(a);
    // WM_ACTIVATEAPP is in the filter but not expected, as both windows belong to the same
    // program. Each focus message names the other window: WM_KILLFOCUS the one gaining the focus,
    // WM_SETFOCUS the one losing it.
    EXPECT_TRUE(FollowsOrder(Log().Of({WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATEAPP}),
                             {
                                 Sent(b, WM_NCACTIVATE, FALSE),
                                 Sent(b, WM_ACTIVATE, WA_INACTIVE),
                                 Sent(a, WM_NCACTIVATE, TRUE),
                                 Sent(a, WM_ACTIVATE, WA_ACTIVE),
                                 Sent(b, WM_KILLFOCUS, a),
                                 Sent(a, WM_SETFOCUS, b),
                             }));
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a);  // brought to the top
}

TEST_F(UserTest, PostedMessagesOfADestroyedWindowAreDropped)
{
    HWND a = Top("Rec", 10, 10, 200, 150);
    HWND b = Top("Rec", 20, 20, 200, 150);
    PostMessage(a, WM_USER, 0, 0);
    // The message for the surviving window shows that destroying the other one removes only its
    // own messages, not the whole queue.
    PostMessage(b, WM_USER, 0, 0);
    DestroyWindow(a);
    Log().clear();
    emu::PumpMessages();
    EXPECT_TRUE(MessagesOf(a, {WM_USER}).empty());
    EXPECT_EQ(MessagesOf(b, {WM_USER}), std::vector<UINT>{WM_USER});
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
}

TEST_F(UserTest, ShowWindowSizesAsMinimisedMaximisedAndRestored)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    RECT normal = WindowRectOf(h);
    struct Step {
        int16_t command;
        WPARAM sizeType;
        bool iconic, zoomed;
    };
    // The steps build on each other: each starts in the state the one before left, so SW_RESTORE
    // is tried once from an icon and once from a maximised window.
    const Step steps[] = {{SW_MINIMIZE, SIZEICONIC, true, false},
                          {SW_RESTORE, SIZENORMAL, false, false},
                          {SW_SHOWMAXIMIZED, SIZEFULLSCREEN, false, true},
                          {SW_RESTORE, SIZENORMAL, false, false}};
    for (const Step& s : steps) {
        // Cleared for each step, so the sizes hold this command's WM_SIZE alone and a second one
        // would fail the comparison.
        Log().clear();
        ShowWindow(h, s.command);
        std::vector<WPARAM> sizes;
        for (const Received& r : Log()) {
            if (r.hwnd == h && r.message == WM_SIZE) {
                sizes.push_back(r.wParam);
            }
        }
        EXPECT_EQ(sizes, std::vector<WPARAM>{s.sizeType}) << "command " << s.command;
        EXPECT_EQ(IsIconic(h) != 0, s.iconic);
        EXPECT_EQ(IsZoomed(h) != 0, s.zoomed);
    }
    RECT back = WindowRectOf(h);
    EXPECT_EQ(back.left, normal.left);
    EXPECT_EQ(back.right, normal.right);
    EXPECT_EQ(back.bottom, normal.bottom);
}

TEST_F(UserTest, AnIconThatRefusesToOpenStaysAnIcon)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    ShowWindow(h, SW_MINIMIZE);
    bool refuse = true;
    // Both paths return zero, so the refusal lies in setting handled, which makes that zero the
    // answer to WM_QUERYOPEN. The flag is captured by reference, so clearing it later lets the
    // same hook allow the second restore.
    Hook() = [&](HWND, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (m == WM_QUERYOPEN && refuse) {
            handled = true;
            return FALSE;
        }
        return 0;
    };
    ShowWindow(h, SW_RESTORE);
    EXPECT_TRUE(IsIconic(h));
    refuse = false;
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
}

}  // namespace
