// The walker's windows on a headless screen: opening them, the selection and the keys, the
// picture's colours read from the screen, the refresh that follows the heaps (and only them),
// Save through its dialog, the desktop key and the idle opening.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/heapwalk/walker.h"
#include "platform/user/windows/painttext.h"
#include "tests/heapwalk/walker_fixture.h"

using namespace emu::heapwalk;
using emu::LocalBlockKind;

namespace {

// Shared by the window procedure, which has no way to reach the fixture, and the tests. The list
// outlives a single test, so SetUp clears it.
std::vector<UINT>& KeysSeen()
{
    static std::vector<UINT> keys;
    return keys;
}

// Notes the virtual key of each key press that reaches the program's window, then leaves the
// message to the default handling. Tests compare the list to tell which keys got through.
LRESULT KeyRecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so both messages are needed to catch a press.
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        KeysSeen().push_back(wParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Puts an ordinary program window on the screen beside the walker, so tests can see who is active
// and who gets the keys, and gives each test a scratch directory for saved listings.
class WalkerWindowTest : public WalkerTest {
protected:
    // The base class comes first: it boots the machine and provides the instance that the window
    // class and the window are registered under.
    void SetUp() override
    {
        WalkerTest::SetUp();
        KeysSeen().clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = KeyRecorderProc;
        wc.hInstance = instance;
        // A system colour plus one serves as a class brush in Windows; the one keeps colour 0
        // apart from no brush.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "KeyRecorder";
        ASSERT_NE(RegisterClass(&wc), 0);
        program =
            CreateWindow("KeyRecorder", "Program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, instance, 0);
        ASSERT_NE(program, 0);
        // The program starts out active, which is what the tests of the desktop key and of idle
        // opening measure against.
        SetActiveWindow(program);
        Settle();
        // The test's name keeps tests of one run apart. The seed can repeat between runs, so
        // whatever is left under the same name is removed before the directory is made.
        dir = std::filesystem::temp_directory_path() /
              ("heapwalk_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        WalkerTest::TearDown();
    }

    // Selects the listing font into the window's own DC and takes the line height from there, so a
    // test can turn a row number into a point to click.
    static int LineHeight(HWND hwnd)
    {
        HDC dc = GetDC(hwnd);
        const int height = detail::SelectListingFont(dc).lineHeight;
        ReleaseDC(hwnd, dc);
        return height;
    }

    // Queues the text as characters. Tests call it before the dialog opens, because the command
    // that opens the dialog does not return until it has closed; the input waits for it.
    static void Type(const std::string& text)
    {
        for (char c : text) {
            // Through BYTE, so a character above 127 does not become a negative number.
            emu::InjectChar(static_cast<BYTE>(c));
        }
    }

    // Binary mode keeps line endings as written, so the result can be compared byte for byte. A
    // file that cannot be opened reads as an empty string.
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Looks for a text run equal to the whole line in the window's latest paint, so let messages
    // settle first. The selection mark that DumpText puts before a row is not part of the run.
    static bool PaintedLine(HWND hwnd, const std::string& line)
    {
        for (const emu::gdi::TextRun& run : emu::user::LastPaintText(hwnd)) {
            if (run.text == line) {
                return true;
            }
        }
        return false;
    }

    // The bytes a cell of the open picture stands for, found by probing where cells change.
    static DWORD BytesPerCell()
    {
        RECT first, cell;
        EXPECT_TRUE(PictureCellOnScreen(0, first));
        // With 16 bytes a cell, offsets 1 to 15 share the cell of offset 0 and 16 is the first to
        // differ, so 16 is returned. No change below 0x1000 gives 0.
        for (WORD offset = 1; offset < 0x1000; ++offset) {
            // The top is compared too, since the next cell may start a new row at the same left
            // edge.
            if (PictureCellOnScreen(offset, cell) && (cell.left != first.left || cell.top != first.top)) {
                return offset;
            }
        }
        return 0;
    }

    // The colour of the cell holding the first cell-aligned offset of a block, at its centre
    // and at its corner (where the outline of a pinned block goes).
    static std::pair<COLORREF, COLORREF> CellOfBlock(const LocalRow& row, DWORD bytesPerCell)
    {
        // Rounds the block's start up to a cell boundary, as the cell before it may also hold the
        // end of the previous block. A block at 100 with 16 bytes a cell gives 115 / 16 * 16 =
        // 112.
        const DWORD start = (DWORD{row.arena} + bytesPerCell - 1) / bytesPerCell * bytesPerCell;
        EXPECT_LT(start, DWORD{row.end}) << "block too small for a cell of its own";
        RECT cell;
        EXPECT_TRUE(PictureCellOnScreen(static_cast<WORD>(start), cell));
        return {emu::ScreenPixel(cell.left + 3, cell.top + 3), emu::ScreenPixel(cell.left, cell.top)};
    }

    // The recorder window made in SetUp, standing for the program under observation.
    HWND program = 0;
    // Scratch directory, emptied before the test and removed after it.
    std::filesystem::path dir;
};

TEST_F(WalkerWindowTest, OpensWithItsListAndMovesTheSelectionByKeys)
{
    MakeHeap(2048);
    ASSERT_TRUE(Open());
    Settle();
    const HWND walker = GlobalWindow();
    ASSERT_NE(walker, 0);
    char title[32] = {};
    GetWindowText(walker, title, sizeof title);
    EXPECT_STREQ(title, "Heap Walker");
    EXPECT_EQ(GetActiveWindow(), walker);

    const std::vector<GlobalRow> rows = GlobalRows(SortOrder::Address);
    // With three rows or more, the second row is neither the first nor the last, so each key below
    // lands somewhere different.
    ASSERT_GE(rows.size(), 3u);
    for (const GlobalRow& row : rows) {
        // The two spaces are the prefix of an unselected row: a freshly opened walker has nothing
        // selected.
        EXPECT_NE(DumpText().find("  " + FormatGlobalRow(row) + "\n"), std::string::npos);
    }
    EXPECT_TRUE(PaintedLine(walker, FormatGlobalRow(rows[0])));

    // With no selection yet, the first Down takes row 0 and the second moves on to row 1.
    emu::InjectKeyStroke(VK_DOWN);
    emu::InjectKeyStroke(VK_DOWN);
    Settle();
    EXPECT_EQ(SelectedSegment(), rows[1].selector);
    EXPECT_NE(DumpText().find("> " + FormatGlobalRow(rows[1]) + "\n"), std::string::npos);
    emu::InjectKeyStroke(VK_END);
    Settle();
    EXPECT_EQ(SelectedSegment(), rows.back().selector);
    emu::InjectKeyStroke(VK_HOME);
    Settle();
    EXPECT_EQ(SelectedSegment(), rows.front().selector);

    // Re-sorting keeps the selection on its segment.
    SetSortOrder(SortOrder::Size);
    Settle();
    // The selection is held by segment and not by row number: rows is still in address order, and
    // its first segment stays selected wherever the new order puts it.
    EXPECT_EQ(SelectedSegment(), rows.front().selector);
    EXPECT_NE(DumpText().find("sorted by size"), std::string::npos);
    EXPECT_EQ(GetMenuState(GetMenu(walker), detail::kSortBySize, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(GetMenu(walker), detail::kSortByAddress, MF_BYCOMMAND) & MF_CHECKED, 0);
}

TEST_F(WalkerWindowTest, EnterAndDoubleClickOpenTheLocalWalkOfAHeap)
{
    const WORD heap = MakeHeap(2048);
    ASSERT_TRUE(Open());
    Settle();
    SelectSegment(heap);
    emu::InjectKeyStroke(VK_RETURN);
    Settle();
    ASSERT_NE(LocalWindow(), 0);
    EXPECT_EQ(LocalWalkSelector(), heap);
    const std::string dump = DumpText();
    // Searched as one string, so the heading, the title and the verdict on the heap must follow
    // one another directly.
    EXPECT_NE(dump.find("Local walk\n" + LocalTitleLine(WalkSegment(heap)) + "\nHeap OK\n"), std::string::npos) << dump;

    // A double click on the instance's line walks the instance's own heap.
    CloseLocalWalk();
    const std::vector<GlobalRow> rows = GlobalRows(SortOrder::Address);
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const GlobalRow& r) { return r.selector == instance; });
    ASSERT_NE(at, rows.end());
    POINT point{20, static_cast<int16_t>((2 + (at - rows.begin())) * LineHeight(GlobalWindow()) + 2)};
    ClientToScreen(GlobalWindow(), &point);
    emu::InjectClick(point.x, point.y);
    emu::InjectClick(point.x, point.y, false, 10);
    Settle();
    ASSERT_NE(LocalWindow(), 0);
    EXPECT_EQ(LocalWalkSelector(), instance);
}

TEST_F(WalkerWindowTest, ASegmentWithoutAHeapIsNotWalked)
{
    // A bare segment on which LocalInit was never run. The handle of a fixed block is used
    // directly as its selector.
    const HGLOBAL plain = GlobalAlloc(GMEM_FIXED, 64);
    ASSERT_TRUE(Open());
    Settle();
    SelectSegment(plain);
    emu::InjectKeyStroke(VK_RETURN);  // opens the message box that says why
    emu::InjectKeyStroke(VK_RETURN);  // and closes it
    // Both keys were queued beforehand, as the message box takes its input while this call is
    // still running.
    Settle();
    EXPECT_EQ(LocalWindow(), 0);
    EXPECT_NE(GlobalWindow(), 0);
    EXPECT_EQ(GetActiveWindow(), GlobalWindow());
}

TEST_F(WalkerWindowTest, PictureShowsEachKindInItsColour)
{
    // Blocks of 120 bytes are well over one 16-byte cell, so each is sure to contain a cell
    // boundary and has a cell that CellOfBlock can read.
    const WORD heap = MakeHeap(4096);
    const HLOCAL fixed = In(heap, [] { return LocalAlloc(LMEM_FIXED, 120); });
    const HLOCAL hole = In(heap, [] { return LocalAlloc(LMEM_FIXED, 120); });
    const HLOCAL moveable = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 120); });
    const HLOCAL discardable = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 120); });
    const HLOCAL locked = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 120); });
    ASSERT_TRUE(fixed && hole && moveable && discardable && locked);
    // LocalFree returns 0 on success; the freed block supplies the free space the picture has to
    // show.
    ASSERT_EQ(In(heap, [&] { return LocalFree(hole); }), 0);
    ASSERT_NE(In(heap, [&] { return LocalLock(locked); }), 0);
    ASSERT_TRUE(OpenLocalWalk(heap));
    Settle();
    const DWORD bytesPerCell = BytesPerCell();
    ASSERT_EQ(bytesPerCell, 16u);  // a 4 KB segment fits at the finest scale

    // The colours the README documents.
    const std::map<LocalBlockKind, COLORREF> plainColour = {
        {LocalBlockKind::Free, RGB(255, 255, 255)},      {LocalBlockKind::Fixed, RGB(255, 0, 0)},
        {LocalBlockKind::HandleTable, RGB(255, 255, 0)}, {LocalBlockKind::Information, RGB(255, 0, 255)},
        {LocalBlockKind::Moveable, RGB(0, 128, 0)},
    };
    // Kept out of the map because discardable is a flag on a moveable block, not a kind of its
    // own; the loop tests the flag before it looks up the kind.
    const COLORREF discardableColour = RGB(0, 255, 255);
    const COLORREF outline = RGB(0, 0, 0);
    const LocalWalkView view = WalkSegment(heap);
    std::map<std::string, int> kindsSeen;
    for (const LocalRow& row : view.rows) {
        // A discarded object keeps its handle but has no memory, so there is no cell to look at.
        if (row.discarded) {
            continue;
        }
        // A kind missing from the map makes at() throw, so a new kind fails the test instead of
        // passing unseen.
        const COLORREF fill = row.discardable ? discardableColour : plainColour.at(row.kind);
        // Pinned means the block cannot move: it is fixed, or its lock count is not zero. Only
        // such blocks have a black corner; on others the corner has the fill colour.
        const bool pinned = row.kind == LocalBlockKind::Fixed || row.lockCount != 0;
        const auto [centre, corner] = CellOfBlock(row, bytesPerCell);
        EXPECT_EQ(centre, fill) << LocalFlagsText(row) << " at " << row.arena;
        EXPECT_EQ(corner, pinned ? outline : fill) << LocalFlagsText(row) << " at " << row.arena;
        ++kindsSeen[LocalFlagsText(row) + (pinned ? " pinned" : "")];
    }
    // The loop only checks the rows it meets, so the tally proves that every kind of interest was
    // really among them.
    for (const char* kind :
         {"Heap info", "Handle table", "Free", "Fixed pinned", "Moveable", "Moveable pinned", "Moveable Discardable"}) {
        EXPECT_GE(kindsSeen[kind], 1) << kind;
    }
    // The segment's reserved bytes are not part of the heap.
    RECT reserved;
    ASSERT_TRUE(PictureCellOnScreen(0, reserved));
    EXPECT_EQ(emu::ScreenPixel(reserved.left + 3, reserved.top + 3), RGB(128, 128, 128));

    // A click on a block's cell selects its line.
    const auto fixedRow =
        std::find_if(view.rows.begin(), view.rows.end(), [&](const LocalRow& r) { return r.handle == fixed; });
    ASSERT_NE(fixedRow, view.rows.end());
    RECT cell;
    // 32 bytes into a 120-byte block is inside it, clear of its first cell's boundary.
    ASSERT_TRUE(PictureCellOnScreen(static_cast<WORD>(fixedRow->offset + 32), cell));
    emu::InjectClick(cell.left + 2, cell.top + 2);
    Settle();
    // The selected row is an index into the walk's rows, so it is compared with the row's distance
    // from the first.
    EXPECT_EQ(SelectedLocalRow(), fixedRow - view.rows.begin());
    EXPECT_NE(DumpText().find("> " + FormatLocalRow(*fixedRow) + "\n"), std::string::npos);
}

