// A window's own scroll bars (WS_VSCROLL, WS_HSCROLL): where they lie in the frame, what a press
// on each part sends (as a table), dragging the thumb, and the range and position calls.
#include "user_fixture.h"

namespace {

struct Scrolled {
    UINT message;
    WPARAM code;
    int16_t pos;
    friend bool operator==(const Scrolled&, const Scrolled&) = default;
};

class ScrollBarTest : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        // As a program does: the position follows each code (ten to a page).
        Hook() = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) -> LRESULT {
            if (message != WM_VSCROLL && message != WM_HSCROLL) {
                return 0;
            }
            handled = true;
            const int16_t thumb = static_cast<int16_t>(LOWORD(lParam));
            got.push_back({message, wParam, thumb});
            const int16_t bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
            int16_t low = 0, high = 0;
            GetScrollRange(hwnd, bar, &low, &high);
            int pos = GetScrollPos(hwnd, bar);
            switch (wParam) {
            case SB_LINEUP:
                pos -= 1;
                break;
            case SB_LINEDOWN:
                pos += 1;
                break;
            case SB_PAGEUP:
                pos -= 10;
                break;
            case SB_PAGEDOWN:
                pos += 10;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                pos = thumb;
                break;
            default:
                break;
            }
            SetScrollPos(hwnd, bar, static_cast<int16_t>(pos), TRUE);
            return 0;
        };
        hwnd = Top("Rec", 100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE);
        ASSERT_NE(hwnd, 0);
        emu::PumpMessages();
        RECT client{};
        GetClientRect(hwnd, &client);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        left = origin.x;
        top = origin.y;
        right = origin.x + client.right;
        bottom = origin.y + client.bottom;
    }
    void Click(int x, int y)
    {
        emu::InjectClick(x, y, false, 1000);  // apart from the last, so no double click
        emu::PumpMessages();
    }

    HWND hwnd = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // the client area on the screen
    std::vector<Scrolled> got;
};

TEST_F(ScrollBarTest, BarsTakeTheRightAndBottomOfTheClientAreaOnTheBorders)
{
    // 200 x 150: a frame of 4, a caption of 19 and its line; each bar is 17 wide and its outer
    // line lies on the frame's.
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 200 - 2 * 4 - 16);
    EXPECT_EQ(client.bottom, 150 - 2 * 4 - 20 - 16);
    struct Case {
        int x, y;
        int16_t hit;
    } cases[] = {
        {right + 8, top + 30, HTVSCROLL}, {right + 15, top + 30, HTVSCROLL},  {left + 30, bottom + 8, HTHSCROLL},
        {right - 1, top + 30, HTCLIENT},  {right + 8, bottom + 8, HTNOWHERE}, {right + 16, top + 30, HTRIGHT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int16_t>(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELONG(c.x, c.y))), c.hit)
            << c.x - left << "," << c.y - top;
    }
    // Drawn in the frame: black outlines, grey shaft, the thumb at the top of its range.
    EXPECT_EQ(emu::ScreenPixel(right, top + 40), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(emu::ScreenPixel(right + 8, top + 40), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(emu::ScreenPixel(right + 8, top - 1 + 16 + 16), GetSysColor(COLOR_WINDOWFRAME));  // the thumb's end
}

TEST_F(ScrollBarTest, EachPartSendsItsCodeAndEveryPressEndsWithEndScroll)
{
    SetScrollRange(hwnd, SB_VERT, 0, 50, TRUE);
    SetScrollPos(hwnd, SB_VERT, 20, TRUE);
    const int x = right + 8;
    Click(x, top + 7);                // the up arrow
    Click(x, bottom - 9);             // the down arrow
    Click(x, bottom - 20);            // the shaft below the thumb
    Click(x, top + 20);               // the shaft above it
    Click(left + 8, bottom + 8);      // the horizontal bar's left arrow, at its minimum already
    emu::InjectClick(x, bottom - 9);  // two quick presses are two lines, not a double click
    emu::InjectClick(x, bottom - 9);
    emu::PumpMessages();
    const std::vector<Scrolled> want = {
        {WM_VSCROLL, SB_LINEUP, 0},    {WM_VSCROLL, SB_ENDSCROLL, 0}, {WM_VSCROLL, SB_LINEDOWN, 0},
        {WM_VSCROLL, SB_ENDSCROLL, 0}, {WM_VSCROLL, SB_PAGEDOWN, 0},  {WM_VSCROLL, SB_ENDSCROLL, 0},
        {WM_VSCROLL, SB_PAGEUP, 0},    {WM_VSCROLL, SB_ENDSCROLL, 0}, {WM_HSCROLL, SB_LINEUP, 0},
        {WM_HSCROLL, SB_ENDSCROLL, 0}, {WM_VSCROLL, SB_LINEDOWN, 0},  {WM_VSCROLL, SB_ENDSCROLL, 0},
        {WM_VSCROLL, SB_LINEDOWN, 0},  {WM_VSCROLL, SB_ENDSCROLL, 0},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 22);  // -1 +1 +10 -10 +1 +1
    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 0);
}

