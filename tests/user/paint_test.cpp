// Painting and clipping: what a move, a hide or a destroy uncovers is repainted, only the visible
// part of a window is drawn, and the frame shows the active window in the caption colours.
#include <set>
#include <vector>

#include "user_fixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

TEST_F(UserTest, OnlyTheVisiblePartOfACoveredWindowIsDrawn)
{
    HWND below = Paper(50, 50, 200, 150, kRed);
    HWND above = Paper(150, 100, 200, 150, kGreen);
    emu::PumpMessages();
    EXPECT_EQ(emu::ScreenPixel(200, 150), kGreen);  // inside both: the one above shows
    InvalidateRect(below, nullptr, TRUE);
    emu::PumpMessages();
    EXPECT_EQ(emu::ScreenPixel(200, 150), kGreen);  // the repaint below did not draw over it
    EXPECT_EQ(emu::ScreenPixel(100, 100), kRed);
    EXPECT_EQ(emu::ScreenPixel(5, 5), GetSysColor(COLOR_BACKGROUND));
    (void)above;
}

TEST_F(UserTest, MovingAWindowAwayInvalidatesWhatItUncovers)
{
    HWND below = Paper(50, 50, 200, 150, kRed);
    HWND above = Paper(150, 100, 200, 150, kGreen);
    emu::PumpMessages();
    Paints().clear();
    MoveWindow(above, 400, 300, 200, 150, TRUE);
    // What of `below`'s client area was under `above` is now its update region.
    RECT update;
    ASSERT_TRUE(GetUpdateRect(below, &update, FALSE));
    POINT origin{0, 0};
    ClientToScreen(below, &origin);
    RECT belowClient;
    GetClientRect(below, &belowClient);
    EXPECT_EQ(update.left, 150 - origin.x);
    EXPECT_EQ(update.top, 100 - origin.y);
    EXPECT_EQ(update.right, belowClient.right);
    EXPECT_EQ(update.bottom, belowClient.bottom);
    emu::PumpMessages();
    EXPECT_EQ(Paints()[below], 1);
    EXPECT_EQ(Paints()[above], 1);
    EXPECT_EQ(emu::ScreenPixel(200, 150), kRed);
    EXPECT_EQ(emu::ScreenPixel(360, 100), GetSysColor(COLOR_BACKGROUND));  // uncovered desktop
    EXPECT_EQ(emu::ScreenPixel(450, 380), kGreen);
}

TEST_F(UserTest, HidingAndDestroyingRepaintTheWindowsBelow)
{
    HWND below = Paper(50, 50, 200, 150, kRed);
    emu::PumpMessages();
    HWND above = Paper(100, 80, 100, 80, kGreen);
    emu::PumpMessages();
    EXPECT_EQ(emu::ScreenPixel(150, 120), kGreen);
    ShowWindow(above, SW_HIDE);
    emu::PumpMessages();
    EXPECT_EQ(emu::ScreenPixel(150, 120), kRed);
    ShowWindow(above, SW_SHOW);  // hiding it activated (and raised) the one below; showing raises it again
    emu::PumpMessages();
    EXPECT_EQ(emu::ScreenPixel(150, 120), kGreen);
    DestroyWindow(above);
    emu::PumpMessages();
    EXPECT_EQ(emu::ScreenPixel(150, 120), kRed);
    (void)below;
}

// A frame uncovered in part is redrawn only there; the screen is then as a repaint of everything
// leaves it.
TEST_F(UserTest, AFrameUncoveredInPartEndsAsAWholeRepaintDrawsIt)
{
    auto screen = [] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) pixels.push_back(emu::ScreenPixel(x, y));
        return pixels;
    };
    Paper(50, 50, 300, 200, kRed);
    HWND above = Paper(200, 30, 250, 100, kGreen);  // over the caption, the border and the client
    HWND active = Paper(420, 300, 150, 100, kGreen);
    emu::PumpMessages();
    ASSERT_EQ(GetActiveWindow(), active);
    ShowWindow(above, SW_HIDE);  // not the active window: no frame changes its colours
    emu::PumpMessages();
    EXPECT_EQ(GetActiveWindow(), active);
    std::vector<COLORREF> uncovered = screen();
    EXPECT_NE(uncovered[60 * kWidth + 300], kGreen);  // the caption below shows again
    InvalidateRect(0, nullptr, TRUE);
    emu::PumpMessages();
    EXPECT_TRUE(uncovered == screen());
}

