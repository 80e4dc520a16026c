// The local heap's behaviour, operation by operation.
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

#include "tests/localheap/heap_fixture.h"

namespace {

using LocalHeap = HeapTest;

// Works on the 4096-byte heap that the fixture's SetUp made with end 4095. The walk shows an
// exclusive end, hence 4096, while LocalInit takes the offset of the last byte.
TEST_F(LocalHeap, InitCoversTheWholeSegmentAfterTheReservedBytes)
{
    emu::LocalHeapWalk walk = emu::WalkLocalHeap(sel);
    ASSERT_TRUE(walk.valid);
    // The first 16 bytes of the segment stay outside the heap. The word at offset 6 among them
    // holds the data offset of the information block, which is the first block of the walk.
    EXPECT_EQ(walk.start, 16);
    EXPECT_EQ(walk.end, 4096u);
    EXPECT_EQ(FarReadWord(MAKELP(sel, 6)), walk.blocks.front().offset);
    ASSERT_EQ(walk.blocks.size(), 2u);
    EXPECT_EQ(walk.blocks[0].kind, emu::LocalBlockKind::Information);
    EXPECT_EQ(walk.blocks[1].kind, emu::LocalBlockKind::Free);
    // Nearly all of it can be had in one block.
    WORD largest = LocalCompact(0xFFFF);
    // The bound leaves 64 bytes for the reserved bytes, the information block and the headers:
    // anything above 4032 passes. The size reported must then really be granted in one piece.
    EXPECT_GT(largest, 4096 - 64);
    EXPECT_NE(LocalAlloc(LMEM_FIXED, largest), 0);
    ExpectSound();
}

// LocalInit returns nonzero for a range it accepts. The accepted and the refused ranges share one
// 1024-byte segment, so a later accepted case lays its heap over an earlier one.
TEST_F(LocalHeap, InitRefusesRangesThatDoNotHoldAHeap)
{
    WORD other = SELECTOROF(GlobalLock(GlobalAlloc(GHND, 1024)));
    struct Case {
        WORD start, end;
        bool ok;
    };
    // The end is inclusive, so 1023 is the last one that fits 1024 bytes and 1024 is refused.
    // Start 0 asks for the default place, while 1 and 15 fall among the 16 reserved bytes. 0..30
    // and 1000..1010 are too short for a heap.
    for (Case c : {Case{0, 1023, true}, Case{16, 1023, true}, Case{18, 1000, true}, Case{512, 1023, true},
                   Case{1, 1023, false}, Case{15, 1023, false}, Case{0, 1024, false}, Case{0, 0xFFFF, false},
                   Case{0, 30, false}, Case{1000, 1010, false}}) {
        EXPECT_EQ(LocalInit(other, c.start, c.end) != 0, c.ok) << c.start << ".." << c.end;
        if (c.ok) {
            emu::LocalHeapWalk walk = emu::WalkLocalHeap(other);
            EXPECT_TRUE(walk.valid);
            EXPECT_GE(walk.start, c.start);
            EXPECT_LE(walk.end, c.end + 1u);
            // The start is rounded up to a multiple of four, never down: a start of 18 must give
            // at least 20. Rounding down would put the heap on bytes the caller kept for itself.
            EXPECT_EQ(walk.start % 4, 0);
        }
    }
    EXPECT_FALSE(LocalInit(0x1234, 0, 100));  // no such segment
    // The same range was accepted as the first case above, so the refusal can come from the
    // injected failure alone.
    emu::FailNthCall("LocalInit", 1);
    EXPECT_FALSE(LocalInit(other, 0, 1023));
    // Segment 0 means the current one.
    SetCurrentDS(other);
    EXPECT_TRUE(LocalInit(0, 0, 1023));
    EXPECT_TRUE(emu::CheckLocalHeap(other).ok);
}

// The segment is filled with 0x5A and its word at offset 6 is zero, so it names no information
// block. Each call must notice this before it reads or writes anything else there, which the byte
// comparison at the end confirms.
TEST_F(LocalHeap, ASegmentWithoutAHeapRefusesEveryCallAndStaysAsItWas)
{
    WORD plain = SELECTOROF(GlobalLock(GlobalAlloc(GHND, 512)));
    std::memset(emu::ResolveFar(MAKELP(plain, 0), 512, true), 0x5A, 512);
    FarWriteWord(MAKELP(plain, 6), 0);
    SetCurrentDS(plain);
    std::vector<BYTE> before(512);
    FarRead(before.data(), MAKELP(plain, 0), 512);
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 10), 0);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 10), 0);
    // LocalFree reports failure with a nonzero result, the other way round from the calls beside
    // it. 0x5A5C is a multiple of four, the form of a fixed handle, and lies far beyond the 512
    // bytes of the segment.
    EXPECT_NE(LocalFree(0x5A5C), 0);
    EXPECT_EQ(LocalLock(0x5A5C), 0);
    EXPECT_EQ(LocalSize(0x5A5C), 0);
    EXPECT_EQ(LocalReAlloc(0x5A5C, 10, LMEM_MOVEABLE), 0);
    EXPECT_EQ(LocalCompact(100), 0);
    EXPECT_EQ(LocalShrink(plain, 0), 0);
    EXPECT_FALSE(emu::CheckLocalHeap(plain).ok);
    EXPECT_FALSE(emu::WalkLocalHeap(plain).valid);
    std::vector<BYTE> after(512);
    FarRead(after.data(), MAKELP(plain, 0), 512);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(emu::Faults().empty());
}

