// The walker's listings: the global list with each segment's purpose, owner and flags and its
// three orders; the local walk of a heap after known operations, its summary and its verdict;
// a compaction seen as moved offsets.
#include <map>
#include <tuple>

#include "mlocal/mlocal.h"
#include "tests/heapwalk/walker_fixture.h"

using namespace emu::heapwalk;

namespace {

// The result points into the caller's vector, which must outlive it; it is null when no row has
// the selector.
const GlobalRow* RowOf(const std::vector<GlobalRow>& rows, WORD selector)
{
    for (const GlobalRow& row : rows) {
        if (row.selector == selector) {
            return &row;
        }
    }
    return nullptr;
}

// Makes one segment of each kind first and then reads the list once, so that role, heap mark and
// owner can be checked against known selectors.
TEST_F(WalkerTest, GlobalListNamesWhatEachSegmentIsFor)
{
    const WORD privateHeap = MakeHeap(2048);
    // The first far allocation brings two segments into being: one for the data, whose selector is
    // in the returned pointer, and the directory, found through the far heap's variables below.
    const FARPTR farBlock = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(SELECTOROF(farBlock), 0);
    const WORD directoryHeap = FarPtr<FARLOCALVARS>(FARLOCALVARIABLES())->FLHEAP;
    ASSERT_NE(directoryHeap, 0);
    const HGLOBAL plain = GlobalAlloc(GMEM_FIXED, 64);
    ASSERT_NE(plain, 0);

    struct Case {
        WORD selector;
        SegmentRole role;
        bool localHeap;
    };
    const Case cases[] = {
        {instance, SegmentRole::InstanceData, true},
        {privateHeap, SegmentRole::PrivateHeap, true},
        {directoryHeap, SegmentRole::FarHeapDirectory, true},
        {SELECTOROF(farBlock), SegmentRole::FarHeapData, true},
        {plain, SegmentRole::GlobalBlock, false},
    };
    // The rows are kept in a variable because the pointers from RowOf lead into them.
    const std::vector<GlobalRow> rows = GlobalRows(SortOrder::Address);
    for (const Case& c : cases) {
        const GlobalRow* row = RowOf(rows, c.selector);
        ASSERT_NE(row, nullptr) << std::hex << c.selector;
        EXPECT_EQ(row->role, c.role) << RoleText(row->role);
        EXPECT_EQ(row->holdsLocalHeap, c.localHeap);
        EXPECT_EQ(row->owner, "WALKTEST");
        const std::string line = FormatGlobalRow(*row);
        EXPECT_NE(line.find(RoleText(c.role)), std::string::npos) << line;
        // The spaces belong to the search, so letters within a longer word do not count as the
        // heap mark.
        EXPECT_EQ(line.find(" LH ") != std::string::npos, c.localHeap) << line;
    }
    // The task's own record and every segment of the system appear too, with their owners.
    bool sawTaskDatabase = false;
    // The loop does not stop at the task database, because the owners of the system's segments in
    // the remaining rows are checked as well.
    for (const GlobalRow& row : rows) {
        sawTaskDatabase = sawTaskDatabase || (row.role == SegmentRole::TaskDatabase && row.owner == "WALKTEST");
        if (row.role == SegmentRole::MonoDisplay || row.role == SegmentRole::Thunks) {
            EXPECT_FALSE(row.owner.empty());
        }
    }
    EXPECT_TRUE(sawTaskDatabase);
    // The same count as the system's own table means that no segment is missing or listed twice.
    EXPECT_EQ(rows.size(), emu::GlobalSegments().size());
}

TEST_F(WalkerTest, GlobalFlagsColumn)
{
    const HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 64);
    const HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 64);
    const HGLOBAL discardable = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
    const HGLOBAL discarded = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
    // Discarding gives up the memory but keeps the handle, so the segment still has a row, with a
    // flag text of its own.
    ASSERT_NE(GlobalDiscard(discarded), 0);
    // One lock on the discardable block gives the lock column a value other than zero to show.
    ASSERT_NE(GlobalLock(discardable), 0u);
    struct Case {
        HGLOBAL handle;
        const char* flags;
        BYTE locks;
    };
    const Case cases[] = {{fixed, "FIXED", 0}, {moveable, "", 0}, {discardable, "DISC", 1}, {discarded, "DISC'D", 0}};
    const std::vector<GlobalRow> rows = GlobalRows(SortOrder::Address);
    for (const Case& c : cases) {
        // The cases hold handles and the rows are found by selector; the high word of GlobalHandle
        // leads from one to the other.
        const WORD selector = HIWORD(GlobalHandle(c.handle));
        const GlobalRow* row = RowOf(rows, selector);
        ASSERT_NE(row, nullptr) << c.flags;
        EXPECT_EQ(GlobalFlagsText(*row), c.flags);
        EXPECT_EQ(row->lockCount, c.locks) << c.flags;
        // The count shown must also agree with the lock bits that GlobalFlags reports for the same
        // handle.
        EXPECT_EQ(row->lockCount, GlobalFlags(c.handle) & GMEM_LOCKCOUNT);
    }
}