// A change of activation redraws the border and the caption, DrawMenuBar the menu bar, and
// nothing else of the frame; what they leave is what a repaint of everything draws.
TEST_F(UserTest, ActivationAndDrawMenuBarRedrawOnlyTheirPartOfTheFrame)
{
    HWND a = Top("Rec", 20, 20, 300, 200);
    HMENU menu = CreateMenu();
    ASSERT_TRUE(AppendMenu(menu, MF_STRING, 100, "&File"));
    ASSERT_TRUE(SetMenu(a, menu));
    HWND b = Top("Rec", 340, 20, 200, 150);
    emu::PumpMessages();
    ASSERT_EQ(GetActiveWindow(), b);
    const int border = GetSystemMetrics(SM_CYFRAME);
    const POINT inCaption{30, static_cast<int16_t>(border + 2)};  // past the system menu box
    const POINT inBar{250, static_cast<int16_t>(border + GetSystemMetrics(SM_CYCAPTION) + 5)};  // past the items
    auto mark = [&](POINT at, COLORREF color) {
        HDC dc = GetWindowDC(a);
        SetPixel(dc, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), color);
        ReleaseDC(a, dc);
    };
    auto pixel = [&](POINT at) {
        RECT r = WindowRectOf(a);
        return emu::ScreenPixel(r.left + at.x, r.top + at.y);
    };
    ASSERT_EQ(pixel(inBar), GetSysColor(COLOR_MENU));
    mark(inBar, kRed);
    SetActiveWindow(a);
    emu::PumpMessages();
    EXPECT_EQ(pixel(inCaption), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(pixel(inBar), kRed);
    mark(inCaption, kGreen);
    DrawMenuBar(a);
    EXPECT_EQ(pixel(inBar), GetSysColor(COLOR_MENU));
    EXPECT_EQ(pixel(inCaption), kGreen);
    SetActiveWindow(b);
    emu::PumpMessages();
    EXPECT_EQ(pixel(inCaption), GetSysColor(COLOR_INACTIVECAPTION));
    std::vector<COLORREF> shown;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) shown.push_back(emu::ScreenPixel(x, y));
    InvalidateRect(0, nullptr, TRUE);
    emu::PumpMessages();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(emu::ScreenPixel(x, y), shown[static_cast<size_t>(y * kWidth + x)]) << x << "," << y;
}

TEST_F(UserTest, ClipChildrenKeepsTheParentOffItsChildren)
{
    for (bool clip : {false, true}) {
        HWND parent = Top("Paper", 20, 20, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0));
        SetWindowWord(parent, 0, LOWORD(kRed));
        SetWindowWord(parent, 2, HIWORD(kRed));
        HWND child = Child("Paper", parent, 10, 10, 60, 40);
        SetWindowWord(child, 0, LOWORD(kGreen));
        SetWindowWord(child, 2, HIWORD(kGreen));
        InvalidateRect(child, nullptr, TRUE);
        emu::PumpMessages();
        POINT p{30, 30};
        ClientToScreen(parent, &p);
        EXPECT_EQ(emu::ScreenPixel(p.x, p.y), kGreen);
        // A DC of the parent reaches into the child only without WS_CLIPCHILDREN.
        HDC dc = GetDC(parent);
        RECT all;
        GetClientRect(parent, &all);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(dc, &all, black);
        ReleaseDC(parent, dc);
        EXPECT_EQ(emu::ScreenPixel(p.x, p.y), clip ? kGreen : RGB(0, 0, 0)) << "clip " << clip;
        DestroyWindow(parent);
    }
}

