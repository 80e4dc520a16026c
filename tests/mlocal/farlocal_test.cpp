// The far local heap: set-up, full marks, the directory's growth and every failure path.
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "tests/mlocal/machine.h"

namespace {

using FarLocal = FreshMachine;

// A request that no data heap can ever satisfy: every entry is tried and refuses, so one call
// walks the whole directory and grows it.
constexpr WORD kNeverFits = 0xFFF0;

bool AllZero(FARPTR lp, WORD bytes)
{
    std::vector<BYTE> data(bytes);
    FarRead(data.data(), lp, bytes);
    for (BYTE b : data) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(FarLocal, FirstAllocationSetsUpAndServesFromTheFirstDataHeap)
{
    ASSERT_EQ(Vars()->FLHEAP, 0);
    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(lp, 0u);
    EXPECT_EQ(GetCurrentDS(), instance);

    FarPtr<FARLOCALVARS> v = Vars();
    ASSERT_NE(v->FLHEAP, 0);
    EXPECT_EQ(v->FLSIZE, 8192);
    EXPECT_EQ(v->FLSEL, v->FLHEAP);
    EXPECT_EQ(v->FLEND, v->FLOFFSET + 6143);
    EXPECT_EQ(DirectoryEntries(), 2048u);
    EXPECT_EQ(GlobalSize(v->FLHEAP), 8192u);
    // The directory is locked, moveable, all zero but for the first entry.
    EXPECT_EQ(MULTLOCALFLAGS(v->FLHEAP, v->FLHANDLE) & LMEM_LOCKCOUNT, 1);
    EXPECT_EQ(MULTLOCALLOCK(v->FLHEAP, v->FLHANDLE), MAKELP(v->FLSEL, v->FLOFFSET));
    MULTLOCALUNLOCK(v->FLHEAP, v->FLHANDLE);
    EXPECT_TRUE(AllZero(MAKELP(v->FLSEL, v->FLOFFSET + 3), 6141));

    WORD hFirst = Entry(0)->HANDLE;
    EXPECT_EQ(SELECTOROF(lp), hFirst);
    EXPECT_EQ(Entry(0)->FULL, 0);
    EXPECT_EQ(GlobalSize(hFirst), 8192u);
    EXPECT_GE(MULTLOCALSIZE(hFirst, OFFSETOF(lp)), 20);
    EXPECT_TRUE(AllZero(lp, 20));

    // Set up once: a second set-up call reports it and changes nothing.
    FARLOCALVARS before = *v;
    EXPECT_EQ(FARLOCALINIT(), 1);
    FARLOCALVARS after = *v;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(SELECTOROF(FARLOCALALLOC(LMEM_ZEROINIT, 20)), hFirst);
}

// A refusal marks the entry with the request's high byte (at least 1) and the request goes on
// to the next entry, which gets a data heap of its own.
TEST_F(FarLocal, RefusalMarksTheEntryAndMovesOn)
{
    struct Case {
        WORD size;
        BYTE mark;
    };
    for (Case c : {Case{4660, 18}, Case{100, 1}, Case{255, 1}, Case{256, 1}, Case{1536, 6}}) {
        Start({});
        ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 8), 0u);
        emu::FailNthCall("LocalAlloc", 1);
        FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, c.size);
        ASSERT_NE(lp, 0u) << c.size;
        EXPECT_EQ(Entry(0)->FULL, c.mark) << c.size;
        EXPECT_NE(Entry(1)->HANDLE, 0) << c.size;
        EXPECT_EQ(SELECTOROF(lp), Entry(1)->HANDLE) << c.size;
        EXPECT_EQ(Entry(1)->FULL, 0) << c.size;
        EXPECT_EQ(Entry(2)->HANDLE, 0) << c.size;
        EXPECT_TRUE(AllZero(lp, c.size));
    }
}