TEST_F(ScrollBarTest, TheThumbFollowsTheMouseAndLandsWhereItIsLetGo)
{
    // The thumb (17 high) moves between the arrow boxes, its outline on theirs; with a range of
    // one position for each pixel of that way, positions are pixels.
    const int length = bottom - (top - 1);  // the bar reaches down to the horizontal one
    const int16_t travel = static_cast<int16_t>(length - 2 * 17 + 2 - 17);
    SetScrollRange(hwnd, SB_VERT, 0, travel, TRUE);
    const int x = right + 8;
    const int thumbMiddle = top - 1 + 16 + 8;
    emu::InjectMouseButton(x, thumbMiddle, true, false, 1000);
    emu::InjectMouseMove(x, thumbMiddle + 10);
    emu::InjectMouseMove(x, thumbMiddle + 29);
    emu::InjectMouseButton(x, thumbMiddle + 29, false);
    emu::PumpMessages();
    EXPECT_EQ(got, (std::vector<Scrolled>{{WM_VSCROLL, SB_THUMBTRACK, 10},
                                          {WM_VSCROLL, SB_THUMBTRACK, 29},
                                          {WM_VSCROLL, SB_THUMBPOSITION, 29},
                                          {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 29);

    // Dragged far off the bar, the thumb goes back where it started.
    got.clear();
    const int now = thumbMiddle + 29;
    emu::InjectMouseButton(x, now, true, false, 1000);
    emu::InjectMouseMove(x, now + 10);
    emu::InjectMouseMove(x - 100, now + 10);
    emu::InjectMouseButton(x - 100, now + 10, false);
    emu::PumpMessages();
    EXPECT_EQ(got, (std::vector<Scrolled>{{WM_VSCROLL, SB_THUMBTRACK, 39},
                                          {WM_VSCROLL, SB_THUMBTRACK, 29},
                                          {WM_VSCROLL, SB_THUMBPOSITION, 29},
                                          {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 29);
}

TEST_F(ScrollBarTest, RangeAndPositionCallsKeepThePositionInsideAndAnEmptyRangeHidesTheBar)
{
    int16_t low = -1, high = -1;
    GetScrollRange(hwnd, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 150, TRUE), 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 100);
    SetScrollRange(hwnd, SB_VERT, 10, 20, TRUE);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 20);
    SetScrollRange(hwnd, SB_VERT, 30, 5, TRUE);  // refused: it runs downwards
    GetScrollRange(hwnd, SB_VERT, &low, &high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, -5, FALSE), 20);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 10);

    // An empty range takes the bar away, and the client area grows; a range brings it back.
    Log().clear();
    SetScrollRange(hwnd, SB_VERT, 0, 0, TRUE);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 200 - 2 * 4);
    EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(MessagesOf(hwnd, {WM_SIZE}), std::vector<UINT>{WM_SIZE});
    SetScrollRange(hwnd, SB_VERT, 0, 3, TRUE);
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
    ShowScrollBar(hwnd, SB_BOTH, FALSE);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 200 - 2 * 4);
    EXPECT_EQ(client.bottom, 150 - 2 * 4 - 20);
    EXPECT_EQ(static_cast<int16_t>(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELONG(right + 8, top + 30))), HTCLIENT);

    // No such window, no such bar: nothing.
    EXPECT_EQ(SetScrollPos(0x7777, SB_VERT, 5, TRUE), 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_CTL), 0);
    GetScrollRange(0x7777, SB_HORZ, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
}

}  // namespace