// The form of a handle tells its kind. A fixed handle is the data offset itself and a multiple of
// four; a moveable one leaves 2 when divided by four, since it names a table entry that holds the
// offset.
TEST_F(LocalHeap, HandlesAndSizesOfNewBlocks)
{
    struct Case {
        WORD flags, bytes;
        WORD expectedFlags;  // LocalFlags right after
    };
    // A single bit of the discardable mask is enough: 0x0100 must come back from LocalFlags as the
    // whole 0x0F00. A moveable request for 0 bytes gives a handle without data, reported as
    // discarded, whereas a fixed one gives an ordinary block.
    for (Case c : {Case{LMEM_FIXED, 1, 0}, Case{LMEM_FIXED, 0, 0}, Case{LMEM_FIXED | LMEM_ZEROINIT, 37, 0},
                   Case{LMEM_MOVEABLE, 1, 0}, Case{LMEM_MOVEABLE | LMEM_ZEROINIT, 100, 0},
                   Case{LMEM_MOVEABLE | LMEM_DISCARDABLE, 64, 0x0F00}, Case{LMEM_MOVEABLE | 0x0100, 8, 0x0F00},
                   Case{LMEM_MOVEABLE, 0, LMEM_DISCARDED},
                   Case{LMEM_MOVEABLE | LMEM_DISCARDABLE, 0, LMEM_DISCARDED | 0x0F00}, Case{0x0072, 1024, 0}}) {
        HLOCAL h = LocalAlloc(c.flags, c.bytes);
        ASSERT_NE(h, 0) << c.flags << " " << c.bytes;
        bool moveable = (c.flags & LMEM_MOVEABLE) != 0;
        EXPECT_EQ(h % 4, moveable ? 2 : 0);
        // Read before the first lock, because the low byte of LocalFlags is the lock count and
        // would no longer be 0.
        EXPECT_EQ(LocalFlags(h), c.expectedFlags);
        if (moveable && c.bytes == 0) {
            EXPECT_EQ(LocalSize(h), 0);
            EXPECT_EQ(LocalLock(h), 0);
            continue;
        }
        // Sizes are rounded up, so the block may be larger than asked for. The zero check and the
        // fill below use this size, which means the extra bytes must be cleared and usable too.
        WORD size = LocalSize(h);
        EXPECT_GE(size, c.bytes);
        WORD offset = LocalLock(h);
        EXPECT_EQ(offset % 4, 0);
        if (!moveable) {
            EXPECT_EQ(offset, h);
        }
        EXPECT_EQ(LocalHandle(offset), h);
        if (c.flags & LMEM_ZEROINIT) {
            std::vector<BYTE> zero(size, 0);
            EXPECT_EQ(std::memcmp(At(offset, size), zero.data(), size), 0);
        }
        // Writing to the last byte that LocalSize reports, and then checking the heap, shows that
        // the reported size does not run into the header of the next block.
        std::memset(At(offset, size), 0xEE, size);
        LocalUnlock(h);
        ExpectSound();
    }
    // The injected failure hits the next call and is then used up, so the second allocation has to
    // succeed on an undamaged heap.
    emu::FailNthCall("LocalAlloc", 1);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 4), 0);
    EXPECT_NE(LocalAlloc(LMEM_FIXED, 4), 0);
}

// The lock count is the low byte of LocalFlags, so 255 is its highest value. A count that wrapped
// to 0 would let the heap move or discard a block that still has 255 locks on it.
TEST_F(LocalHeap, LockCountsOnlyMoveableBlocksAndNeverWraps)
{
    HLOCAL fixed = LocalAlloc(LMEM_FIXED, 8);
    HLOCAL moveable = LocalAlloc(LMEM_MOVEABLE, 8);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(LocalLock(fixed), fixed);
        EXPECT_NE(LocalLock(moveable), 0);
    }
    EXPECT_EQ(LocalFlags(fixed), 0);
    EXPECT_EQ(LocalFlags(moveable), 0x0A);
    // Ten locks were taken above and 245 more follow here, which brings the count to exactly 0xFF.
    // The next lock is the 256th and must be refused.
    for (int i = 10; i < 255; ++i) EXPECT_NE(LocalLock(moveable), 0);
    EXPECT_EQ(LocalFlags(moveable), 0xFF);
    std::vector<BYTE> before = Bytes();
    EXPECT_EQ(LocalLock(moveable), 0);  // refused, not wrapped to 0
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(LocalFlags(moveable), 0xFF);
    // The way back from 255: this unlock leaves 254, the 253 in the loop leave 1, and the one
    // after them reaches 0. LocalUnlock returns nonzero as long as locks remain.
    EXPECT_NE(LocalUnlock(moveable), 0);  // still locked
    for (int i = 0; i < 253; ++i) LocalUnlock(moveable);
    EXPECT_EQ(LocalUnlock(moveable), 0);  // now unlocked
    before = Bytes();
    EXPECT_EQ(LocalUnlock(moveable), 0);  // an unlocked block stays as it is
    EXPECT_EQ(LocalUnlock(fixed), 0);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(LocalFlags(moveable), 0);
}

// LocalFree returns 0 on success and the handle on refusal, so the locked block must give back its
// own number and leave the segment untouched.
TEST_F(LocalHeap, FreeRefusesLockedBlocksAndFreesTheRest)
{
    HLOCAL fixed = LocalAlloc(LMEM_FIXED, 20);
    HLOCAL moveable = LocalAlloc(LMEM_MOVEABLE, 20);
    HLOCAL discarded = LocalAlloc(LMEM_MOVEABLE, 0);
    LocalLock(moveable);
    std::vector<BYTE> before = Bytes();
    EXPECT_EQ(LocalFree(moveable), moveable);
    EXPECT_EQ(Bytes(), before);
    LocalUnlock(moveable);
    // The second free must fail because the first took the handle out of use. The order matters
    // for the last check: the entry of the discarded block is freed last, and the next moveable
    // allocation is expected to get that one rather than the entry freed before it.
    for (HLOCAL h : {fixed, moveable, discarded}) {
        EXPECT_EQ(LocalFree(h), 0) << h;
        EXPECT_NE(LocalFree(h), 0) << "twice " << h;
        EXPECT_EQ(LocalSize(h), 0);
        ExpectSound();
    }
    // A freed entry is given out again.
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 4), discarded);
}