TEST_F(FarLocal, SmallRequestsPassOverAMarkedHeapLargerOnesTryIt)
{
    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 8), 0u);
    WORD hFirst = Entry(0)->HANDLE;
    emu::FailNthCall("LocalAlloc", 1);
    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 100), 0u);
    ASSERT_EQ(Entry(0)->FULL, 1);
    WORD hSecond = Entry(1)->HANDLE;

    EXPECT_EQ(SELECTOROF(FARLOCALALLOC(LMEM_ZEROINIT, 100)), hSecond);
    EXPECT_EQ(SELECTOROF(FARLOCALALLOC(LMEM_ZEROINIT, 256)), hFirst);

    // Once a small request is refused in the pass, the heaps marked 1 further on are tried.
    Entry(0)->FULL = 0;
    Entry(1)->FULL = 1;
    emu::FailNthCall("LocalAlloc", 1);
    EXPECT_EQ(SELECTOROF(FARLOCALALLOC(LMEM_ZEROINIT, 100)), hSecond);
    EXPECT_EQ(Entry(0)->FULL, 1);
    EXPECT_EQ(Entry(2)->HANDLE, 0);
    // Both refuse: the pass goes on forward and makes the next heap.
    Entry(0)->FULL = 0;
    emu::FailNthCall("LocalAlloc", 1);
    emu::FailNthCall("LocalAlloc", 2);
    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 100);
    EXPECT_EQ(Entry(0)->FULL, 1);
    EXPECT_EQ(Entry(1)->FULL, 1);
    EXPECT_NE(Entry(2)->HANDLE, 0);
    EXPECT_EQ(SELECTOROF(lp), Entry(2)->HANDLE);
}

TEST_F(FarLocal, FillingTheFirstHeapWithSmallBlocksMovesToTheSecond)
{
    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 200);
    ASSERT_NE(lp, 0u);
    WORD hFirst = SELECTOROF(lp);
    int n = 1;
    while (SELECTOROF(lp) == hFirst) {
        lp = FARLOCALALLOC(LMEM_ZEROINIT, 200);
        ASSERT_NE(lp, 0u);
        ASSERT_LT(++n, 1000);
    }
    EXPECT_EQ(Entry(0)->FULL, 1);
    EXPECT_EQ(SELECTOROF(lp), Entry(1)->HANDLE);
    EXPECT_TRUE(emu::CheckLocalHeap(hFirst).ok);
    EXPECT_TRUE(emu::CheckLocalHeap(Entry(1)->HANDLE).ok);
}

TEST_F(FarLocal, FreeRaisesTheMarkByTheBlocksHighByte)
{
    struct Case {
        BYTE markBefore;
        WORD size;
        BYTE markAfter;
    };
    for (Case c : {Case{1, 100, 1}, Case{5, 1536, 11}, Case{250, 1536, 0}, Case{249, 1536, 255}, Case{0, 1536, 0}}) {
        Start({});
        FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, c.size);
        ASSERT_NE(lp, 0u);
        ASSERT_EQ(SELECTOROF(lp), Entry(0)->HANDLE);
        ASSERT_EQ(HIBYTE(MULTLOCALSIZE(SELECTOROF(lp), OFFSETOF(lp))), HIBYTE(c.size));
        Entry(0)->FULL = c.markBefore;
        EXPECT_EQ(FARLOCALFREE(lp), 0) << c.size;
        EXPECT_EQ(GetCurrentDS(), instance);
        EXPECT_EQ(Entry(0)->FULL, c.markAfter) << int(c.markBefore) << " + " << c.size;
        EXPECT_EQ(MULTLOCALSIZE(SELECTOROF(lp), OFFSETOF(lp)), 0);
    }
}