TEST_F(WalkerTest, GlobalListSortsByAddressSizeAndFlags)
{
    MakeHeap(4096);
    MakeHeap(1024);
    GlobalAlloc(GMEM_FIXED, 8000);
    GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 300);
    // The order expected of the flags sort: fixed first, then discardable, then the rest. Fixed is
    // tested first, so it decides whatever the other flag says.
    auto rank = [](const GlobalRow& r) { return r.fixed ? 0 : r.discardable ? 1 : 2; };
    struct Case {
        SortOrder order;
        std::function<bool(const GlobalRow&, const GlobalRow&)> inOrder;  // for neighbours a, b
    };
    const Case cases[] = {
        {SortOrder::Address, [](const GlobalRow& a, const GlobalRow& b) { return a.selector < b.selector; }},
        {SortOrder::Size,
         [](const GlobalRow& a, const GlobalRow& b) {
             // Largest first, and equal sizes by rising selector. Without the second part two
             // segments of one size could stand either way round.
             return a.size > b.size || (a.size == b.size && a.selector < b.selector);
         }},
        {SortOrder::Flags,
         [&](const GlobalRow& a, const GlobalRow& b) {
             // Tuples compare the rank first and the selector only when the ranks are equal.
             return std::tuple(rank(a), a.selector) < std::tuple(rank(b), b.selector);
         }},
    };
    const size_t count = GlobalRows(SortOrder::Address).size();
    for (const Case& c : cases) {
        const std::vector<GlobalRow> rows = GlobalRows(c.order);
        ASSERT_EQ(rows.size(), count);
        // Comparing neighbours is enough, since an order that holds for each pair of neighbours
        // holds for the whole list. Counting from 1 also leaves an empty list alone.
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_TRUE(c.inOrder(rows[i - 1], rows[i])) << SortOrderText(c.order) << " at " << i;
        }
    }
}