// Discarding gives up the data of a block but keeps its table entry, so the handle stays valid and
// a later LocalReAlloc can attach new data to it. The old contents are lost.
TEST_F(LocalHeap, DiscardKeepsTheHandleAndReAllocBringsTheBlockBack)
{
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 100);
    HLOCAL fixed = LocalAlloc(LMEM_FIXED, 100);
    LocalLock(h);
    std::vector<BYTE> before = Bytes();
    EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), 0);      // locked: refused
    EXPECT_EQ(LocalReAlloc(fixed, 0, LMEM_MOVEABLE), 0);  // fixed: refused
    EXPECT_EQ(LocalReAlloc(h, 0, 0), 0);                  // size 0 without LMEM_MOVEABLE
    EXPECT_EQ(Bytes(), before);
    LocalUnlock(h);
    EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), h);
    EXPECT_EQ(LocalFlags(h), LMEM_DISCARDED | 0x0F00);
    EXPECT_EQ(LocalSize(h), 0);
    EXPECT_EQ(LocalLock(h), 0);
    // The refused lock just above must not have been counted. A count left on a block without data
    // would make it look locked once it is brought back.
    EXPECT_EQ(LocalFlags(h) & 0xFF, 0);
    EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), h);  // already discarded
    ExpectSound();
    // LMEM_DISCARDABLE is not passed here, yet the block must still be discardable afterwards:
    // without LMEM_MODIFY a reallocation leaves that attribute as it was.
    EXPECT_EQ(LocalReAlloc(h, 50, LMEM_MOVEABLE | LMEM_ZEROINIT), h);
    EXPECT_EQ(LocalFlags(h), 0x0F00);
    EXPECT_GE(LocalSize(h), 50);
    WORD offset = LocalLock(h);
    ASSERT_NE(offset, 0);
    EXPECT_EQ(*At(offset, 1), 0);
    LocalUnlock(h);
    // A block that is not discardable can be discarded this way too.
    HLOCAL plain = LocalAlloc(LMEM_MOVEABLE, 10);
    EXPECT_EQ(LocalReAlloc(plain, 0, LMEM_MOVEABLE), plain);
    EXPECT_EQ(LocalFlags(plain), LMEM_DISCARDED);
    ExpectSound();
}

// With LMEM_MODIFY the size argument is ignored: 1000 does not grow the 40-byte block, and the 0
// further down does not discard it. The discardable attribute is set or cleared according to the
// flags of the call.
TEST_F(LocalHeap, ModifyChangesFlagsOnly)
{
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 40);
    WORD size = LocalSize(h);
    WORD offset = OffsetOf(h);
    EXPECT_EQ(LocalReAlloc(h, 1000, LMEM_MODIFY | LMEM_DISCARDABLE), h);
    EXPECT_EQ(LocalFlags(h), 0x0F00);
    EXPECT_EQ(LocalSize(h), size);
    EXPECT_EQ(OffsetOf(h), offset);
    EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MODIFY), h);
    EXPECT_EQ(LocalFlags(h), 0);
    HLOCAL fixed = LocalAlloc(LMEM_FIXED, 8);
    EXPECT_EQ(LocalReAlloc(fixed, 0, LMEM_MODIFY | LMEM_DISCARDABLE), 0);  // fixed blocks stay put
    EXPECT_EQ(LocalFlags(fixed), 0);
    ExpectSound();
}

TEST_F(LocalHeap, ReAllocKeepsContentsAndZeroFillsWhatIsAdded)
{
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 16);
    HLOCAL wall = LocalAlloc(LMEM_FIXED, 16);  // keeps the block from growing in place
    ASSERT_NE(wall, 0);
    WORD offset = LocalLock(h);
    // The bytes run from 1 to 16, so no kept byte is zero and a copied byte cannot be mistaken for
    // a zero-filled one.
    for (int i = 0; i < 16; ++i) At(offset, 16)[i] = static_cast<BYTE>(i + 1);
    LocalUnlock(h);
    // Locked: only in place, so it cannot grow past the wall.
    LocalLock(h);
    EXPECT_EQ(LocalReAlloc(h, 200, LMEM_MOVEABLE | LMEM_ZEROINIT), 0);
    LocalUnlock(h);
    // Once unlocked, the block may move past the wall. Its handle stays the same because only the
    // offset in the table entry changes, which is why the data must be located again by a new
    // lock.
    EXPECT_EQ(LocalReAlloc(h, 200, LMEM_MOVEABLE | LMEM_ZEROINIT), h);
    EXPECT_GE(LocalSize(h), 200);
    offset = LocalLock(h);
    const BYTE* data = At(offset, 200);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(data[i], i + 1);
    for (int i = 16; i < 200; ++i) ASSERT_EQ(data[i], 0) << i;
    LocalUnlock(h);
    // Shrinking keeps the handle and the head of the contents.
    EXPECT_EQ(LocalReAlloc(h, 8, LMEM_MOVEABLE), h);
    EXPECT_GE(LocalSize(h), 8);
    EXPECT_LT(LocalSize(h), 200);
    EXPECT_EQ(*At(LocalLock(h), 1), 1);
    LocalUnlock(h);
    // Without the injection this request would be an ordinary one for an unlocked block. After the
    // refusal the heap must still be sound.
    emu::FailNthCall("LocalReAlloc", 1);
    EXPECT_EQ(LocalReAlloc(h, 100, LMEM_MOVEABLE), 0);
    ExpectSound();
}

// The handle of a fixed block is its offset, so moving it means a new handle. LocalReAlloc does so
// when LMEM_MOVEABLE is given; otherwise the block has to grow where it lies or the call fails.
TEST_F(LocalHeap, FixedBlocksGrowInPlaceOrMoveOnlyWhenAllowed)
{
    HLOCAL fixed = LocalAlloc(LMEM_FIXED, 16);
    HLOCAL wall = LocalAlloc(LMEM_FIXED, 16);
    std::memset(At(fixed, 16), 0x77, 16);
    // Going from 16 to 12 bytes would leave over 4, and these stay with the block: its size is
    // still 16 after the next, refused call.
    EXPECT_EQ(LocalReAlloc(fixed, 12, 0), fixed);
    EXPECT_EQ(LocalReAlloc(fixed, 100, LMEM_ZEROINIT), 0);  // the wall is in the way
    EXPECT_EQ(LocalSize(fixed), 16);
    LocalFree(wall);
    // The freed wall joins the free space behind the block, so 100 bytes now fit without a move.
    // Byte 15 is the last old one and must survive; byte 99 is new and must be zero.
    EXPECT_EQ(LocalReAlloc(fixed, 100, LMEM_ZEROINIT), fixed);  // now it grows where it is
    EXPECT_EQ(At(fixed, 100)[15], 0x77);
    EXPECT_EQ(At(fixed, 100)[99], 0);
    wall = LocalAlloc(LMEM_FIXED, 16);
    HLOCAL moved = LocalReAlloc(fixed, 400, LMEM_MOVEABLE);
    ASSERT_NE(moved, 0);
    EXPECT_NE(moved, fixed);
    // LMEM_MOVEABLE only permits the move here. The block remains a fixed one, as its new handle,
    // a multiple of four, shows.
    EXPECT_EQ(moved % 4, 0);
    EXPECT_EQ(At(moved, 100)[15], 0x77);
    EXPECT_EQ(LocalSize(fixed), 0);  // the old handle is gone
    ExpectSound();
}

