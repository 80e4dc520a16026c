// The window record as programs see it: words, relations, classes, bad handles, coordinates.
#include <algorithm>
#include <iterator>
#include <random>
#include <set>

#include "user_fixture.h"

namespace {

// Drives the window calls as a program would and checks the results they give back, not the window
// record behind them. Most tests make their windows with the fixture's Top and Child on the class
// "Rec"; others call CreateWindow or register a class of their own. The tests lean on state that
// outlives a single call: the current DS, the procedure hook, the class table and the list of
// recorded faults. A test that changes the hook or DS puts it back before going on to its later
// checks.
TEST_F(UserTest, WindowWordsStartAtZeroAndBadIndexesGiveZero)
{
    HWND p = Top("Rec", 10, 10, 200, 150);
    HWND c = Child("Rec", p, 0, 0, 50, 50, 256);
    EXPECT_EQ(GetWindowWord(c, 0), 0);
    EXPECT_EQ(GetWindowWord(c, 2), 0);
    // The set call returns the word it replaces, so both first writes give 0.
    EXPECT_EQ(SetWindowWord(c, 2, 0x1E47), 0);
    EXPECT_EQ(SetWindowWord(c, 0, 0xBEEF), 0);
    struct Case {
        HWND hwnd;
        int16_t index;
        WORD expected;
    };
    // A word at index 3 would need bytes 3 and 4, one past the four extra bytes, so it reads as 0
    // just as index 4 does. The GWW_ indexes are negative, which is why the index is signed, but
    // -1 is not one of them.
    const Case cases[] = {
        {c, 0, 0xBEEF},
        {c, 2, 0x1E47},
        {c, 3, 0},
        {c, 4, 0},
        {c, -1, 0},
        {0, 0, 0},
        {0x7777, 0, 0},
        {c, GWW_ID, 256},
        {c, GWW_HWNDPARENT, p},
        {c, GWW_HINSTANCE, instance},
        {GetDesktopWindow(), 0, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(GetWindowWord(k.hwnd, k.index), k.expected) << "window " << k.hwnd << " index " << k.index;
    }
    EXPECT_EQ(SetWindowWord(c, 3, 1), 0);  // out of the extra bytes: nothing written
    // Byte 3 is the high byte of this word, so a stray write of 1 at index 3 would have turned
    // 0x1E47 into 0x0147.
    EXPECT_EQ(GetWindowWord(c, 2), 0x1E47);
    // The long is little-endian: the word at 0 is its low half, the word at 2 its high half.
    EXPECT_EQ(GetWindowLong(c, 0), static_cast<LONG>(0x1E47BEEF));
    EXPECT_EQ(GetWindowLong(c, GWL_STYLE) & WS_CHILD, WS_CHILD);
}

TEST_F(UserTest, GetWindowWalksChildrenInZOrder)
{
    HWND p = Top("Rec", 10, 10, 300, 200);
    HWND a = Child("Rec", p, 0, 0, 20, 20, 1);
    HWND b = Child("Rec", p, 30, 0, 20, 20, 2);
    HWND c = Child("Rec", p, 60, 0, 20, 20, 3);
    std::vector<HWND> walk;
    for (HWND h = GetWindow(p, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        walk.push_back(h);
    }
    EXPECT_EQ(walk, (std::vector<HWND>{a, b, c}));  // a new child goes below its siblings
    EXPECT_EQ(GetWindow(c, GW_HWNDFIRST), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), 0);
    EXPECT_EQ(GetWindow(a, GW_OWNER), 0);
    EXPECT_EQ(GetParent(a), p);
    EXPECT_TRUE(IsChild(p, a));
    // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored and only the Z order changes.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(p, GW_CHILD), c);
    // An owned top-level window names its owner, and goes when the owner goes.
    HWND owned = CreateWindow("Rec", "", WS_POPUP, 0, 0, 10, 10, a, 0, instance, 0);
    // The popup was created with the child a as its parent, yet its owner is p, the top-level
    // window that holds a.
    EXPECT_EQ(GetWindow(owned, GW_OWNER), p);
    DestroyWindow(p);
    EXPECT_FALSE(IsWindow(owned));
}

// Windows made and destroyed at random, on past the end of the handle range and round again:
// every 16-bit value names a window exactly while one made under it lives.
TEST_F(UserTest, EveryHandleValueNamesAWindowExactlyWhileItLives)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "Plain";
    ASSERT_NE(RegisterClass(&wc), 0);
    // A fixed seed makes every run create and destroy in the same order.
    std::mt19937 rng(12);
    std::set<HWND> live;
    HWND lowest = 0xFFFF;
    auto everyValueAgrees = [&] {
        // The counter must be wider than 16 bits, or it would wrap at 0xFFFF and the loop would
        // never end.
        for (unsigned value = 0; value <= 0xFFFF; ++value) {
            const auto h = static_cast<HWND>(value);
            // The desktop is not in the live set, so it is left out of the comparison.
            if (h == GetDesktopWindow()) continue;
            ASSERT_EQ(IsWindow(h) != FALSE, live.count(h) != 0) << "handle " << value;
        }
    };
    for (int step = 0; step < 40000; ++step) {
        // Below 8 windows it always creates, at 200 it always destroys, and between them a coin
        // decides. With at most 200 left alive, 40000 steps make between 20000 and 20100 windows.
        if (live.size() < 8 || (live.size() < 200 && rng() % 2 == 0)) {
            HWND h = CreateWindow("Plain", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, 0);
            ASSERT_NE(h, 0);
            ASSERT_TRUE(live.insert(h).second) << "handle " << h << " given twice";
            lowest = std::min(lowest, h);
        } else {
            auto victim = std::next(live.begin(), static_cast<long>(rng() % live.size()));
            ASSERT_TRUE(DestroyWindow(*victim));
            // Erased only after the destroy, which still reads the handle through this iterator.
            live.erase(victim);
        }
        // A full scan tries 65536 values, so it runs at steps 0, 10000, 20000 and 30000, and once
        // more after the loop.
        if (step % 10000 == 0) everyValueAgrees();
    }
    everyValueAgrees();
    EXPECT_LT(lowest, 0x1000);  // the handles went round the range
}

TEST_F(UserTest, BadWindowHandlesFailCleanly)
{
    for (HWND bad : {HWND(0), HWND(1), HWND(0x1234), HWND(0xFFFF)}) {
        // Starts out nonzero, so a right edge of 0 shows that the call cleared it.
        RECT r{1, 2, 3, 4};
        GetClientRect(bad, &r);
        EXPECT_EQ(r.right, 0);
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_EQ(GetWindow(bad, GW_CHILD), 0);
        EXPECT_EQ(SetFocus(bad), 0);
        EXPECT_FALSE(IsWindowVisible(bad));
        MoveWindow(bad, 0, 0, 10, 10, TRUE);
        InvalidateRect(bad, nullptr, TRUE);
        EXPECT_EQ(BeginPaint(bad, nullptr), 0);
        char text[8] = "x";
        EXPECT_EQ(GetWindowText(bad, text, 8), 0);
        EXPECT_EQ(text[0], 0);
    }
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, instance, 0), 0);
    EXPECT_EQ(CreateWindow("Rec", "", WS_CHILD, 0, 0, 10, 10, 0, 0, instance, 0), 0);  // a child needs a parent
    // Also covers the calls above whose results are not checked, such as MoveWindow and
    // InvalidateRect.
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(UserTest, HandlesAreNotReusedSoon)
{
    std::vector<HWND> seen;
    for (int i = 0; i < 50; ++i) {
        HWND h = Top("Rec", 0, 0, 50, 50, WS_OVERLAPPED);
        ASSERT_NE(h, 0);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), h), seen.end());
        seen.push_back(h);
        // Destroyed before the next one is made, so its handle is free and an allocator that
        // reused handles at once would repeat it.
        DestroyWindow(h);
    }
}