// Sets up one block of each kind, checks its row against what the local heap calls themselves
// report, and then checks that the rows cover the heap and add up to the summary.
TEST_F(WalkerTest, LocalWalkAfterKnownOperations)
{
    const WORD heap = MakeHeap(4096);
    const HLOCAL fixed = In(heap, [] { return LocalAlloc(LMEM_FIXED, 100); });
    const HLOCAL moveable = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 200); });
    const HLOCAL discardable = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 50); });
    // A moveable block of size 0 gets a handle but no memory, which the walk lists as discarded at
    // offset 0.
    const HLOCAL empty = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 0); });
    ASSERT_TRUE(fixed && moveable && discardable && empty);
    In(heap, [&] { return LocalLock(moveable); });
    // The second lock brings the count to 2, and its result is the offset the row has to show.
    const WORD moveableAt = In(heap, [&] { return LocalLock(moveable); });

    const LocalWalkView view = WalkSegment(heap);
    ASSERT_TRUE(view.valid);
    EXPECT_EQ(VerdictLine(view), "Heap OK");
    ASSERT_FALSE(view.rows.empty());
    EXPECT_EQ(LocalFlagsText(view.rows.front()), "Heap info");

    struct Case {
        HLOCAL handle;
        const char* flags;
        WORD offset;
        BYTE locks;
    };
    // A fixed block's handle is its offset, so it serves as both. Building the table locks the
    // discardable block, which gives its offset and accounts for its count of 1.
    const Case cases[] = {
        {fixed, "Fixed", fixed, 0},
        {moveable, "Moveable", moveableAt, 2},
        {discardable, "Moveable Discardable", In(heap, [&] { return LocalLock(discardable); }), 1},
        {empty, "Moveable Discarded", 0, 0},
    };
    for (const Case& c : cases) {
        // Walked anew because the view taken above is from before the table locked the discardable
        // block.
        const LocalWalkView now = WalkSegment(heap);
        const LocalRow* row = RowOfHandle(now, c.handle);
        ASSERT_NE(row, nullptr) << c.flags;
        EXPECT_EQ(LocalFlagsText(*row), c.flags);
        EXPECT_EQ(row->offset, c.offset) << c.flags;
        EXPECT_EQ(row->size, In(heap, [&] { return LocalSize(c.handle); })) << c.flags;
        EXPECT_EQ(row->lockCount, c.locks) << c.flags;
        const std::string line = FormatLocalRow(*row);
        EXPECT_NE(line.find(c.flags), std::string::npos) << line;
    }

    // The blocks tile the heap from its first byte to its end sentinel, and the summary adds up.
    const LocalWalkView last = WalkSegment(heap);
    DWORD at = last.heapStart;
    int blocks = 0;
    for (const LocalRow& row : last.rows) {
        // Discarded rows have a handle but no place in the heap, so they are left out of the
        // chain.
        if (!row.discarded) {
            EXPECT_EQ(row.arena, at);
            at = row.end;
            ++blocks;
        }
    }
    // The last block ends 4 bytes before the heap does; those bytes are the end sentinel, which
    // has no row.
    EXPECT_EQ(at + 4, last.heapEnd);
    const LocalSummary& s = last.summary;
    EXPECT_EQ(s.fixed.objects, 1);
    // The plain and the discardable block make two; the discarded one is counted apart, on the
    // next line.
    EXPECT_EQ(s.moveable.objects, 2);
    EXPECT_EQ(s.discarded, 1);
    EXPECT_EQ(s.discardable, 1);
    EXPECT_EQ(s.locked, 2);
    EXPECT_GE(s.handleTables, 1);
    // The 1 stands for the heap info block, the first row, which is in none of the other counts.
    EXPECT_EQ(s.free.objects + s.moveable.objects + s.fixed.objects + s.handleTables + 1, blocks);
    EXPECT_EQ(s.free.bytes + s.moveable.bytes + s.fixed.bytes + s.bookkeeping.bytes, last.heapEnd - 4 - last.heapStart);
}