TEST_F(FarLocal, FreeRefusesWhatNoDataHeapOwns)
{
    // Before set-up nothing is owned, and nothing is set up by asking.
    EXPECT_NE(FARLOCALFREE(MAKELP(0x1234, 0x10)), 0);
    EXPECT_NE(FARLOCALFREE(0), 0);
    EXPECT_EQ(Vars()->FLHEAP, 0);

    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 40);
    ASSERT_NE(lp, 0u);
    Entry(0)->FULL = 3;
    WORD hDirectory = Vars()->FLHEAP;
    // A high half that names no data heap comes back; the directory heap is not a data heap.
    EXPECT_EQ(FARLOCALFREE(MAKELP(hDirectory, OFFSETOF(lp))), hDirectory);
    EXPECT_EQ(FARLOCALFREE(MAKELP(instance, OFFSETOF(lp))), instance);
    // Null is never taken for an entry without a data heap, nor offset 0 for a block.
    EXPECT_NE(FARLOCALFREE(0), 0);
    EXPECT_NE(FARLOCALFREE(MAKELP(SELECTOROF(lp), 0)), 0);
    EXPECT_EQ(Entry(0)->FULL, 3);
    EXPECT_GE(MULTLOCALSIZE(SELECTOROF(lp), OFFSETOF(lp)), 40);

    // A block that LocalFree refuses (a locked moveable one) stays, and so does the mark.
    FARPTR lpMoveable = FARLOCALALLOC(LMEM_MOVEABLE | LMEM_ZEROINIT, 1000);
    ASSERT_NE(lpMoveable, 0u);
    ASSERT_NE(MULTLOCALLOCK(SELECTOROF(lpMoveable), OFFSETOF(lpMoveable)), 0u);
    EXPECT_NE(FARLOCALFREE(lpMoveable), 0);
    EXPECT_EQ(Entry(0)->FULL, 3);
    MULTLOCALUNLOCK(SELECTOROF(lpMoveable), OFFSETOF(lpMoveable));
    EXPECT_EQ(FARLOCALFREE(lpMoveable), 0);
    EXPECT_EQ(Entry(0)->FULL, 6);
    EXPECT_EQ(FARLOCALFREE(lp), 0);
    EXPECT_EQ(GetCurrentDS(), instance);
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(FarLocal, CompactClearsMarksBelowTheLargestFreeBlock)
{
    FARLOCALCOMPACT();  // not set up: nothing happens
    EXPECT_EQ(Vars()->FLHEAP, 0);

    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 8), 0u);
    emu::FailNthCall("LocalAlloc", 1);
    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 8), 0u);
    WORD hFirst = Entry(0)->HANDLE;
    WORD hSecond = Entry(1)->HANDLE;
    // Leave the second heap with a largest free block whose high byte is 2.
    FARPTR lpFill = FARLOCALALLOC(LMEM_ZEROINIT, 1);
    ASSERT_EQ(SELECTOROF(lpFill), hSecond);
    WORD wFree = MULTLOCALCOMPACT(hSecond, 0xFFFF);
    ASSERT_NE(MULTLOCALALLOC(hSecond, LMEM_FIXED, static_cast<WORD>(wFree - 600)), 0);
    WORD wLargest = MULTLOCALCOMPACT(hSecond, 0xFFFF);
    ASSERT_EQ(HIBYTE(wLargest), 2) << wLargest;
    WORD wFirstLargest = MULTLOCALCOMPACT(hFirst, 0xFFFF);

    struct Case {
        BYTE first, second, firstAfter, secondAfter;
    };
    BYTE bFirstHigh = HIBYTE(wFirstLargest);
    for (Case c : {Case{1, 1, 0, 0}, Case{bFirstHigh, 2, bFirstHigh, 2}, Case{BYTE(bFirstHigh - 1), 3, 0, 3},
                   Case{0, 0, 0, 0}}) {
        Entry(0)->FULL = c.first;
        Entry(1)->FULL = c.second;
        FARLOCALCOMPACT();
        EXPECT_EQ(Entry(0)->FULL, c.firstAfter) << int(c.first);
        EXPECT_EQ(Entry(1)->FULL, c.secondAfter) << int(c.second);
        EXPECT_EQ(Entry(0)->HANDLE, hFirst);
        EXPECT_EQ(Entry(1)->HANDLE, hSecond);
        EXPECT_EQ(Entry(2)->HANDLE, 0);
        EXPECT_EQ(GetCurrentDS(), instance);
    }
}

// Set-up failing at each step leaves the far heap not set up and nothing allocated; the next
// call tries again.
TEST_F(FarLocal, FailedSetUpLeavesNothingAndIsTriedAgain)
{
    for (const char* service : {"GlobalAlloc", "GlobalLock", "LocalInit", "LocalAlloc"}) {
        Start({});
        std::set<WORD> before = LiveSegments();
        emu::FailNthCall(service, 1);
        EXPECT_EQ(FARLOCALALLOC(LMEM_ZEROINIT, 20), 0u) << service;
        EXPECT_EQ(Vars()->FLHEAP, 0) << service;
        EXPECT_EQ(LiveSegments(), before) << service;
        EXPECT_EQ(GetCurrentDS(), instance);
        EXPECT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 20), 0u) << service;
        EXPECT_NE(Vars()->FLHEAP, 0) << service;
    }
}

TEST_F(FarLocal, SetUpWithoutTheFirstDataHeapCountsAsSetUp)
{
    emu::FailNthCall("GlobalAlloc", 2);  // the directory heap is had, the first data heap not
    EXPECT_EQ(FARLOCALINIT(), 0);
    ASSERT_NE(Vars()->FLHEAP, 0);
    EXPECT_EQ(Entry(0)->HANDLE, 0);
    EXPECT_EQ(FARLOCALINIT(), 1);

    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(lp, 0u);
    EXPECT_EQ(SELECTOROF(lp), Entry(0)->HANDLE);
    EXPECT_EQ(Entry(1)->HANDLE, 0);
}

