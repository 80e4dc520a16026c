// The walker's lists scroll: a list longer than its window gets a vertical bar, whose arrow,
// thumb and keys reach every row; the bar leaves the selection where it is.
#include "platform/heapwalk/walker.h"
#include "platform/user/windows/painttext.h"
#include "tests/heapwalk/walker_fixture.h"

using namespace emu::heapwalk;

namespace {

class WalkerScrollTest : public WalkerTest {
protected:
    static bool Painted(HWND hwnd, const std::string& line)
    {
        const std::vector<emu::gdi::TextRun> runs = emu::user::LastPaintText(hwnd);
        return std::any_of(runs.begin(), runs.end(), [&](const emu::gdi::TextRun& run) { return run.text == line; });
    }
    // A point of the window's vertical bar, `fromTop` pixels below the client area's top or,
    // when negative, above its bottom.
    static POINT OnBar(HWND hwnd, int fromTop)
    {
        RECT client{};
        GetClientRect(hwnd, &client);
        POINT p{static_cast<int16_t>(client.right + 8),
                static_cast<int16_t>(fromTop >= 0 ? fromTop : client.bottom + fromTop)};
        ClientToScreen(hwnd, &p);
        return p;
    }
    static void DragThumbToTheBottom(HWND hwnd)
    {
        RECT client{};
        GetClientRect(hwnd, &client);
        // The bar reaches one pixel past the client area at either end; the thumb (17 high) moves
        // between the arrow boxes (17 each), its outline on theirs.
        const int travel = client.bottom + 2 - 2 * 17 + 2 - 17;
        int16_t low = 0, high = 0;
        GetScrollRange(hwnd, SB_VERT, &low, &high);
        const int start = 16 + (GetScrollPos(hwnd, SB_VERT) - low) * travel / std::max(1, high - low);
        const POINT thumb = OnBar(hwnd, start - 1 + 8);
        emu::InjectMouseButton(thumb.x, thumb.y, true, false, 1000);
        emu::InjectMouseMove(thumb.x, thumb.y + client.bottom + 50);
        emu::InjectMouseButton(thumb.x, thumb.y + client.bottom + 50, false);
        Settle();
    }
};

TEST_F(WalkerScrollTest, TheGlobalListScrollsToItsLastRowAndKeepsTheSelection)
{
    for (int i = 0; i < 16; ++i) {
        GlobalAlloc(GMEM_FIXED, 64);
    }
    ASSERT_TRUE(Open());
    Settle();
    const HWND walker = GlobalWindow();
    const std::vector<GlobalRow> rows = GlobalRows(SortOrder::Address);
    ASSERT_TRUE(GetWindowLong(walker, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(Painted(walker, FormatGlobalRow(rows.back())));
    const WORD selected = SelectedSegment();

    const POINT down = OnBar(walker, -8);
    emu::InjectClick(down.x, down.y, false, 1000);
    Settle();
    EXPECT_FALSE(Painted(walker, FormatGlobalRow(rows[0])));
    EXPECT_TRUE(Painted(walker, FormatGlobalRow(rows[1])));
    EXPECT_EQ(GetScrollPos(walker, SB_VERT), 1);

    DragThumbToTheBottom(walker);
    EXPECT_TRUE(Painted(walker, FormatGlobalRow(rows.back())));
    int16_t low = 0, high = 0;
    GetScrollRange(walker, SB_VERT, &low, &high);
    EXPECT_EQ(GetScrollPos(walker, SB_VERT), high);
    EXPECT_EQ(SelectedSegment(), selected);

    // The keys move the selection, and the list follows it.
    emu::InjectKeyStroke(VK_HOME);
    Settle();
    EXPECT_TRUE(Painted(walker, FormatGlobalRow(rows[0])));
    EXPECT_EQ(GetScrollPos(walker, SB_VERT), 0);
    emu::InjectKeyStroke(VK_END);
    Settle();
    EXPECT_EQ(SelectedSegment(), rows.back().selector);
    EXPECT_TRUE(Painted(walker, FormatGlobalRow(rows.back())));
}

TEST_F(WalkerScrollTest, ALongLocalWalkReachesItsLastObjectAndAShortOneHasNoBar)
{
    const WORD heap = MakeHeap(8192);
    for (int i = 0; i < 60; ++i) {
        In(heap, [] { return LocalAlloc(LMEM_FIXED, 16); });
    }
    ASSERT_TRUE(OpenLocalWalk(heap));
    Settle();
    const HWND local = LocalWindow();
    const LocalWalkView view = WalkSegment(heap);
    ASSERT_TRUE(GetWindowLong(local, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(Painted(local, FormatLocalRow(view.rows.back())));
    DragThumbToTheBottom(local);
    EXPECT_TRUE(Painted(local, FormatLocalRow(view.rows.back())));

    // A page at a time from the top, by the shaft under the thumb.
    SendMessage(local, WM_VSCROLL, SB_TOP, 0);
    Settle();
    EXPECT_TRUE(Painted(local, FormatLocalRow(view.rows.front())));
    const POINT shaft = OnBar(local, -24);
    emu::InjectClick(shaft.x, shaft.y, false, 1000);
    Settle();
    EXPECT_FALSE(Painted(local, FormatLocalRow(view.rows.front())));
    EXPECT_GT(GetScrollPos(local, SB_VERT), 1);

    // A heap of a few objects shows them all, without a bar.
    const WORD small = MakeHeap(1024);
    ASSERT_TRUE(OpenLocalWalk(small));
    Settle();
    EXPECT_FALSE(GetWindowLong(LocalWindow(), GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