TEST_F(LocalHeap, LocalHandleNamesOnlyTheStartOfALiveBlock)
{
    HLOCAL fixed = LocalAlloc(LMEM_FIXED, 32);
    HLOCAL moveable = LocalAlloc(LMEM_MOVEABLE, 32);
    WORD offset = OffsetOf(moveable);
    EXPECT_EQ(LocalHandle(fixed), fixed);
    EXPECT_EQ(LocalHandle(offset), moveable);
    // Near misses around the two blocks: places inside their data, the header 4 bytes before the
    // data, the moveable handle itself (an entry, not a data offset), the information block, an
    // odd offset and one beyond the segment.
    for (WORD bogus : {WORD(0), WORD(2), WORD(fixed + 4), WORD(offset + 4), WORD(offset - 4), moveable,
                       FarReadWord(MAKELP(sel, 6)), WORD(4095), WORD(0xFFFC)})
        EXPECT_EQ(LocalHandle(bogus), 0) << bogus;
}

TEST_F(LocalHeap, EveryNumberThatIsNoHandleFailsAndChangesNothing)
{
    // Freed handles are left out of the set, but a later allocation may give out the same number
    // again. Then it is inserted as live, so the set describes the heap as it stands when the loop
    // starts.
    std::set<HLOCAL> live;
    for (int i = 0; i < 6; ++i) {
        live.insert(LocalAlloc(LMEM_FIXED, 10 + i));
        live.insert(LocalAlloc(LMEM_MOVEABLE | (i % 2 ? LMEM_DISCARDABLE : 0), 20 + i));
    }
    HLOCAL freed = LocalAlloc(LMEM_MOVEABLE, 8);
    HLOCAL freedFixed = LocalAlloc(LMEM_FIXED, 8);
    LocalFree(freed);
    LocalFree(freedFixed);
    live.insert(LocalAlloc(LMEM_MOVEABLE, 0));
    HLOCAL locked = *live.rbegin();
    LocalLock(locked);
    // Let a block's data look like a chain of headers: a check that trusts it would be fooled.
    HLOCAL decoy = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, 64);
    live.insert(decoy);
    // A header is two words: the previous arena with bit 0 set for a block in use, then the next
    // arena. The fakes at decoy + 8 and decoy + 24 point at each other, so a look at the
    // neighbours alone would take decoy + 12 for a block of 24 - 8 - 4 = 12 bytes.
    FarWriteWord(MAKELP(sel, decoy + 8), static_cast<WORD>((decoy - 4) | 1));
    FarWriteWord(MAKELP(sel, decoy + 10), static_cast<WORD>(decoy + 24));
    FarWriteWord(MAKELP(sel, decoy + 24), static_cast<WORD>((decoy + 8) | 1));
    FarWriteWord(MAKELP(sel, decoy + 26), static_cast<WORD>(decoy + 56));
    ExpectSound();

    const std::vector<BYTE> before = Bytes();
    // The counter is wider than a handle on purpose: a WORD would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (DWORD n = 0; n <= 0xFFFF; ++n) {
        HLOCAL h = static_cast<HLOCAL>(n);
        if (live.count(h)) continue;
        // This holds for 0 as well, so a refusal cannot simply hand back the handle it was given:
        // for 0 that would read as success.
        ASSERT_NE(LocalFree(h), 0) << h;
        ASSERT_EQ(LocalLock(h), 0) << h;
        ASSERT_EQ(LocalUnlock(h), 0) << h;
        ASSERT_EQ(LocalSize(h), 0) << h;
        ASSERT_EQ(LocalFlags(h), 0) << h;
        ASSERT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), 0) << h;
        ASSERT_EQ(LocalReAlloc(h, 64, LMEM_MOVEABLE | LMEM_ZEROINIT), 0) << h;
        ASSERT_EQ(LocalReAlloc(h, 0, LMEM_MODIFY | LMEM_DISCARDABLE), 0) << h;
        // Comparing the whole segment for each of the 65536 numbers would be slow. A comparison
        // every 64 numbers narrows down where a change happened, and the one after the loop covers
        // the last stretch.
        if (n % 64 == 0) {
            ASSERT_EQ(Bytes(), before) << h;
        }
    }
    EXPECT_EQ(Bytes(), before);
    EXPECT_TRUE(emu::Faults().empty());
}