TEST_F(FarLocal, DataHeapThatCannotBeMadeEndsTheCallWithoutGrowth)
{
    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 20), 0u);
    emu::FailNthCall("LocalAlloc", 1);
    emu::FailNthCall("GlobalAlloc", 1);
    EXPECT_EQ(FARLOCALALLOC(LMEM_ZEROINIT, 20), 0u);
    EXPECT_EQ(Entry(0)->FULL, 1);
    EXPECT_EQ(Entry(1)->HANDLE, 0);
    EXPECT_EQ(Vars()->FLSIZE, 8192);
    EXPECT_EQ(DirectoryEntries(), 2048u);

    // The next small request passes over the marked heap and makes the second one.
    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(lp, 0u);
    EXPECT_EQ(SELECTOROF(lp), Entry(1)->HANDLE);
}

class FarLocalGrowth : public FreshMachine {
protected:
    // Room for several thousand data heaps.
    void SetUp() override
    {
        emu::SystemOptions options;
        options.globalHeapLimit = 96u * 1024 * 1024;
        Start({.system = options});
    }
};

// Two growths in one call: 2048 entries, then 4778 (14336 bytes), then 6826 (20480 bytes); the
// call ends when the data heap for entry 4778 cannot be made.
TEST_F(FarLocalGrowth, DirectoryGrowsBy6144BytesAndSearchesAgain)
{
    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 20), 0u);
    WORD hDirectory = Vars()->FLHEAP;
    emu::FailNthCall("GlobalAlloc", 2047 + 2730 + 1);
    EXPECT_EQ(FARLOCALALLOC(LMEM_ZEROINIT, kNeverFits), 0u);
    EXPECT_EQ(GetCurrentDS(), instance);

    FarPtr<FARLOCALVARS> v = Vars();
    EXPECT_EQ(v->FLHEAP, hDirectory);
    EXPECT_EQ(v->FLSEL, hDirectory);
    EXPECT_EQ(v->FLSIZE, 20480);
    EXPECT_EQ(v->FLEND, v->FLOFFSET + 20480 - 1);
    EXPECT_EQ(DirectoryEntries(), 6826u);
    EXPECT_GE(MULTLOCALSIZE(v->FLHEAP, v->FLHANDLE), 20480);
    EXPECT_EQ(MULTLOCALFLAGS(v->FLHEAP, v->FLHANDLE) & LMEM_LOCKCOUNT, 1);
    EXPECT_TRUE(emu::CheckLocalHeap(hDirectory).ok);

    std::set<WORD> handles;
    for (DWORD i = 0; i < 4778; ++i) {
        ASSERT_NE(Entry(i)->HANDLE, 0) << i;
        ASSERT_EQ(Entry(i)->FULL, HIBYTE(kNeverFits)) << i;
        handles.insert(Entry(i)->HANDLE);
    }
    EXPECT_EQ(handles.size(), 4778u);
    EXPECT_TRUE(AllZero(MAKELP(v->FLSEL, v->FLOFFSET + 4778 * 3), 20480 - 4778 * 3));

    // Every heap made so far is marked 255, so the next request is passed over all of them
    // and the first entry without a data heap gets one; the directory does not grow.
    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 0x1000);
    ASSERT_NE(lp, 0u);
    EXPECT_EQ(SELECTOROF(lp), Entry(4778)->HANDLE);
    EXPECT_EQ(v->FLSIZE, 20480);
    EXPECT_EQ(Entry(4779)->HANDLE, 0);
}