TEST_F(WalkerWindowTest, RepaintsWhenTheHeapChangesAndOnlyThen)
{
    const WORD heap = MakeHeap(4096);
    const HLOCAL block = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 200); });
    ASSERT_TRUE(OpenLocalWalk(heap));
    Settle();
    const LocalRow row = *RowOfHandle(WalkSegment(heap), block);
    RECT cell;
    // Adding 31 instead of 15 goes one cell beyond the first boundary in the block: a block at 100
    // gives 131 / 16 * 16 = 128, not 112. The whole cell then lies within the 200 bytes. The 16 is
    // the scale of a 4 KB segment.
    ASSERT_TRUE(PictureCellOnScreen(static_cast<WORD>((row.arena + 31) / 16 * 16), cell));
    POINT inClient{cell.left, cell.top};
    // SetPixel draws in client coordinates while ScreenPixel reads the screen, so the same cell is
    // needed in both.
    ScreenToClient(LocalWindow(), &inClient);

    // A mark of our own on the picture stays while nothing changes: nothing repaints.
    const COLORREF mark = RGB(1, 2, 3);
    auto putMark = [&] {
        HDC dc = GetDC(LocalWindow());
        SetPixel(dc, static_cast<int16_t>(inClient.x + 3), static_cast<int16_t>(inClient.y + 3), mark);
        ReleaseDC(LocalWindow(), dc);
    };
    putMark();
    for (int i = 0; i < 3; ++i) {
        Settle();
        EXPECT_EQ(emu::ScreenPixel(cell.left + 3, cell.top + 3), mark);
    }
    // A lock changes what the walk shows: the block is repainted, now outlined.
    In(heap, [&] { return LocalLock(block); });
    Settle();
    // The mark is gone and the fill is back, which shows that the cell was painted afresh.
    EXPECT_EQ(emu::ScreenPixel(cell.left + 3, cell.top + 3), RGB(0, 128, 0));
    EXPECT_EQ(emu::ScreenPixel(cell.left, cell.top), RGB(0, 0, 0));
    EXPECT_NE(DumpText().find(FormatLocalRow(*RowOfHandle(WalkSegment(heap), block))), std::string::npos);

    // The global list follows a new segment the same way.
    putMark();
    const HGLOBAL added = GlobalAlloc(GMEM_MOVEABLE, 512);
    Settle();
    const std::vector<GlobalRow> rows = GlobalRows(SortOrder::Address);
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const GlobalRow& r) { return r.handle == added; });
    ASSERT_NE(it, rows.end());
    // Only OpenLocalWalk was called in this test, so the check also relies on the global list
    // being open alongside the walk.
    EXPECT_TRUE(PaintedLine(GlobalWindow(), FormatGlobalRow(*it)));
    EXPECT_EQ(emu::ScreenPixel(cell.left + 3, cell.top + 3), mark);  // the local walk did not change

    // The walked segment goes away: the window says so and stays.
    GlobalFree(heap);
    Settle();
    ASSERT_NE(LocalWindow(), 0);
    EXPECT_NE(DumpText().find("no longer exists"), std::string::npos);
}