// Frees the lowest of three blocks below a locked one and compacts. The two others must slide
// down, the locked one must stay, and the free space must gather right beneath it.
TEST_F(WalkerTest, CompactionShowsMovedBlocksAndPinnedOnesInPlace)
{
    const WORD heap = MakeHeap(4096);
    std::vector<HLOCAL> blocks;
    for (WORD size : {300, 300, 300}) {
        blocks.push_back(In(heap, [&] { return LocalAlloc(LMEM_MOVEABLE, size); }));
    }
    const HLOCAL pinned = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 100); });
    // Lies above the locked block, so the walk is also checked on the far side of the block that
    // cannot move.
    const HLOCAL tail = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 100); });
    ASSERT_NE(In(heap, [&] { return LocalLock(pinned); }), 0);
    ASSERT_EQ(In(heap, [&] { return LocalFree(blocks[0]); }), 0);

    const LocalWalkView before = WalkSegment(heap);
    // Asking for more than the heap can give forces a full compaction.
    In(heap, [] { return LocalCompact(0xFFFF); });
    const LocalWalkView after = WalkSegment(heap);
    EXPECT_EQ(VerdictLine(after), "Heap OK");

    // Every unlocked block the walk shows is where LocalLock finds it; the locked one did not move.
    for (HLOCAL h : {blocks[1], blocks[2], pinned, tail}) {
        const LocalRow* row = RowOfHandle(after, h);
        ASSERT_NE(row, nullptr);
        const WORD at = In(heap, [&] { return LocalLock(h); });
        // Gives the lock back at once, so the query leaves each count as it was; the pinned block
        // keeps its first lock.
        In(heap, [&] { return LocalUnlock(h); });
        EXPECT_EQ(row->offset, at);
    }
    EXPECT_EQ(RowOfHandle(after, pinned)->offset, RowOfHandle(before, pinned)->offset);
    EXPECT_NE(RowOfHandle(after, blocks[1])->offset, RowOfHandle(before, blocks[1])->offset);
    EXPECT_NE(FormatLocalRow(*RowOfHandle(after, blocks[1])), FormatLocalRow(*RowOfHandle(before, blocks[1])));
    // The hole went up to the locked block, which is in the way of a full compaction: the free
    // block below it now ends where the locked block starts, above the blocks that moved.
    auto holeBelow = [&](const LocalWalkView& v) -> const LocalRow* {
        const WORD limit = RowOfHandle(v, pinned)->arena;
        const LocalRow* hole = nullptr;
        for (const LocalRow& r : v.rows) {
            // Rows come in address order and a later match replaces an earlier one, so the result
            // is the highest free block below the locked one.
            if (r.kind == emu::LocalBlockKind::Free && r.arena < limit) {
                hole = &r;
            }
        }
        return hole;
    };
    ASSERT_NE(holeBelow(before), nullptr);
    ASSERT_NE(holeBelow(after), nullptr);
    // Before the compaction two blocks still lie between the hole and the locked block, so the
    // hole ends well short of it.
    EXPECT_LT(holeBelow(before)->end, RowOfHandle(before, pinned)->arena);
    EXPECT_EQ(holeBelow(after)->end, RowOfHandle(after, pinned)->arena);
    EXPECT_GT(holeBelow(after)->arena, RowOfHandle(after, blocks[2])->arena);
}

TEST_F(WalkerTest, VerdictNamesTheProblemsOfABrokenHeap)
{
    const WORD heap = MakeHeap(2048);
    // A fixed block's handle is its offset, so the word at block - 2 lies in the arena header just
    // in front of the data.
    const HLOCAL block = In(heap, [] { return LocalAlloc(LMEM_FIXED, 64); });
    ASSERT_NE(block, 0);
    // Overwrite the block's arena header: its links no longer make a chain.
    FarWriteWord(MAKELP(heap, block - 2), 0x7FF1);
    const LocalWalkView view = WalkSegment(heap);
    EXPECT_FALSE(view.check.ok);
    const std::string verdict = VerdictLine(view);
    EXPECT_EQ(verdict.rfind("Heap check: ", 0), 0u) << verdict;
    // The verdict must carry the text of each problem found, not just the first.
    for (const std::string& problem : view.check.problems) {
        EXPECT_NE(verdict.find(problem), std::string::npos);
    }
    // The listing still says something sensible rather than a walk of garbage.
    const std::string text = LocalListingText(view);
    EXPECT_NE(text.find(verdict), std::string::npos);
}

TEST_F(WalkerTest, SegmentsWithoutAHeapOrGoneAreSaidSo)
{
    const HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 256);
    // The selector is noted while the block exists, because the second walk needs it after the
    // handle is gone.
    const WORD selector = SELECTOROF(GlobalLock(plain));
    const LocalWalkView noHeap = WalkSegment(selector);
    // Present says that the segment exists and valid that it holds a heap, so a plain global block
    // has the first without the second.
    EXPECT_TRUE(noHeap.present);
    EXPECT_FALSE(noHeap.valid);
    EXPECT_TRUE(noHeap.rows.empty());
    ASSERT_EQ(GlobalFree(plain), 0);
    // Walking a freed selector still gives a view, and its title tells the user that the segment
    // is gone.
    const LocalWalkView gone = WalkSegment(selector);
    EXPECT_FALSE(gone.present);
    EXPECT_NE(LocalTitleLine(gone).find("no longer exists"), std::string::npos);
}

}  // namespace