TEST_F(FarLocalGrowth, FailedGrowthKeepsTheRaisedSizeAndTheOldDirectory)
{
    FARPTR lpKept = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(lpKept, 0u);
    FARLOCALVARS before = *Vars();

    emu::FailNthCall("LocalReAlloc", 1);
    EXPECT_EQ(FARLOCALALLOC(LMEM_ZEROINIT, kNeverFits), 0u);
    FarPtr<FARLOCALVARS> v = Vars();
    EXPECT_EQ(v->FLSIZE, 8192 + 6144);
    EXPECT_EQ(v->FLOFFSET, before.FLOFFSET);
    EXPECT_EQ(v->FLSEL, before.FLSEL);
    EXPECT_EQ(v->FLEND, before.FLEND);
    EXPECT_EQ(MULTLOCALSIZE(v->FLHEAP, v->FLHANDLE), 6144);
    EXPECT_EQ(MULTLOCALFLAGS(v->FLHEAP, v->FLHANDLE) & LMEM_LOCKCOUNT, 0);
    for (DWORD i = 0; i < 2048; ++i) {
        ASSERT_NE(Entry(i)->HANDLE, 0) << i;
    }
    WORD hFirst = Entry(0)->HANDLE;

    // The old directory goes on serving: the first heap's block is found and freed through it.
    EXPECT_EQ(FARLOCALFREE(lpKept), 0);

    // Every entry is marked 255 now, so even a small request grows the directory: from the
    // raised size, to 20480 bytes, locked again, the old entries intact.
    FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(lp, 0u);
    EXPECT_EQ(v->FLSIZE, 8192 + 2 * 6144);
    EXPECT_EQ(DirectoryEntries(), 6826u);
    EXPECT_EQ(MULTLOCALFLAGS(v->FLHEAP, v->FLHANDLE) & LMEM_LOCKCOUNT, 1);
    EXPECT_EQ(Entry(0)->HANDLE, hFirst);
    EXPECT_EQ(Entry(2047)->FULL, 255);
    EXPECT_EQ(SELECTOROF(lp), Entry(2048)->HANDLE);
    EXPECT_EQ(Entry(2049)->HANDLE, 0);
    EXPECT_TRUE(emu::CheckLocalHeap(v->FLHEAP).ok);
}

TEST_F(FarLocalGrowth, DirectoryNeverPasses65535Bytes)
{
    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 20), 0u);
    // As it stands after nine growths; the directory block itself keeps its size here.
    FarPtr<FARLOCALVARS> v = Vars();
    v->FLSIZE = 8192 + 9 * 6144;
    FARLOCALVARS before = *v;
    EXPECT_EQ(FARLOCALALLOC(LMEM_ZEROINIT, kNeverFits), 0u);
    FARLOCALVARS after = *v;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(MULTLOCALFLAGS(v->FLHEAP, v->FLHANDLE) & LMEM_LOCKCOUNT, 1);
    EXPECT_EQ(MULTLOCALSIZE(v->FLHEAP, v->FLHANDLE), 6144);
    EXPECT_NE(Entry(2047)->HANDLE, 0);
}

TEST_F(FarLocal, EachInstanceHasItsOwnFarHeap)
{
    HINSTANCE first = instance;
    FARPTR lpFirst = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(lpFirst, 0u);
    WORD hFirstDirectory = Vars()->FLHEAP;

    HINSTANCE second = emu::CreateInstance(emu::ModuleDefinition{});
    ASSERT_NE(second, 0);
    emu::MakeCurrentTask(second);
    EXPECT_EQ(Vars()->FLHEAP, 0);
    FARPTR lpSecond = FARLOCALALLOC(LMEM_ZEROINIT, 20);
    ASSERT_NE(lpSecond, 0u);
    EXPECT_NE(Vars()->FLHEAP, hFirstDirectory);
    EXPECT_NE(SELECTOROF(lpSecond), SELECTOROF(lpFirst));
    // Not this instance's block.
    EXPECT_EQ(FARLOCALFREE(lpFirst), SELECTOROF(lpFirst));

    emu::MakeCurrentTask(first);
    EXPECT_EQ(Vars()->FLHEAP, hFirstDirectory);
    EXPECT_EQ(FARLOCALFREE(lpSecond), SELECTOROF(lpSecond));
    EXPECT_EQ(FARLOCALFREE(lpFirst), 0);
}