TEST_F(WalkerWindowTest, WriteListingWritesExactlyTheFileNamed)
{
    ASSERT_TRUE(Open());
    Settle();
    const std::string listing = ListingText(GlobalWindow());
    ASSERT_FALSE(listing.empty());
    std::string error;
    const std::filesystem::path file = dir / "list.txt";
    ASSERT_TRUE(WriteListing(file.string(), listing, error)) << error;
    EXPECT_EQ(Read(file), listing);
    // Exactly one entry: no temporary or backup file is left beside the listing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    struct Case {
        std::filesystem::path path;
    };
    // A parent directory that does not exist, a path that is itself a directory, and an empty
    // path.
    const Case refused[] = {{dir / "missing" / "list.txt"}, {dir}, {""}};
    for (const Case& c : refused) {
        // Cleared on each pass, so a message from the previous case cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(WriteListing(c.path.string(), listing, error)) << c.path;
        EXPECT_FALSE(error.empty()) << c.path;
    }
    // Refusing a path must not create its missing parent on the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(WalkerWindowTest, SaveAsksForTheNameAndTellsAFailure)
{
    const WORD heap = MakeHeap(2048);
    ASSERT_TRUE(OpenLocalWalk(heap));
    Settle();
    const std::filesystem::path file = dir / "walk.txt";
    // The name and the Enter that accepts it are queued before the command, because SendMessage
    // returns only once the dialog is done.
    Type(file.string());
    emu::InjectKeyStroke(VK_RETURN);
    SendMessage(LocalWindow(), WM_COMMAND, detail::kSave, 0);
    Settle();
    EXPECT_EQ(Read(file), LocalListingText(WalkSegment(heap)));

    // A path that cannot be written: a message box says so, Enter closes it, nothing is made.
    const std::filesystem::path bad = dir / "missing" / "walk.txt";
    Type(bad.string());
    // The first Enter accepts the name, the second closes the message box about the failure.
    emu::InjectKeyStroke(VK_RETURN);
    emu::InjectKeyStroke(VK_RETURN);
    SendMessage(LocalWindow(), WM_COMMAND, detail::kSave, 0);
    Settle();
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_NE(LocalWindow(), 0);

    // Cancel writes nothing.
    Type((dir / "cancelled.txt").string());
    // Escape follows a complete, writable name, so only the cancelling can explain why no file
    // appears.
    emu::InjectKeyStroke(VK_ESCAPE);
    SendMessage(LocalWindow(), WM_COMMAND, detail::kSave, 0);
    Settle();
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.txt"));
}