TEST_F(UserTest, ClassesAreFoundWithoutRegardToCaseAndKeepEveryField)
{
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = RecProc;
    wc.cbClsExtra = 2;
    wc.cbWndExtra = 6;
    wc.hInstance = instance;
    wc.hIcon = 0x55;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // Class brushes name a system colour as its index plus one, to keep colour 0 apart from no
    // brush. COLOR_INACTIVEBORDER is 11, so 12 is read back below.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_INACTIVEBORDER + 1);
    wc.lpszMenuName = MAKEINTRESOURCE(4);
    wc.lpszClassName = "MDIframe";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0);  // once per instance
    WNDCLASS back{};
    ASSERT_TRUE(GetClassInfo(instance, "mdiFRAME", &back));
    EXPECT_EQ(back.style, wc.style);
    EXPECT_EQ(back.cbWndExtra, 6);
    EXPECT_EQ(back.cbClsExtra, 2);
    EXPECT_EQ(back.hIcon, 0x55);
    EXPECT_EQ(back.hbrBackground, 12);
    EXPECT_EQ(back.lpszMenuName, MAKEINTRESOURCE(4));
    HWND h = CreateWindow("MDIFRAME", "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, instance, 0);
    ASSERT_NE(h, 0);
    EXPECT_FALSE(UnregisterClass("MDIframe", instance));  // still in use
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClass("MDIframe", instance));
}