// Long runs of marked entries: a search passes over them to the first entry the request may
// try, whether the run ends within the entries read one by one, at a block's edge or beyond,
// for small requests (which pass over any mark) and larger ones (which pass over higher marks).
// Entries past the first have bogus heap handles, some with a zero byte, that nothing but the
// search ever reads.
TEST_F(FarLocal, SearchesPassOverLongRunsOfMarkedEntries)
{
    for (DWORD run : {3u, 4u, 5u, 259u, 260u, 261u, 700u, 2047u}) {
        Start({});
        ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 8), 0u);
        for (DWORD i = 0; i < run; ++i) {
            if (i > 0) {
                Entry(i)->HANDLE = static_cast<WORD>(0x8000 + i);
            }
            // A mark of 3 keeps out requests below 768 bytes, not those of 768 and more.
            Entry(i)->FULL = 3;
        }
        FARPTR lpLarger = FARLOCALALLOC(LMEM_ZEROINIT, 600);
        ASSERT_NE(lpLarger, 0u) << run;
        EXPECT_EQ(SELECTOROF(lpLarger), Entry(run)->HANDLE) << run;
        FARPTR lpSmall = FARLOCALALLOC(LMEM_ZEROINIT, 100);
        EXPECT_EQ(SELECTOROF(lpSmall), Entry(run)->HANDLE) << run;
        EXPECT_EQ(Entry(run)->FULL, 0) << run;
        // No entry of the run was tried: each keeps its mark.
        for (DWORD i = 0; i < run; ++i) {
            ASSERT_EQ(Entry(i)->FULL, 3) << run << " " << i;
        }
        // The blocks' heap is found behind the bogus handles; a heap no entry names is not.
        EXPECT_EQ(FARLOCALFREE(lpSmall), 0) << run;
        EXPECT_EQ(FARLOCALFREE(lpLarger), 0) << run;
        EXPECT_EQ(FARLOCALFREE(MAKELP(0x7FF7, 4)), 0x7FF7) << run;
        EXPECT_EQ(SELECTOROF(FARLOCALALLOC(LMEM_ZEROINIT, 768)), Entry(0)->HANDLE) << run;
        EXPECT_TRUE(emu::Faults().empty()) << run;
    }
}

// A directory that its variables say runs past its segment's end (they were overwritten) is
// searched up to the segment's end, and the first entry that lies past it faults at its own
// offset, however far the search has come.
TEST_F(FarLocal, SearchFaultsAtTheFirstEntryPastTheSegment)
{
    ASSERT_NE(FARLOCALALLOC(LMEM_ZEROINIT, 8), 0u);
    FarPtr<FARLOCALVARS> v = Vars();
    WORD wSel = v->FLSEL;
    DWORD dwSegment = GlobalSize(wSel);
    DWORD dwInside = (dwSegment - v->FLOFFSET) / 3;
    for (DWORD i = 0; i < dwInside; ++i) {
        Entry(i)->FULL = 0xFF;
    }
    v->FLEND = 0xFFFF;
    EXPECT_THROW(FARLOCALALLOC(LMEM_ZEROINIT, 100), emu::GeneralProtectionFault);
    ASSERT_FALSE(emu::Faults().empty());
    EXPECT_EQ(emu::Faults().back().selector, wSel);
    EXPECT_EQ(emu::Faults().back().offset, v->FLOFFSET + dwInside * 3);
    EXPECT_GT(v->FLOFFSET + dwInside * 3 + 3, dwSegment);
}

// Random allocations and frees against a model of the live blocks: every block keeps its own
// bytes, is freed exactly once, and every heap stays sound.
TEST_F(FarLocal, RandomAllocFreeKeepsEveryBlock)
{
    std::mt19937 random(20261222);
    struct Block {
        WORD size;
        BYTE fill;
    };
    std::map<FARPTR, Block> live;
    auto check = [&](FARPTR lp, const Block& b) {
        std::vector<BYTE> data(b.size);
        FarRead(data.data(), lp, b.size);
        for (BYTE x : data) {
            if (x != b.fill) {
                return false;
            }
        }
        return true;
    };
    for (int step = 0; step < 3000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            static const WORD sizes[] = {1, 4, 20, 100, 255, 256, 700, 1536, 3000};
            WORD size = sizes[random() % std::size(sizes)];
            FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, size);
            ASSERT_NE(lp, 0u) << step;
            ASSERT_EQ(live.count(lp), 0u) << step;
            ASSERT_TRUE(AllZero(lp, size)) << step;
            BYTE fill = static_cast<BYTE>(random() | 1);
            std::vector<BYTE> data(size, fill);
            FarWrite(lp, data.data(), size);
            live[lp] = {size, fill};
        } else {
            auto it = std::next(live.begin(), static_cast<long>(random() % live.size()));
            ASSERT_TRUE(check(it->first, it->second)) << step;
            ASSERT_EQ(FARLOCALFREE(it->first), 0) << step;
            live.erase(it);
        }
        if (step % 500 == 499) {
            FARLOCALCOMPACT();
        }
        ASSERT_EQ(GetCurrentDS(), instance);
    }
    for (auto& [lp, b] : live) {
        ASSERT_TRUE(check(lp, b));
    }
    for (DWORD i = 0; i < DirectoryEntries() && Entry(i)->HANDLE != 0; ++i) {
        EXPECT_TRUE(emu::CheckLocalHeap(Entry(i)->HANDLE).ok) << i;
    }
    EXPECT_TRUE(emu::CheckLocalHeap(Vars()->FLHEAP).ok);
}

}  // namespace
