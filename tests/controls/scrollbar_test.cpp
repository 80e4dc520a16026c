// The "ScrollBar" control in a dialog: its parent told with the control's handle, the keys of a
// focused bar, a click on its arrow, the empty range it starts with; and a list box's own bar,
// which comes with more items than the box shows and scrolls them.
#include "../dialogs/dialog_fixture.h"

namespace {

// Drives a scroll bar control and a list box through injected keys and mouse input and compares
// the outcome with exact values. Run opens the dialog, stores its handles in the fixture, calls
// the test's init and logs the WM_VSCROLL messages that reach the dialog. Script must be called
// before Run, and its steps use the handles only once the dialog is up. Input injected in one step
// is judged in a later one or after Run returns.
constexpr int16_t kBar = 200;
constexpr int16_t kList = 100;

// One WM_VSCROLL as the dialog procedure received it, with lParam split into position (low word)
// and control handle (high word). The defaulted comparison lets a whole log be checked against the
// expected one.
struct Told {
    UINT message;
    WPARAM code;
    int16_t pos;
    HWND control;
    friend bool operator==(const Told&, const Told&) = default;
};

class ScrollBarControlTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddTemplate("BAR",
                    {
                        Control("ScrollBar", "", kBar, SBS_VERT | WS_TABSTOP, 5, 5, 10, 60),
                        Control("ListBox", "", kList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 30, 5, 70, 43),
                        Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 5, 40, 14),
                    });
    }

    void Run(std::function<void(HWND)> init)
    {
        RunDialog("BAR", [this, init](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                bar = GetDlgItem(h, kBar);
                list = GetDlgItem(h, kList);
                // The handles are stored before this call, so init may already send messages to
                // the list.
                init(h);
                // TRUE leaves the focus to the dialog manager, which gives it to the first tab
                // stop, the scroll bar; the injected keys depend on that.
                return TRUE;
            }
            if (message == WM_VSCROLL) {
                told.push_back({message, wParam, static_cast<int16_t>(LOWORD(lParam)), HIWORD(lParam)});
                // Only these two codes move the bar. The others are logged and leave the position
                // alone, which is why it stays at 10 after SB_TOP and SB_LINEUP in the expected
                // log.
                if (wParam == SB_LINEDOWN || wParam == SB_BOTTOM) {
                    SetScrollPos(bar, SB_CTL,
                                 static_cast<int16_t>(wParam == SB_BOTTOM ? 10 : GetScrollPos(bar, SB_CTL) + 1), TRUE);
                }
                return TRUE;
            }
            return FALSE;
        });
    }

    HWND dialog = 0;
    HWND bar = 0;
    HWND list = 0;
    std::vector<Told> told;
};

TEST_F(ScrollBarControlTest, KeysAndClicksTellTheParentWithTheControlsHandle)
{
    int16_t startMin = -1, startMax = -1;
    bool arrowDark = false, thumbOutline = false;
    Script({
        [&] {
            // The range is read before the next line changes it; the starting values of -1 would
            // betray a call that wrote nothing.
            GetScrollRange(bar, SB_CTL, &startMin, &startMax);
            SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
            for (WORD vk : {VK_DOWN, VK_NEXT, VK_END, VK_HOME, VK_UP}) {
                emu::InjectKeyStroke(vk);
            }
        },
        [&] {
            RECT r{};
            GetWindowRect(bar, &r);
            emu::InjectClick((r.left + r.right) / 2, r.bottom - 4, false, 1000);  // the down arrow
        },
        [&] {
            // The up arrow's glyph is dark in its middle; at position 10 of 10 the thumb's
            // outline lies on the down arrow box's.
            RECT client{};
            GetClientRect(bar, &client);
            HDC dc = GetDC(bar);
            for (int y = 2; y < 15; ++y) {
                arrowDark = arrowDark || GetPixel(dc, static_cast<int16_t>(client.right / 2),
                                                  static_cast<int16_t>(y)) == GetSysColor(COLOR_BTNTEXT);
            }
            // An arrow box and the thumb are 17 pixels high and share one outline row. In a client
            // area 100 high the down arrow box starts at row 83, so a thumb at the end covers rows
            // 67 to 83, and 100 - 17 - 16 = 67 is its top edge.
            thumbOutline = GetPixel(dc, static_cast<int16_t>(client.right / 2),
                                    static_cast<int16_t>(client.bottom - 17 - 16)) == GetSysColor(COLOR_WINDOWFRAME);
            ReleaseDC(bar, dc);
            EndDialog(dialog, 0);
        },
    });
    Run([](HWND) {});
    EXPECT_EQ(startMin, 0);
    EXPECT_EQ(startMax, 0);
    // Built after Run, because bar is 0 until WM_INITDIALOG. Key messages carry the position
    // before the parent moves the bar: SB_LINEDOWN comes with 0, its SB_ENDSCROLL with 1. The
    // arrow click carries 0 although the bar stands at 10, and its step to 11 is held at 10 by the
    // range.
    const std::vector<Told> want = {
        {WM_VSCROLL, SB_LINEDOWN, 0, bar},   {WM_VSCROLL, SB_ENDSCROLL, 1, bar},  {WM_VSCROLL, SB_PAGEDOWN, 1, bar},
        {WM_VSCROLL, SB_ENDSCROLL, 1, bar},  {WM_VSCROLL, SB_BOTTOM, 1, bar},     {WM_VSCROLL, SB_ENDSCROLL, 10, bar},
        {WM_VSCROLL, SB_TOP, 10, bar},       {WM_VSCROLL, SB_ENDSCROLL, 10, bar}, {WM_VSCROLL, SB_LINEUP, 10, bar},
        {WM_VSCROLL, SB_ENDSCROLL, 10, bar}, {WM_VSCROLL, SB_LINEDOWN, 0, bar},   {WM_VSCROLL, SB_ENDSCROLL, 0, bar},
    };
    EXPECT_EQ(told, want);
    EXPECT_TRUE(arrowDark);
    EXPECT_TRUE(thumbOutline);
}