TEST_F(UserTest, DefaultPlacementCascadesTopLevelWindows)
{
    // CW_USEDEFAULT as x and as width leaves position and size to the system, and the zeros beside
    // them are not used.
    HWND a = CreateWindow("Rec", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, instance, 0);
    HWND b = CreateWindow("Rec", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, instance, 0);
    RECT ra = WindowRectOf(a), rb = WindowRectOf(b);
    EXPECT_GT(ra.right - ra.left, 100);
    EXPECT_GT(ra.bottom - ra.top, 60);
    EXPECT_GT(rb.left, ra.left);
    EXPECT_GT(rb.top, ra.top);
    EXPECT_LE(rb.right, kWidth);
}

TEST_F(UserTest, ClientAreaAndCoordinates)
{
    HWND h = Top("Rec", 100, 50, 300, 200);
    RECT client;
    GetClientRect(h, &client);
    int frame = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(client.right, 300 - 2 * frame);
    // The frame is taken off at top and bottom, the caption only once.
    EXPECT_EQ(client.bottom, 200 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
    POINT pt{0, 0};
    ClientToScreen(h, &pt);
    EXPECT_EQ(pt.x, 100 + frame);
    EXPECT_EQ(pt.y, 50 + frame + GetSystemMetrics(SM_CYCAPTION));
    ScreenToClient(h, &pt);
    EXPECT_EQ(pt.x, 0);
    HWND c = Child("Rec", h, 10, 10, 40, 30);
    // In client coordinates the point is x = 20 and y = 40 less the caption height. A 20-pixel
    // caption gives (20, 20), inside the child's 10..49 by 10..39.
    EXPECT_EQ(
        WindowFromPoint(POINT{static_cast<int16_t>(100 + frame + 20), static_cast<int16_t>(50 + frame + 20 + 20)}), c);
    EXPECT_EQ(WindowFromPoint(POINT{5, 470}), GetDesktopWindow());
    SetWindowText(h, "Hello");
    char text[4];
    // The count of 4 includes the terminator, so three characters fit.
    EXPECT_EQ(GetWindowText(h, text, 4), 3);
    EXPECT_STREQ(text, "Hel");
    EXPECT_EQ(GetWindowTextLength(h), 5);
}

}  // namespace

namespace {

TEST_F(UserTest, AFaultInAWindowProcedureLeavesTheSystemSound)
{
    HWND h = Top("Rec", 10, 10, 200, 150);
    WORD ds = GetCurrentDS();
    Hook() = [&](HWND, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (m == WM_USER) {
            handled = true;
            EXPECT_EQ(GetCurrentDS(), instance);    // the window's instance is current inside
            return FarReadWord(MAKELP(0x0007, 0));  // no such segment
        }
        return 0;
    };
    // Zero differs from the instance, so the check in the hook shows DS being switched and the one
    // after the throw shows it being restored.
    SetCurrentDS(0);
    EXPECT_THROW(SendMessage(h, WM_USER, 0, 0), emu::GeneralProtectionFault);
    EXPECT_EQ(GetCurrentDS(), 0);  // the caller's DS is back
    SetCurrentDS(ds);
    Hook() = nullptr;
    // The messages that point into USER's scratch memory still work.
    SetWindowText(h, "After");
    char text[16];
    EXPECT_EQ(GetWindowText(h, text, sizeof text), 5);
    HWND again = Top("Rec", 20, 20, 100, 100);
    EXPECT_NE(again, 0);
    // Just the deliberate fault is on record; the calls made after it added none.
    EXPECT_EQ(emu::Faults().size(), 1u);
}

}  // namespace

namespace {

TEST_F(UserTest, AClassServesEveryInstanceOfItsModuleOnly)
{
    emu::ModuleDefinition same;
    same.name = "usertest";  // module names compare without regard to case
    // A second instance of the fixture's own module, which registers nothing itself and still
    // finds "Rec".
    HINSTANCE second = emu::CreateInstance(same);
    ASSERT_NE(second, 0);
    emu::ModuleDefinition other;
    other.name = "OTHER";
    HINSTANCE stranger = emu::CreateInstance(other);
    ASSERT_NE(stranger, 0);
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(second, "Rec", &wc));
    EXPECT_FALSE(GetClassInfo(stranger, "Rec", &wc));
    EXPECT_NE(CreateWindow("Rec", "", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, second, 0), 0);
    EXPECT_EQ(CreateWindow("Rec", "", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, stranger, 0), 0);
}

}  // namespace