// A heap with holes: moveable blocks between fixed ones, some discardable.
class CompactingHeap : public HeapTest {
protected:
    // Calls the base machine's SetUp directly, not HeapTest's, so that the 2048-byte heap made
    // here takes the place of the 4096-byte one.
    void SetUp() override
    {
        BootedMachine::SetUp();
        HGLOBAL segment = GlobalAlloc(GHND, 2048);
        sel = SELECTOROF(GlobalLock(segment));
        ASSERT_TRUE(LocalInit(sel, 0, 2047));
        SetCurrentDS(sel);
        // Keep the segment from growing, so that room must come from inside.
        emu::FailNthCall("GlobalReAlloc", 1);
        for (int i = 0; i < 12; ++i) {
            // Blocks 0, 3, 6 and 9 are discardable. Blocks 1, 4, 7 and 10 are freed below and
            // become the holes, and 2, 5, 8 and 11 are plain moveable ones.
            blocks.push_back(LocalAlloc(LMEM_MOVEABLE | (i % 3 == 0 ? LMEM_DISCARDABLE : 0), 100));
            ASSERT_NE(blocks.back(), 0);
            // Each block is filled with its own number plus one, so a block whose data was mixed
            // up with another's after a move is recognised. OffsetOf finds the data without
            // leaving a lock behind.
            std::memset(At(OffsetOf(blocks.back()), 100), i + 1, 100);
        }
        fixed = LocalAlloc(LMEM_FIXED, 40);
        ASSERT_NE(fixed, 0);
        ASSERT_NE(LocalAlloc(LMEM_FIXED, LocalCompact(1)), 0);  // the free end goes too
        // The holes are made last. Freed any earlier, one of them could have taken the fixed
        // block, and the free end would not be the only room left.
        for (size_t i = 1; i < blocks.size(); i += 3) LocalFree(blocks[i]);
        emu::ClearInjectedFailures();
    }
    // Looks up the present offset of each block, since compaction may have moved it. The freed
    // ones are skipped by index, not by asking the heap, because their handles may meanwhile
    // belong to new blocks.
    void ExpectContentsKept()
    {
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 3 == 1 || LocalFlags(blocks[i]) & LMEM_DISCARDED) continue;
            const BYTE* data = At(OffsetOf(blocks[i]), 100);
            for (int k = 0; k < 100; ++k) ASSERT_EQ(data[k], i + 1) << i;
        }
    }
    std::vector<HLOCAL> blocks;
    HLOCAL fixed = 0;
};

TEST_F(CompactingHeap, AllocationCompactsThenDiscardsUnlessTold)
{
    WORD pinned = LocalLock(blocks[2]);
    // SetUp cleared its own injected failure, so it is set again here. Otherwise the requests
    // could be met by a larger segment and would prove nothing about compaction.
    emu::FailNthCall("GlobalReAlloc", 1);
    // Each hole holds 100 bytes: 250 needs compaction behind the locked block.
    std::vector<BYTE> before = Bytes();
    EXPECT_EQ(LocalAlloc(LMEM_FIXED | LMEM_NOCOMPACT, 250), 0);
    EXPECT_EQ(Bytes(), before);
    HLOCAL big = LocalAlloc(LMEM_MOVEABLE | LMEM_NODISCARD, 250);
    ASSERT_NE(big, 0);
    EXPECT_EQ(OffsetOf(blocks[2]), pinned);  // locked blocks never move
    for (HLOCAL h : blocks)
        if (LocalSize(h)) {
            EXPECT_EQ(LocalFlags(h) & LMEM_DISCARDED, 0);
        }
    ExpectContentsKept();
    ExpectSound();
    // More than compaction gives: the unlocked discardable blocks go, the locked one stays.
    LocalLock(blocks[3]);
    emu::FailNthCall("GlobalReAlloc", 1);
    // The four holes gave about 400 bytes and the first allocation took 250 of them. Some 150 are
    // left, too few for another 250 however the blocks are moved, so discardable blocks have to
    // go.
    HLOCAL bigger = LocalAlloc(LMEM_FIXED, 250);
    ASSERT_NE(bigger, 0);
    EXPECT_EQ(LocalFlags(blocks[3]) & LMEM_DISCARDED, 0);
    EXPECT_NE(LocalFlags(blocks[9]) & LMEM_DISCARDED, 0);
    EXPECT_EQ(OffsetOf(blocks[2]), pinned);
    EXPECT_EQ(LocalHandle(fixed), fixed);
    ExpectContentsKept();
    ExpectSound();
}

TEST_F(CompactingHeap, LocalCompactFindsMovesThenDiscards)
{
    WORD pinned = LocalLock(blocks[8]);
    // With 0 nothing moves; the answer counts what discarding could add.
    std::vector<BYTE> before = Bytes();
    // This is a forecast: the largest free block that moving and discarding together could make.
    // It is kept to be compared with what LocalCompact(0xFFFF) really achieves below.
    WORD possible = LocalCompact(0);
    EXPECT_EQ(Bytes(), before);
    // A size that is already free: nothing moves.
    EXPECT_GE(LocalCompact(50), 100);
    EXPECT_EQ(Bytes(), before);
    // A single hole holds 100 bytes, so 300 can be had only by bringing several together. The
    // locked block 8 must stay in place while the others move around it.
    WORD compacted = LocalCompact(300);
    EXPECT_GE(compacted, 300);
    for (HLOCAL h : blocks)
        if (LocalSize(h)) {
            EXPECT_EQ(LocalFlags(h) & LMEM_DISCARDED, 0) << "compaction sufficed";
        }
    EXPECT_EQ(OffsetOf(blocks[8]), pinned);
    ExpectContentsKept();
    // No heap here can satisfy 0xFFFF, so the call moves and discards all it may and returns the
    // largest block it got. This must equal the forecast, although the smaller compaction in
    // between has already moved blocks.
    WORD all = LocalCompact(0xFFFF);
    EXPECT_EQ(all, possible);
    EXPECT_NE(LocalFlags(blocks[0]) & LMEM_DISCARDED, 0);
    EXPECT_EQ(OffsetOf(blocks[8]), pinned);
    ExpectContentsKept();
    ExpectSound();
}

