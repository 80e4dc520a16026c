// Input: hit testing, activation by click, capture, keys to the focus, double clicks, moving and
// sizing with mouse and keyboard, and random input that must leave the window tree sound.
#include <random>
#include <set>

#include "platform/user/menus/menubar.h"
#include "platform/user/messages/input.h"

#include "user_fixture.h"

namespace {

TEST_F(UserTest, HitTestNamesEveryPartOfTheFrame)
{
    // 200 x 150 at (100, 100): frame 4, caption 19 + 1 line, boxes 19 wide.
    HWND h = Top("Rec", 100, 100, 200, 150);
    // Points are in screen coordinates, as WM_NCHITTEST takes them in lParam. The answer is
    // narrowed to 16 bits on both sides, since hit codes may be negative.
    struct Case {
        int x, y;
        int16_t hit;
    };
    // The window covers x 100 to 299 and y 100 to 249, its right and bottom edges being exclusive:
    // (299, 249) is still the corner and (300, 250) is outside. A corner reaches further along the
    // border than the frame is thick: (101, 120) is 20 lines down and still HTTOPLEFT, while (101,
    // 180) is plain HTLEFT.
    const Case cases[] = {
        {100, 100, HTTOPLEFT},    {101, 120, HTTOPLEFT}, {101, 180, HTLEFT},        {150, 101, HTTOP},
        {299, 100, HTTOPRIGHT},   {298, 180, HTRIGHT},   {299, 249, HTBOTTOMRIGHT}, {200, 248, HTBOTTOM},
        {100, 249, HTBOTTOMLEFT}, {110, 110, HTSYSMENU}, {150, 110, HTCAPTION},     {270, 110, HTMINBUTTON},
        {290, 110, HTMAXBUTTON},  {200, 180, HTCLIENT},  {99, 99, HTNOWHERE},       {300, 250, HTNOWHERE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int16_t>(SendMessage(h, WM_NCHITTEST, 0, MAKELONG(c.x, c.y))), c.hit)
            << c.x << "," << c.y;
    }
    // A thin-bordered popup has no sizing parts; a minimised window is all caption.
    HWND popup = Top("Rec", 400, 300, 100, 80, WS_POPUP | WS_BORDER | WS_VISIBLE);
    // x = 400 is the popup's outermost column, its border; x = 450 lies well inside.
    EXPECT_EQ(static_cast<int16_t>(SendMessage(popup, WM_NCHITTEST, 0, MAKELONG(400, 340))), HTBORDER);
    EXPECT_EQ(static_cast<int16_t>(SendMessage(popup, WM_NCHITTEST, 0, MAKELONG(450, 340))), HTCLIENT);
    ShowWindow(h, SW_MINIMIZE);
    // The rectangle has to be read after minimising, because the icon stands elsewhere than the
    // window did.
    RECT icon = WindowRectOf(h);
    EXPECT_EQ(static_cast<int16_t>(SendMessage(h, WM_NCHITTEST, 0, MAKELONG(icon.left + 5, icon.top + 5))), HTCAPTION);
}

TEST_F(UserTest, ClickActivatesAnInactiveWindow)
{
    HWND a = Top("Rec", 20, 20, 200, 150);
    HWND b = Top("Rec", 300, 20, 200, 150);
    // Whatever the creation left in the queue is handled first, so that the log cleared below
    // holds the click's messages alone. The window made last is the active one.
    emu::PumpMessages();
    ASSERT_EQ(GetActiveWindow(), b);
    Log().clear();
    emu::InjectClick(100, 100);
    emu::PumpMessages();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    // The order matters: the window is hit-tested and asked about activation, then activated and
    // given the focus, and only then hears the press. The release brings a hit test and a cursor
    // message of its own.
    std::vector<UINT> expected = {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE,  WM_SETFOCUS,
                                  WM_SETCURSOR, WM_LBUTTONDOWN,   WM_NCHITTEST,  WM_SETCURSOR, WM_LBUTTONUP};
    EXPECT_EQ(MessagesOf(a, {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_SETCURSOR,
                             WM_LBUTTONDOWN, WM_LBUTTONUP}),
              expected);
    // WM_ACTIVATE is known to be in the log from the sequence above, so this loop does check its
    // wParam, which tells activation by a click from activation by a call.
    for (const Received& r : Log()) {
        if (r.hwnd == a && r.message == WM_ACTIVATE) {
            EXPECT_EQ(r.wParam, WA_CLICKACTIVE);
        }
    }
}

TEST_F(UserTest, CaptureGetsTheMouseEverywhere)
{
    HWND a = Top("Rec", 20, 20, 200, 150);
    HWND b = Top("Rec", 300, 20, 200, 150);
    emu::PumpMessages();
    SetCapture(a);
    Log().clear();
    // This point lies inside b (x 300 to 499), so without the capture b would hear the move.
    emu::InjectMouseMove(400, 100);
    emu::PumpMessages();
    EXPECT_TRUE(MessagesOf(b, {WM_MOUSEMOVE, WM_NCMOUSEMOVE}).empty());
    ASSERT_EQ(MessagesOf(a, {WM_MOUSEMOVE}), std::vector<UINT>{WM_MOUSEMOVE});
    ReleaseCapture();
    Log().clear();
    // The same place but for one pixel: with the capture released, the window under the mouse gets
    // the move again.
    emu::InjectMouseMove(401, 100);
    emu::PumpMessages();
    EXPECT_EQ(MessagesOf(b, {WM_MOUSEMOVE}), std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(UserTest, KeysGoToTheFocusAndMakeCharacters)
{
    HWND top = Top("Rec", 20, 20, 200, 150);
    HWND edit = Child("Rec", top, 10, 10, 50, 20);
    SetFocus(edit);
    emu::PumpMessages();
    Log().clear();
    emu::InjectKeyStroke('A');
    // The second argument holds Shift down for the stroke, which turns 'a' into 'A' here and '1'
    // into '!' below. The virtual key in WM_KEYDOWN stays the same; only WM_CHAR differs.
    emu::InjectKeyStroke('A', true);
    emu::InjectKeyStroke('1', true);
    emu::InjectKeyStroke(VK_F10);
    Log().Pump();
    std::vector<Received> got;
    for (const Received& r : Log()) {
        // The range takes in the WM_SYSKEY messages too, which F10 makes. Shift's own presses and
        // releases are left out, so the list holds the four strokes alone.
        if (r.message >= WM_KEYFIRST && r.message <= WM_KEYLAST && r.wParam != VK_SHIFT) {
            got.push_back(r);
        }
    }
    // Every one through the queue, the characters too (TranslateMessage posts them).
    using testsupport::Posted;
    EXPECT_TRUE(testsupport::FollowsOrder(got, {
                                                   Posted(edit, WM_KEYDOWN, 'A'),
                                                   Posted(edit, WM_CHAR, 'a'),
                                                   Posted(edit, WM_KEYUP, 'A'),
                                                   Posted(edit, WM_KEYDOWN, 'A'),
                                                   Posted(edit, WM_CHAR, 'A'),
                                                   Posted(edit, WM_KEYUP, 'A'),
                                                   Posted(edit, WM_KEYDOWN, '1'),
                                                   Posted(edit, WM_CHAR, '!'),
                                                   Posted(edit, WM_KEYUP, '1'),
                                                   Posted(edit, WM_SYSKEYDOWN, VK_F10),
                                                   Posted(edit, WM_SYSKEYUP, VK_F10),
                                               }));
    // F10 alone asks the top-level window for its menu.
    bool keyMenu = false;
    // The whole log is searched, since WM_SYSCOMMAND is no key message and goes to the top-level
    // window, though the F10 stroke itself went to the child with the focus.
    for (const Received& r : Log()) {
        keyMenu = keyMenu || (r.hwnd == top && r.message == WM_SYSCOMMAND && r.wParam == SC_KEYMENU);
    }
    EXPECT_TRUE(keyMenu);
}

// The focus goes with the activation: an icon made active takes none, so nobody has it (not a
// child of the window that was active before), and keys go to the icon as system keys.
TEST_F(UserTest, AnIconMadeActiveLeavesTheFocusWithNobody)
{
    HWND icon = Top("Rec", 300, 20, 200, 150);
    ShowWindow(icon, SW_MINIMIZE);
    HWND top = Top("Rec", 20, 20, 200, 150);
    HWND edit = Child("Rec", top, 10, 10, 50, 20);
    SetFocus(edit);
    emu::PumpMessages();
    ASSERT_EQ(GetActiveWindow(), top);
    ASSERT_TRUE(IsIconic(icon));
    Log().clear();
    SetActiveWindow(icon);
    EXPECT_EQ(GetActiveWindow(), icon);
    EXPECT_EQ(GetFocus(), 0);
    emu::InjectKeyStroke('A');
    Log().Pump();
    EXPECT_EQ(MessagesOf(edit, {WM_KILLFOCUS, WM_KEYDOWN, WM_CHAR, WM_KEYUP}), std::vector<UINT>{WM_KILLFOCUS});
    EXPECT_EQ(MessagesOf(icon, {WM_SYSKEYDOWN, WM_SYSKEYUP}), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
}

TEST_F(UserTest, AltF4ClosesTheTopLevelWindow)
{
    HWND top = Top("Rec", 20, 20, 200, 150);
    emu::PumpMessages();
    // Alt is pressed first, the F4 stroke is marked as made with Alt held, and Alt is let go last,
    // as on a keyboard.
    emu::InjectKey(VK_MENU, true, false, false, true);
    emu::InjectKeyStroke(VK_F4, false, false, true);
    emu::InjectKey(VK_MENU, false);
    emu::PumpMessages();
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(UserTest, ADesktopKeyWithAltIsTakenAndAltsReleaseOpensNoMenu)
{
    // As the desktop window's Alt+Enter: USER takes the key before any window sees it.
    static int pressed = 0;
    // The counter is static so that the lambda can reach it without a capture and it outlives this
    // test's stack frame.
    emu::user::AddDesktopHotKey(VK_F9, false, true, false, [] { ++pressed; });
    HWND top = Top("Rec", 20, 20, 200, 150);
    emu::PumpMessages();
    Log().clear();
    // The static keeps its value if the test is repeated in one process, so the check is on the
    // increase.
    const int before = pressed;
    emu::InjectKey(VK_MENU, true, false, false, true);
    emu::InjectKeyStroke(VK_F9, false, false, true);
    // Alt pressed and released with nothing between would ask for the menu. The F9 stroke came
    // between, and must count as such even though no window saw it.
    emu::InjectKey(VK_MENU, false);
    emu::PumpMessages();
    EXPECT_EQ(pressed, before + 1);
    for (const Received& r : Log()) {
        EXPECT_FALSE(r.message == WM_SYSKEYDOWN && r.wParam == VK_F9) << "the key went to a window";
        EXPECT_FALSE(r.hwnd == top && r.message == WM_SYSCOMMAND && r.wParam == SC_KEYMENU) << "the menu opened";
    }
}

// Alt pressed and released by itself puts the menu bar in keyboard mode (the window is told
// SC_KEYMENU); with a click between its press and its release it does not, nor does F10.
TEST_F(UserTest, AClickBetweenAltsPressAndReleaseKeepsTheMenuBarAsItIs)
{
    HWND top = Top("Rec", 20, 20, 200, 150);
    emu::PumpMessages();
    struct Case {
        WORD vk;
        bool click;
        bool menu;
    };
    for (Case c : {Case{VK_MENU, false, true}, Case{VK_MENU, true, false}, Case{VK_F10, false, true},
                   Case{VK_F10, true, false}}) {
        Log().clear();
        emu::InjectKey(c.vk, true, false, false, c.vk == VK_MENU);
        if (c.click) {
            emu::InjectClick(100, 100);
        }
        emu::InjectKey(c.vk, false);
        emu::InjectKeyStroke(VK_ESCAPE);  // out of the menu, if it went in (the loop takes it)
        emu::InjectKeyStroke(VK_ESCAPE);
        emu::PumpMessages();
        bool menu = false;
        for (const Received& r : Log()) {
            menu = menu || (r.hwnd == top && r.message == WM_SYSCOMMAND && r.wParam == SC_KEYMENU);
        }
        EXPECT_EQ(menu, c.menu) << "key " << c.vk << (c.click ? " with a click" : " alone");
        EXPECT_FALSE(emu::user::menubar::Tracking().active);
    }
}

TEST_F(UserTest, DoubleClicksNeedTheClassStyleTimeAndPlace)
{
    HWND rec = Top("Rec", 20, 20, 200, 150);       // CS_DBLCLKS
    HWND paper = Top("Paper", 300, 20, 200, 150);  // no CS_DBLCLKS
    emu::PumpMessages();
    struct Case {
        HWND hwnd;
        int x, y;
        int secondDx;
        DWORD delay;
        UINT second;
    };
    const Case cases[] = {
        {rec, 100, 100, 0, 100, WM_LBUTTONDBLCLK}, {rec, 100, 100, 1, 400, WM_LBUTTONDBLCLK},
        {rec, 100, 100, 0, 600, WM_LBUTTONDOWN},  // too slow
        {rec, 100, 100, 5, 100, WM_LBUTTONDOWN},  // too far
        {paper, 400, 100, 0, 100, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        emu::InjectClick(c.x, c.y, false, 1000);
        emu::InjectClick(c.x + c.secondDx, c.y, false, c.delay);
        Log().clear();
        emu::PumpMessages();
        std::vector<UINT> presses = MessagesOf(c.hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(presses.size(), 2u);
        EXPECT_EQ(presses[1], c.second) << "delay " << c.delay << " dx " << c.secondDx;
    }
    // With nobody holding the focus, keys come as system keys: Shift or Ctrl alone between the
    // two clicks (as clicks made with one held have it) leaves them a double click; Tab ends it.
    struct Between {
        WORD vk;
        UINT second;
    };
    for (Between b : {Between{VK_CONTROL, WM_LBUTTONDBLCLK}, Between{VK_SHIFT, WM_LBUTTONDBLCLK},
                      Between{VK_TAB, WM_LBUTTONDOWN}}) {
        emu::InjectClick(100, 100, false, 1000);
        emu::PumpMessages();
        SetFocus(0);
        emu::InjectKeyStroke(b.vk);
        emu::InjectClick(100, 100, false, 100);
        Log().clear();
        emu::PumpMessages();
        EXPECT_EQ(MessagesOf(rec, {WM_SYSKEYDOWN}), std::vector<UINT>{WM_SYSKEYDOWN}) << b.vk;
        EXPECT_EQ(MessagesOf(rec, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), std::vector<UINT>{b.second}) << b.vk;
    }
    // A double click on the caption maximises, another restores.
    RECT r = WindowRectOf(rec);
    emu::InjectClick(r.left + 60, r.top + 10, false, 1000);
    emu::InjectClick(r.left + 60, r.top + 10, false, 100);
    emu::PumpMessages();
    EXPECT_TRUE(IsZoomed(rec));
}

TEST_F(UserTest, DraggingTheCaptionMovesTheWindowOnce)
{
    HWND h = Top("Rec", 100, 100, 200, 150);
    emu::PumpMessages();
    // The whole drag is queued before pumping, because a move is tracked in a loop of its own that
    // runs from the press to the release. From (150, 110) to (190, 140) is (40, 30), which takes
    // the corner from (100, 100) to (140, 130).
    emu::InjectMouseButton(150, 110, true);
    emu::InjectMouseMove(170, 120);
    emu::InjectMouseMove(190, 140);
    emu::InjectMouseButton(190, 140, false);
    Log().clear();
    emu::PumpMessages();
    RECT r = WindowRectOf(h);
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 200);
    // Two mouse moves give a single WM_MOVE, and no WM_SIZE since the size stayed the same.
    EXPECT_EQ(MessagesOf(h, {WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_MOVE});
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(UserTest, SizingBordersAndKeyboardMoveAndSize)
{
    HWND h = Top("Rec", 100, 100, 200, 150);
    emu::PumpMessages();
    // The bottom-right corner, dragged by (30, 20).
    emu::InjectMouseButton(299, 249, true);
    // The grab point moves from (299, 249) to (329, 269), so 200 x 150 becomes 230 x 170.
    emu::InjectMouseMove(329, 269);
    emu::InjectMouseButton(329, 269, false);
    emu::PumpMessages();
    RECT r = WindowRectOf(h);
    EXPECT_EQ(r.right - r.left, 230);
    EXPECT_EQ(r.bottom - r.top, 170);
    // Keyboard: SC_MOVE with two right arrows and Enter; SC_SIZE with Esc changes nothing.
    emu::InjectKeyStroke(VK_RIGHT);
    // The keys are queued before the command is sent: SendMessage returns only when the keyboard
    // move is over, so nothing could be injected while it runs. Two arrows move the window 16
    // pixels, 8 for each.
    emu::InjectKeyStroke(VK_RIGHT);
    emu::InjectKeyStroke(VK_RETURN);
    SendMessage(h, WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_EQ(WindowRectOf(h).left, r.left + 16);
    emu::InjectKeyStroke(VK_LEFT);
    emu::InjectKeyStroke(VK_ESCAPE);
    SendMessage(h, WM_SYSCOMMAND, SC_SIZE, 0);
    EXPECT_EQ(WindowRectOf(h).right - WindowRectOf(h).left, 230);
    // Too small a size is held at the minimum tracking size.
    RECT now = WindowRectOf(h);
    // The right edge is exclusive, so the border is grabbed one pixel inside it, 60 lines down to
    // stay clear of the corner. The drag goes far past the left edge, which would ask for a
    // negative width.
    emu::InjectMouseButton(now.right - 1, now.top + 60, true);
    emu::InjectMouseMove(now.left - 500, now.top + 60);
    emu::InjectMouseButton(now.left - 500, now.top + 60, false);
    emu::PumpMessages();
    EXPECT_EQ(WindowRectOf(h).right - WindowRectOf(h).left, GetSystemMetrics(SM_CXMINTRACK));
}

// The tree stays sound: each window's parent lists it once, the active window is a visible
// top-level window, the focus lies inside it.
void ExpectSoundTree(const std::vector<HWND>& known)
{
    // Walks the tree from the desktop, keeping each window met. A window met twice fails at once,
    // which also keeps a looped sibling list from running for ever. The ASSERTs leave only this
    // function, so the caller has to look at HasFatalFailure itself.
    std::set<HWND> seen;
    std::vector<HWND> stack{GetDesktopWindow()};
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        for (HWND c = GetWindow(h, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
            ASSERT_TRUE(seen.insert(c).second) << "window listed twice";
            ASSERT_TRUE(IsWindow(c));
            stack.push_back(c);
        }
    }
    for (HWND h : known) {
        // Checks both ways: a live window must have been reached from the desktop, and a destroyed
        // one must not have been.
        EXPECT_EQ(IsWindow(h) != 0, seen.count(h) == 1);
    }
    HWND active = GetActiveWindow();
    if (active != 0) {
        EXPECT_TRUE(IsWindowVisible(active));
        // GetParent also gives the owner of an owned top-level window, so a non-zero result is
        // accepted when there is an owner.
        EXPECT_EQ(GetParent(active) == 0 || GetWindow(active, GW_OWNER) != 0, true);
    }
    HWND focus = GetFocus();
    if (focus != 0) {
        // IsChild is false for a window and itself, so a focus on the active window is tested
        // apart.
        EXPECT_TRUE(focus == active || IsChild(active, focus));
    }
}

TEST_F(UserTest, RandomInputLeavesTheWindowTreeSound)
{
    // The seed is fixed, so that a failing run can be repeated with the same build.
    std::mt19937 random(20261222);
    std::vector<HWND> windows;
    for (int i = 0; i < 4; ++i) {
        // The windows are 260 x 200 but only 90 and 60 pixels apart, so they overlap and clicks
        // keep changing which is on top. Each has a captioned child that can be dragged as well.
        HWND h = Top(i % 2 ? "Rec" : "Paper", 40 + 90 * i, 30 + 60 * i, 260, 200);
        windows.push_back(h);
        windows.push_back(
            Child("Rec", h, 10, 10, 80, 60, static_cast<WORD>(i + 1), WS_CHILD | WS_VISIBLE | WS_CAPTION));
    }
    const WORD keys[] = {'A', 'Z', '1', VK_RETURN, VK_ESCAPE, VK_LEFT, VK_DOWN, VK_F10, VK_MENU, VK_SPACE, VK_TAB};
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), kind(0, 9), delay(0, 700);
    for (int round = 0; round < 300; ++round) {
        for (int n = 0; n < 8; ++n) {
            // Of ten kinds, 0 to 3 move the mouse, 4 and 5 press a button, 6 releases one, 7 and 8
            // press a key and 9 releases one. Presses outnumber releases, so buttons and keys are
            // often left down across rounds.
            int k = kind(random);
            if (k < 4) {
                emu::InjectMouseMove(x(random), y(random), static_cast<DWORD>(delay(random) / 10));
            } else if (k < 7) {
                emu::InjectMouseButton(x(random), y(random), k != 6, (random() & 3) == 0,
                                       static_cast<DWORD>(delay(random)));
            } else {
                // Alt with F4 is left out, so the windows live long enough to be tested.
                emu::InjectKey(keys[random() % std::size(keys)], k != 9, (random() & 1) != 0, (random() & 3) == 0,
                               false);
            }
        }
        emu::PumpMessages();
        // Checked after every eight events, so that a failure points to a short stretch of input.
        ExpectSoundTree(windows);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_TRUE(emu::Faults().empty());
}

}  // namespace

namespace {

TEST_F(UserTest, CaptionButtonsAndTheIconOfAMinimisedWindow)
{
    WNDCLASS wc{};
    // The test has a class of its own in order to give it an icon, which is what a minimised
    // window shows.
    wc.lpfnWndProc = RecProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "Iconic";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND h = Top("Iconic", 100, 100, 200, 150);
    emu::PumpMessages();
    // The maximise button (pressed and released on it) maximises; again restores.
    emu::InjectClick(290, 110);
    emu::PumpMessages();
    ASSERT_TRUE(IsZoomed(h));
    RECT full = WindowRectOf(h);
    // A maximised window hangs its sizing frame off the screen on each side: with a frame of 4 it
    // starts at -4 and is kWidth + 8 wide.
    EXPECT_EQ(full.left, -GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(full.right - full.left, kWidth + 2 * GetSystemMetrics(SM_CXFRAME));
    // The button ends where the frame begins, so 5 pixels further left is inside it. The pause of
    // 1000 in the click below keeps it from pairing with the click that maximised.
    int maxButtonX = full.right - GetSystemMetrics(SM_CXFRAME) - 5;
    emu::InjectClick(maxButtonX, full.top + 10, false, 1000);
    emu::PumpMessages();
    ASSERT_FALSE(IsZoomed(h));
    // Pressing the minimise button and letting go elsewhere does nothing.
    emu::InjectMouseButton(270, 110, true, false, 1000);
    emu::InjectMouseButton(200, 200, false);
    emu::PumpMessages();
    EXPECT_FALSE(IsIconic(h));
    emu::InjectClick(270, 110, false, 1000);
    emu::PumpMessages();
    ASSERT_TRUE(IsIconic(h));
    // The icon sits at the bottom left of the screen, drawn over the desktop, with its title below.
    RECT icon = WindowRectOf(h);
    EXPECT_EQ(icon.left, 0);
    // The icon must lie within the lowest icon spacing of the screen.
    EXPECT_GT(icon.top, kHeight - GetSystemMetrics(SM_CYICONSPACING) - 1);
    int iconX = (icon.left + icon.right) / 2;
    bool drawn = false;
    // Goes down the icon's middle column; one pixel that differs from the desktop colour is
    // enough.
    for (int y = icon.top; y < icon.top + GetSystemMetrics(SM_CYICON); ++y) {
        drawn = drawn || emu::ScreenPixel(iconX, y) != GetSysColor(COLOR_BACKGROUND);
    }
    EXPECT_TRUE(drawn);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 0);
    // A double click on the icon restores the window where it was.
    emu::InjectClick(iconX, icon.top + 10, false, 1000);
    emu::InjectClick(iconX, icon.top + 10, false, 100);
    emu::PumpMessages();
    EXPECT_FALSE(IsIconic(h));
    EXPECT_EQ(WindowRectOf(h).left, 100);
    // The system command SC_CLOSE sends WM_CLOSE, whose default destroys.
    Log().clear();
    // The command is sent, not posted, so the window is already gone when the call returns. The
    // handle then serves only to find its messages in the log.
    SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(MessagesOf(h, {WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

}  // namespace