TEST_F(ScrollBarControlTest, AListBoxShowsItsBarWhileItsItemsOverflowAndTheBarScrollsThem)
{
    FARPTR text = GlobalLock(GlobalAlloc(GMEM_MOVEABLE, 64));
    auto add = [&](const std::string& item) {
        FarWrite(text, item.c_str(), static_cast<DWORD>(item.size() + 1));
        SendMessage(list, LB_ADDSTRING, 0, static_cast<LPARAM>(text));
    };
    // These start as the opposite of what is expected, and selection as 0 instead of LB_ERR, so a
    // script that did not run cannot pass.
    bool barWithFew = true, barWithMany = false;
    int16_t rangeMax = -1;
    LRESULT topAfterArrow = -1, topAfterPage = -1, topAfterDrag = -1, selection = 0;
    int rows = 0;
    Script({
        [&] {
            barWithFew = (GetWindowLong(list, GWL_STYLE) & WS_VSCROLL) != 0;
            for (int i = 3; i < 30; ++i) {
                add("item " + std::to_string(100 + i));
            }
            barWithMany = (GetWindowLong(list, GWL_STYLE) & WS_VSCROLL) != 0;
            int16_t low = 0;
            GetScrollRange(list, SB_VERT, &low, &rangeMax);
            RECT client{};
            GetClientRect(list, &client);
            rows = client.bottom / static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
            // The bar lies outside the client area, just right of it, so the point is client.right
            // + 8; four pixels above the bottom is inside the down arrow.
            POINT arrow{static_cast<int16_t>(client.right + 8), static_cast<int16_t>(client.bottom - 4)};
            ClientToScreen(list, &arrow);
            emu::InjectClick(arrow.x, arrow.y, false, 1000);
        },
        [&] {
            topAfterArrow = SendMessage(list, LB_GETTOPINDEX, 0, 0);
            RECT client{};
            GetClientRect(list, &client);
            // Twenty-two pixels up clears the 17-pixel arrow box and hits the shaft below the
            // thumb, which asks for a page down.
            POINT shaft{static_cast<int16_t>(client.right + 8), static_cast<int16_t>(client.bottom - 22)};
            ClientToScreen(list, &shaft);
            emu::InjectClick(shaft.x, shaft.y, false, 1000);
        },
        [&] {
            topAfterPage = SendMessage(list, LB_GETTOPINDEX, 0, 0);
            // The thumb dragged all the way down shows the last items.
            RECT client{};
            GetClientRect(list, &client);
            POINT bar0{static_cast<int16_t>(client.right + 8), 0};
            ClientToScreen(list, &bar0);
            // The thumb's travel is the bar's length, client.bottom + 2, less two arrow boxes and
            // the thumb, plus 2 for shared outline rows. Say client.bottom is 70 with 5 rows:
            // travel is 23, rangeMax 25 and the top item 5, so the thumb starts at 16 + 5 * 23 /
            // 25 = 20. The press adds 8 to land in its middle.
            const int thumbStart =
                16 + static_cast<int>(topAfterPage) * (client.bottom + 2 - 2 * 17 + 2 - 17) / rangeMax;
            emu::InjectMouseButton(bar0.x, bar0.y - 1 + thumbStart + 8, true, false, 1000);
            // Forty pixels below the client area is past the end of the travel, so the thumb stops
            // at its last position; x is unchanged, which keeps the pointer in line with the bar.
            emu::InjectMouseMove(bar0.x, bar0.y + client.bottom + 40);
            emu::InjectMouseButton(bar0.x, bar0.y + client.bottom + 40, false);
        },
        [&] {
            topAfterDrag = SendMessage(list, LB_GETTOPINDEX, 0, 0);
            selection = SendMessage(list, LB_GETCURSEL, 0, 0);
            EndDialog(dialog, 0);
        },
    });
    Run([&](HWND) {
        for (int i = 0; i < 3; ++i) {
            add("item " + std::to_string(100 + i));
        }
    });
    EXPECT_FALSE(barWithFew);
    EXPECT_TRUE(barWithMany);
    // A page moves rows - 1 items. With only two rows that would be one item, no different from
    // the arrow's step.
    ASSERT_GT(rows, 2);
    EXPECT_EQ(rangeMax, 30 - rows);
    EXPECT_EQ(topAfterArrow, 1);
    // A page keeps one item in view: with 5 rows the top goes from 1 to 5, and item 5, the last
    // one shown before, becomes the first.
    EXPECT_EQ(topAfterPage, 1 + rows - 1);
    EXPECT_EQ(topAfterDrag, 30 - rows);
    EXPECT_EQ(selection, LB_ERR);  // scrolling leaves the selection alone
}

}  // namespace