TEST_F(LocalHeap, TheSegmentGrowsUpToItsLimitAndShrinksBack)
{
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 3000);
    ASSERT_NE(h, 0);
    std::memset(At(OffsetOf(h), 3000), 0x42, 3000);
    // 20000 bytes cannot fit the 4096-byte segment, so the call has to grow it. Bytes 2999 and
    // 3000 are the last old and the first added one, where an error in the copy or the zero fill
    // would show.
    EXPECT_EQ(LocalReAlloc(h, 20000, LMEM_MOVEABLE | LMEM_ZEROINIT), h);
    EXPECT_GE(GlobalSize(sel), 20000u);
    const BYTE* data = At(OffsetOf(h), 20000);
    EXPECT_EQ(data[2999], 0x42);
    EXPECT_EQ(data[3000], 0);
    ExpectSound();
    std::vector<HLOCAL> more;
    while (HLOCAL m = LocalAlloc(LMEM_FIXED, 8000)) more.push_back(m);
    EXPECT_LE(GlobalSize(sel), 0xFFF0u);
    // The loop stopped because another 8000-byte block did not fit. The distance to the 0xFFF0
    // limit must therefore be less than such a block with its overhead, for which 8100 leaves some
    // margin.
    EXPECT_GE(GlobalSize(sel), 0xFFF0u - 8100);
    ExpectSound();
    // Growth refused by the global heap: a clean failure.
    for (HLOCAL m : more) LocalFree(m);
    // LocalShrink returns the resulting size of the segment. With the 8000-byte blocks gone only
    // the 20000-byte one holds it up, and 256 bytes are allowed for the bookkeeping.
    WORD size = LocalShrink(sel, 0);
    EXPECT_EQ(size, GlobalSize(sel));
    EXPECT_LT(size, 20000 + 256);
    EXPECT_GE(size, 20000);
    ExpectSound();
    emu::FailNthCall("GlobalReAlloc", 1);
    std::vector<BYTE> before = Bytes();
    // The segment was just cut to little more than its 20000-byte block, so 30000 bytes need
    // growth, which the injected failure refuses. The failed call must not leave a half-made
    // change behind.
    EXPECT_EQ(LocalAlloc(LMEM_FIXED | LMEM_NOCOMPACT, 30000), 0);
    EXPECT_EQ(Bytes(), before);
    // Shrinking never cuts below a block in use, and asks no more than needed.
    LocalFree(h);
    HLOCAL tail = LocalAlloc(LMEM_FIXED, 100);
    EXPECT_EQ(LocalShrink(sel, 0xF000), GlobalSize(sel));
    size = LocalShrink(sel, 1024);
    EXPECT_EQ(size, GlobalSize(sel));
    EXPECT_GE(size, tail + 100u);
    ExpectSound();
}

// A heap filled with small blocks takes each from its one free block, at its end, and then grows
// its segment by 16 bytes at every second block; the index stays in step with the segment.
TEST_F(LocalHeap, AFillTakesTheEndBlockByBlockAndGrowsSixteenBytesAtATime)
{
    for (WORD flags : {LMEM_FIXED | LMEM_ZEROINIT, LMEM_MOVEABLE}) {
        SCOPED_TRACE(flags);
        // Starts afresh over the whole segment, which the first pass has left larger than 4096
        // bytes. The end is inclusive, hence the size less one.
        ASSERT_TRUE(LocalInit(sel, 0, static_cast<WORD>(GlobalSize(sel) - 1)));
        WORD previous = 0;
        DWORD grown = 0;
        for (int i = 0; i < 800; ++i) {
            DWORD size = GlobalSize(sel);
            HLOCAL h = LocalAlloc(flags, 4);
            ASSERT_NE(h, 0) << i;
            WORD offset = OffsetOf(h);
            if (GlobalSize(sel) != size) ++grown;
            if (!(flags & LMEM_MOVEABLE)) {
                // Moveable blocks share the end with the handle tables, which take more at once.
                if (previous != 0) {
                    // A 4-byte block and its 4-byte header take 8 bytes, so fixed blocks follow
                    // one another at that distance, and 16 bytes of growth are good for two of
                    // them.
                    ASSERT_EQ(offset, previous + 8) << i;
                }
                if (GlobalSize(sel) != size) {
                    ASSERT_EQ(GlobalSize(sel), size + 16) << i;
                }
            }
            previous = offset;
            ASSERT_TRUE(emu::CheckLocalHeap(sel).ok) << i << ": " << Problems(sel);
        }
        // In the fixed pass the 4096 bytes hold about 500 blocks of 8 bytes. The other 300 or so
        // come two to a growth, which makes about 150 growths.
        EXPECT_GT(grown, 100u);
    }
}

TEST_F(LocalHeap, ALockedLastBlockGrowsInPlaceByAnyAmount)
{
    LocalFree(LocalAlloc(LMEM_MOVEABLE, 1));  // the handle table comes first
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, static_cast<WORD>(LocalCompact(1) - 4));
    ASSERT_NE(h, 0);
    WORD offset = LocalLock(h);
    ASSERT_EQ(LocalCompact(1), 0) << "the block should take the whole free end";
    for (int step = 0; step < 40; ++step) {
        WORD size = LocalSize(h);
        // A locked block may grow only in place. The steps ask for 1 to 5 bytes more, so they fall
        // below, on and above the 4-byte spacing of blocks, and with no free end left the room has
        // to come from the segment.
        ASSERT_EQ(LocalReAlloc(h, static_cast<WORD>(size + 1 + step % 5), LMEM_MOVEABLE), h);
        ASSERT_GT(LocalSize(h), size);
        ASSERT_EQ(OffsetOf(h), offset);
        ASSERT_TRUE(emu::CheckLocalHeap(sel).ok) << "step " << step << ": " << Problems(sel);
    }
}

// MakeCurrentTask has to come before LocalAlloc, which takes no segment argument and works on the
// current one. The size of the instance's segment then proves that its heap, not the fixture's,
// served the request.
TEST_F(LocalHeap, AnInstanceHeapSitsBehindItsStackAndStillGrows)
{
    HINSTANCE instance = emu::CreateInstance(emu::ModuleDefinition{});
    ASSERT_NE(instance, 0);
    emu::MakeCurrentTask(instance);
    ASSERT_TRUE(emu::CheckLocalHeap(instance).ok) << Problems(instance);
    DWORD before = GlobalSize(instance);
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 8000);
    ASSERT_NE(h, 0);
    EXPECT_GT(GlobalSize(instance), before);
    EXPECT_TRUE(emu::CheckLocalHeap(instance).ok) << Problems(instance);
}