TEST_F(UserTest, CaptionShowsActiveAndInactiveColours)
{
    HWND a = Top("Rec", 20, 20, 200, 150);
    HWND b = Top("Rec", 300, 20, 200, 150);
    emu::PumpMessages();
    // A point in each caption, past the system menu box, away from the title text.
    auto caption = [](HWND h) {
        RECT r = WindowRectOf(h);
        return emu::ScreenPixel(r.left + 30, r.top + GetSystemMetrics(SM_CYFRAME) + 2);
    };
    EXPECT_EQ(caption(b), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(caption(a), GetSysColor(COLOR_INACTIVECAPTION));
    SetActiveWindow(a);
    emu::PumpMessages();
    EXPECT_EQ(caption(a), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(caption(b), GetSysColor(COLOR_INACTIVECAPTION));
    // The outer line of the frame is the window frame colour, the sizing border inside it the border colour.
    RECT r = WindowRectOf(a);
    EXPECT_EQ(emu::ScreenPixel(r.left, r.top + 50), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(emu::ScreenPixel(r.left + 1, r.top + 50), GetSysColor(COLOR_ACTIVEBORDER));
}

TEST_F(UserTest, BeginPaintClipsToTheUpdateRegion)
{
    HWND h = Paper(50, 50, 200, 150, kRed);
    emu::PumpMessages();
    SetWindowWord(h, 0, LOWORD(kGreen));
    SetWindowWord(h, 2, HIWORD(kGreen));
    RECT part{0, 0, 10, 10};
    InvalidateRect(h, &part, FALSE);
    emu::PumpMessages();
    POINT in{5, 5}, out{50, 50};
    ClientToScreen(h, &in);
    ClientToScreen(h, &out);
    EXPECT_EQ(emu::ScreenPixel(in.x, in.y), kGreen);
    EXPECT_EQ(emu::ScreenPixel(out.x, out.y), kRed);  // outside the update region nothing was drawn
    ValidateRect(h, nullptr);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(UserTest, DrawTextAlignsAndMeasures)
{
    HWND h = Top("Rec", 20, 20, 300, 200);
    emu::PumpMessages();
    HDC dc = GetDC(h);
    RECT calc{0, 0, 0, 0};
    DrawText(dc, "&File", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    RECT plain{0, 0, 0, 0};
    DrawText(dc, "File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, plain.right);  // the '&' takes no room
    RECT raw{0, 0, 0, 0};
    DrawText(dc, "&File", -1, &raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(raw.right, plain.right);
    EXPECT_GT(calc.bottom, 0);
    ReleaseDC(h, dc);
}

}  // namespace

namespace {

TEST_F(UserTest, InvalidatingNoWindowRepaintsTheWholeScreen)
{
    HWND a = Paper(50, 50, 200, 150, kRed);
    HWND b = Paper(150, 100, 200, 150, kGreen);
    emu::PumpMessages();
    Paints().clear();
    InvalidateRect(0, nullptr, TRUE);
    emu::PumpMessages();
    EXPECT_EQ(Paints()[a], 1);
    EXPECT_EQ(Paints()[b], 1);
    RECT corner{0, 0, 20, 20};  // only the desktop shows there
    InvalidateRect(0, &corner, TRUE);
    emu::PumpMessages();
    EXPECT_EQ(Paints()[a], 1);
    EXPECT_EQ(emu::ScreenPixel(5, 5), GetSysColor(COLOR_BACKGROUND));
}

TEST_F(UserTest, ArrangeIconicWindowsLinesTheIconsUpFromTheBottomLeft)
{
    std::vector<HWND> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(Top("Rec", 10 * i, 10 * i, 200, 150));
        ShowWindow(windows.back(), SW_SHOWMINNOACTIVE);
    }
    // Move one icon away by hand, then arrange them again.
    SetWindowPos(windows[1], 0, 300, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(WindowRectOf(windows[1]).left, 300);
    EXPECT_EQ(ArrangeIconicWindows(0), static_cast<UINT>(GetSystemMetrics(SM_CYICONSPACING)));
    std::set<int> lefts;
    for (HWND h : windows) {
        RECT r = WindowRectOf(h);
        lefts.insert(r.left);
        EXPECT_GT(r.top, kHeight - GetSystemMetrics(SM_CYICONSPACING) - 1);
    }
    int step = GetSystemMetrics(SM_CXICONSPACING);
    EXPECT_EQ(lefts, (std::set<int>{0, step, 2 * step}));
}

}  // namespace