TEST_F(WalkerWindowTest, TheDesktopKeyOpensTheWalkerAndNoProgramSeesIt)
{
    InstallDesktopKey();
    // F5 is the control: its arrival proves that the program does receive keys, so the desktop
    // key's absence from the list means it was held back.
    emu::InjectKeyStroke(VK_F5);
    emu::InjectKeyStroke(kDesktopKey);
    Settle();
    ASSERT_NE(GlobalWindow(), 0);
    EXPECT_EQ(GetActiveWindow(), GlobalWindow());
    EXPECT_EQ(KeysSeen(), std::vector<UINT>{VK_F5});

    // Pressed again while the program is in front, it brings the walker forward.
    SetActiveWindow(program);
    Settle();
    emu::InjectKeyStroke(kDesktopKey);
    Settle();
    EXPECT_EQ(GetActiveWindow(), GlobalWindow());
    EXPECT_EQ(KeysSeen(), std::vector<UINT>{VK_F5});
}

TEST_F(WalkerWindowTest, OpeningWhenIdleLeavesTheProgramActive)
{
    OpenWhenIdle();
    // OpenWhenIdle only arranges the opening; the window appears once the message loop has run out
    // of work.
    EXPECT_EQ(GlobalWindow(), 0);
    Settle();
    ASSERT_NE(GlobalWindow(), 0);
    // Unlike Open, which activates the walker, this way leaves the activation with the program
    // while the walker is visible.
    EXPECT_EQ(GetActiveWindow(), program);
    EXPECT_TRUE(IsWindowVisible(GlobalWindow()));
}

TEST_F(WalkerWindowTest, ClosedWalkerDumpsAsClosed)
{
    // Asked before anything was opened, and again after Exit: both states must give the same text.
    EXPECT_EQ(DumpText(), "Heap Walker: closed\n");
    ASSERT_TRUE(Open());
    Settle();
    SendMessage(GlobalWindow(), WM_COMMAND, detail::kExit, 0);
    Settle();
    EXPECT_EQ(GlobalWindow(), 0);
    EXPECT_EQ(DumpText(), "Heap Walker: closed\n");
}

}  // namespace