// The heap keeps a host-side index of its blocks beside the segment; bookkeeping rewritten from
// outside, even into another sound heap, leaves it out of step, and the heap check says so.
// A call remembers the heap it opened, so that the next call on it is spared the checks: after
// each change below, made to a heap just opened, calls on it give exactly what they give on a twin
// heap changed the same way that was not the last one opened.
TEST_F(LocalHeap, AHeapJustOpenedIsRecognisedOnlyWhileNothingItsOpeningReadHasChanged)
{
    struct Twin {
        HGLOBAL handle = 0;
        WORD sel = 0;
        std::vector<HLOCAL> blocks;
        WORD Word(WORD offset) const { return FarReadWord(MAKELP(sel, offset)); }
        void SetWord(WORD offset, WORD value) const { FarWriteWord(MAKELP(sel, offset), value); }
        // The word at offset 6 leads to the information block. Of its words the cases below use
        // the signature at +0, the first arena at +2 and the sentinel at +4; its own header lies 4
        // bytes before it. It is read anew at each use because a case may move it.
        WORD Info() const { return Word(6); }
    };
    // Both twins are built by the same calls, so offsets and handles agree and the results can be
    // compared directly. The third block is freed to leave a hole among the others.
    auto makeTwin = [] {
        Twin t;
        t.handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
        t.sel = SELECTOROF(GlobalLock(t.handle));
        EXPECT_TRUE(LocalInit(t.sel, 0, 4095));
        SetCurrentDS(t.sel);
        for (WORD bytes : {100, 200, 60, 30, 400})
            t.blocks.push_back(LocalAlloc(bytes % 3 ? LMEM_MOVEABLE : LMEM_FIXED, bytes));
        LocalFree(t.blocks[2]);
        return t;
    };
    // Frees the segment and allocates until its selector comes back.
    auto freeAndReuse = [](Twin& t) {
        // The new segment must answer to the same selector, so that the selector alone cannot tell
        // the two apart. Misses are freed at once, and the twin's handle is replaced so that the
        // final GlobalFree reaches the segment now in use.
        WORD old = t.sel;
        GlobalFree(t.handle);
        for (int i = 0; i < 10000; ++i) {
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
            if (SELECTOROF(GlobalLock(h)) == old) {
                t.handle = h;
                return;
            }
            GlobalFree(h);
        }
        ADD_FAILURE() << "the selector never came back";
    };
    struct Case {
        const char* name;
        std::function<void(Twin&)> change;
    };
    const Case cases[] = {
        {"nothing", [](Twin&) {}},
        {"segment grown", [](Twin& t) { GlobalReAlloc(t.handle, 8192, GMEM_MOVEABLE); }},
        {"segment cut inside the heap", [](Twin& t) { GlobalReAlloc(t.handle, 2048, GMEM_MOVEABLE); }},
        {"segment freed", [](Twin& t) { GlobalFree(t.handle); }},
        {"segment freed and its selector reused for a new heap",
         [&](Twin& t) {
             freeAndReuse(t);
             LocalInit(t.sel, 0, 2047);
         }},
        {"segment freed and reused, the same heap written into it",
         [&](Twin& t) {
             // The bytes are saved before the segment is freed and written back into the new one.
             // The heap then looks the same byte for byte, although its segment is another one.
             std::vector<BYTE> bytes(4096);
             FarRead(bytes.data(), MAKELP(t.sel, 0), 4096);
             freeAndReuse(t);
             FarWrite(MAKELP(t.sel, 0), bytes.data(), 4096);
         }},
        {"LocalInit again over less", [](Twin& t) { LocalInit(t.sel, 0, 2047); }},
        {"LocalInit again further on", [](Twin& t) { LocalInit(t.sel, 64, 4095); }},
        {"signature overwritten", [](Twin& t) { t.SetWord(t.Info(), 0x1234); }},
        {"information block pointer moved", [](Twin& t) { t.SetWord(6, t.Info() + 4); }},
        {"first arena rewritten", [](Twin& t) { t.SetWord(t.Info() + 2, t.Word(t.Info() + 2) + 4); }},
        {"first arena's header retyped", [](Twin& t) { t.SetWord(t.Info() - 4, t.Word(t.Info() - 4) ^ 2); }},
        {"sentinel's link rewritten", [](Twin& t) { t.SetWord(t.Word(t.Info() + 4) + 2, 0); }},
        {"an earlier block made the sentinel",
         [](Twin& t) {
             auto arena = static_cast<WORD>(t.blocks[0] - 4);  // the fixed block's arena
             t.SetWord(arena + 2, arena);
             t.SetWord(t.Info() + 4, arena);
         }},
        {"heap grown, then its segment and bytes set back as they were",
         [](Twin& t) {
             std::vector<BYTE> bytes(4096);
             FarRead(bytes.data(), MAKELP(t.sel, 0), 4096);
             SetCurrentDS(t.sel);
             // 6000 bytes cannot fit into 4096, which forces the heap to grow itself. Setting back
             // the size and the old bytes afterwards leaves a segment that looks as it did before,
             // while the heap's own records have moved on.
             EXPECT_NE(LocalAlloc(LMEM_FIXED, 6000), 0);
             GlobalReAlloc(t.handle, 4096, GMEM_MOVEABLE);
             FarWrite(MAKELP(t.sel, 0), bytes.data(), 4096);
         }},
        {"index dropped by the heap check", [](Twin& t) { emu::CheckLocalHeap(t.sel); }},
        // A growth the heap makes itself moves its end in the record of the last open too.
        {"heap grown by its own allocation",
         [](Twin& t) {
             SetCurrentDS(t.sel);
             EXPECT_NE(LocalAlloc(LMEM_FIXED, 6000), 0);
         }},
        {"heap grown by its own allocation, then its segment cut back",
         [](Twin& t) {
             SetCurrentDS(t.sel);
             EXPECT_NE(LocalAlloc(LMEM_FIXED, 6000), 0);
             GlobalReAlloc(t.handle, 4096, GMEM_MOVEABLE);
         }},
        {"heap grown by its own allocation, then its new sentinel's link rewritten",
         [](Twin& t) {
             SetCurrentDS(t.sel);
             EXPECT_NE(LocalAlloc(LMEM_FIXED, 6000), 0);
             // The sentinel is looked up after the growth, so the write hits the new one at the
             // enlarged end and not the place of the old one.
             t.SetWord(t.Word(t.Info() + 4) + 2, 0);
         }},
    };
    // What calls on the heap give, and the segment's bytes after them.
    auto probe = [](const Twin& t) {
        SetCurrentDS(t.sel);
        // The elements of a braced list are evaluated from left to right, and this order is
        // needed: the early calls mostly read, the later ones change the heap, and both twins must
        // go through the same sequence.
        std::vector<WORD> results = {LocalSize(t.blocks[0]),
                                     LocalFlags(t.blocks[1]),
                                     LocalHandle(t.blocks[0]),
                                     LocalLock(t.blocks[1]),
                                     static_cast<WORD>(LocalUnlock(t.blocks[1])),
                                     LocalAlloc(LMEM_MOVEABLE, 40),
                                     LocalFree(t.blocks[3]),
                                     LocalReAlloc(t.blocks[1], 900, LMEM_MOVEABLE),
                                     LocalAlloc(LMEM_FIXED, 300),
                                     LocalCompact(0),
                                     LocalShrink(t.sel, 0)};
        // The check names the segment: its selector is the one thing the twins differ in.
        std::string problems = Problems(t.sel);
        char selector[8];
        std::snprintf(selector, sizeof selector, "%04X", t.sel);
        // The loop ends because the replacement cannot match again: S and L are not hexadecimal
        // digits.
        for (size_t at; (at = problems.find(selector)) != std::string::npos;) problems.replace(at, 4, "SEL");
        std::vector<BYTE> bytes(GlobalSize(t.sel));
        if (!bytes.empty()) FarRead(bytes.data(), MAKELP(t.sel, 0), static_cast<DWORD>(bytes.size()));
        return std::make_tuple(results, problems, bytes);
    };
    // Before any heap was opened, the selector the record is empty with names no heap.
    SetCurrentDS(0);
    EXPECT_EQ(LocalSize(2), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Twin opened = makeTwin();
        Twin other = makeTwin();
        // The other twin is changed first, while the remembered heap does not matter. Done after
        // the next steps, its calls could replace the record of the opened twin, and the cached
        // path would no longer be tested.
        c.change(other);
        SetCurrentDS(opened.sel);
        LocalSize(opened.blocks[0]);  // opened last before the change
        c.change(opened);
        auto cached = probe(opened);
        // Opening the fixture's heap displaces the record of the last open, so the probe of the
        // other twin has to go through the full checks. Those results are the measure for the
        // cached ones.
        SetCurrentDS(sel);
        LocalSize(0);  // another heap opened last
        auto fresh = probe(other);
        EXPECT_EQ(std::get<0>(cached), std::get<0>(fresh));
        EXPECT_EQ(std::get<1>(cached), std::get<1>(fresh));
        EXPECT_TRUE(std::get<2>(cached) == std::get<2>(fresh));
        for (const Twin* t : {&opened, &other}) GlobalFree(t->handle);
    }
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(LocalHeap, TheHeapCheckCatchesAnIndexOutOfStepWithTheSegment)
{
    HLOCAL fixed = LocalAlloc(LMEM_FIXED, 16);
    ASSERT_NE(fixed, 0);
    ExpectSound();
    // Let the fixed block take in the free block after it, as a sound heap could have it.
    WORD arena = fixed - 4;
    WORD freeBlock = FarReadWord(MAKELP(sel, arena + 2));
    WORD sentinel = FarReadWord(MAKELP(sel, freeBlock + 2));
    WORD info = FarReadWord(MAKELP(sel, 6));
    // The three writes together keep the segment consistent in itself: the block's link skips the
    // free block, the sentinel points back to the block with bit 0 set, and the free list is
    // emptied. Only the host-side index still knows the free block.
    FarWriteWord(MAKELP(sel, arena + 2), sentinel);
    FarWriteWord(MAKELP(sel, sentinel), static_cast<WORD>(arena | 1));
    FarWriteWord(MAKELP(sel, info + 6), 0);  // no free block is left
    // The text is kept because the check can report this only once: it drops the index, and a
    // second call would find nothing wrong.
    std::string problems = Problems(sel);
    EXPECT_NE(problems.find("host index out of step"), std::string::npos) << problems;
    // The check drops the stale index; the heap goes on from what its segment says.
    ExpectSound();
    EXPECT_EQ(LocalSize(fixed), sentinel - arena - 4);
    HLOCAL next = LocalAlloc(LMEM_FIXED, 16);
    // The enlarged block has used up the old heap, so the new one can come only from growth, at or
    // beyond the place of the old sentinel.
    EXPECT_GE(next, sentinel);
    ExpectSound();
    EXPECT_TRUE(emu::Faults().empty());
}

// The results of the calls are ignored on purpose. What counts is that no call records a fault
// while it follows damaged links.
TEST_F(LocalHeap, ADamagedHeapGivesWrongAnswersAtWorstNeverAFault)
{
    std::vector<HLOCAL> handles;
    for (int i = 0; i < 20; ++i) handles.push_back(LocalAlloc(i % 2 ? LMEM_MOVEABLE : LMEM_FIXED, 30));
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed. The unsigned multiplication wraps by
    // definition, and the result is taken from bits 16 to 30, which gives 0 to 32767.
    auto random = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 200; ++round) {
        // Scribble over a few bookkeeping words, then use the heap.
        for (int k = 0; k < 3; ++k) FarWriteWord(MAKELP(sel, (random() % 1024) & ~1), static_cast<WORD>(random() * 3));
        // The handles stay in the list after they are freed or damaged, so later rounds also use
        // numbers that no longer name a block.
        for (HLOCAL h : handles) {
            LocalLock(h);
            LocalUnlock(h);
            LocalReAlloc(h, random() % 200, random() & 0xFF);
            LocalFree(h);
        }
        LocalAlloc(random() & 0xFF, random() % 500);
        LocalCompact(random());
        LocalShrink(sel, random());
        emu::CheckLocalHeap(sel);
        emu::WalkLocalHeap(sel);
        // Damage would otherwise pile up until the heap is refused outright and the calls give up
        // early. A new heap every 20 rounds sends them deeper into the bookkeeping again.
        if (round % 20 == 0) LocalInit(sel, 0, 4095);
    }
    EXPECT_TRUE(emu::Faults().empty());
}

}  // namespace
