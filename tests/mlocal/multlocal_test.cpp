// Private local heaps: set-up and its clean-ups, the handle-0 answers, the data segment put
// back after every routine, and heaps kept apart.
#include <functional>
#include <string>
#include <vector>

#include "tests/mlocal/machine.h"

namespace {

using MultLocal = FreshMachine;

TEST_F(MultLocal, InitRoundsTheSizeDownAndCoversTheWholeSegment)
{
    struct Case {
        WORD asked;
        DWORD segment;
    };
    // The size asked for is cut down to a multiple of 16: 1000 is 62 * 16 + 8 and gives 992, 65535
    // gives 4095 * 16 = 65520, and 1024 stays as it is.
    for (Case c : {Case{1024, 1024}, Case{1000, 992}, Case{65535, 65520}, Case{4097, 4096}}) {
        WORD hHeap = MULTLOCALINIT(c.asked);
        ASSERT_NE(hHeap, 0) << c.asked;
        EXPECT_EQ(GetCurrentDS(), instance);
        EXPECT_EQ(GlobalSize(hHeap), c.segment) << c.asked;
        EXPECT_TRUE(emu::CheckLocalHeap(hHeap).ok) << c.asked;
        // The heap reaches the segment's last byte: almost all of it is free at the start.
        WORD wLargest = MULTLOCALCOMPACT(hHeap, 0xFFFF);
        EXPECT_LT(wLargest, c.segment);
        // The heap's own bookkeeping must take fewer than 256 bytes. The sum is wider than a WORD,
        // so it cannot wrap past 65535 for the 65520-byte segment.
        EXPECT_GT(wLargest + 256u, c.segment) << c.asked;
        EXPECT_EQ(MULTFREEHEAP(hHeap), 0);
    }
}

TEST_F(MultLocal, TinySizesAskForNothingAndLeaveNothingBehind)
{
    std::set<WORD> before = LiveSegments();
    // Below 16 the rounding leaves nothing, 15 becoming 0, so the answer must be 0; the selector
    // set taken beforehand would show any segment that stayed.
    for (WORD wSize : {0, 1, 15}) {
        EXPECT_EQ(MULTLOCALINIT(wSize), 0) << wSize;
        EXPECT_EQ(GetCurrentDS(), instance);
    }
    EXPECT_EQ(LiveSegments(), before);
}

// Each step of the set-up failing in turn: no heap, nothing left allocated, DS as it was.
TEST_F(MultLocal, InitGivesBackWhatItGotWhenAStepFails)
{
    for (const char* service : {"GlobalAlloc", "GlobalLock", "LocalInit"}) {
        std::set<WORD> before = LiveSegments();
        DWORD dwBytes = emu::GlobalHeapBytesInUse();
        // The 1 fails the very next call of that service. A failing GlobalAlloc leaves nothing to
        // undo, but when GlobalLock or LocalInit fails the segment already exists and has to be
        // freed again.
        emu::FailNthCall(service, 1);
        EXPECT_EQ(MULTLOCALINIT(4096), 0) << service;
        EXPECT_EQ(GetCurrentDS(), instance) << service;
        EXPECT_EQ(LiveSegments(), before) << service;
        EXPECT_EQ(emu::GlobalHeapBytesInUse(), dwBytes) << service;
    }
    // With the injected failures used up the same call succeeds.
    EXPECT_NE(MULTLOCALINIT(4096), 0);
}

// Heap handle 0 is answered at once: no platform call (a pending injected failure is still
// there afterwards), the caller's data segment untouched.
TEST_F(MultLocal, HeapHandleZeroCallsNothing)
{
    // These stay armed through the handle-0 calls and are spent one by one at the end. Had one of
    // those calls reached its service, the failure would be gone and the matching check below
    // would see a success.
    emu::FailNthCall("LocalAlloc", 1);
    emu::FailNthCall("LocalReAlloc", 1);
    emu::FailNthCall("GlobalFree", 1);
    EXPECT_EQ(MULTLOCALALLOC(0, LMEM_FIXED, 10), 0);
    EXPECT_EQ(MULTLOCALREALLOC(0, 2, 10, LMEM_MOVEABLE), 0);
    // For this routine 0 means the block was freed, so heap handle 0 has to give something else.
    // MULTFREEHEAP(0) does answer 0, the same as after a real release.
    EXPECT_EQ(MULTLOCALFREE(0, 2), 0xFFFF);
    EXPECT_EQ(MULTLOCALLOCK(0, 2), 0u);
    EXPECT_EQ(MULTLOCALUNLOCK(0, 2), 0);
    EXPECT_EQ(MULTLOCALSIZE(0, 2), 0);
    EXPECT_EQ(MULTLOCALFLAGS(0, 2), 0);
    EXPECT_EQ(MULTLOCALCOMPACT(0, 0xFFFF), 0);
    EXPECT_EQ(MULTFREEHEAP(0), 0);
    EXPECT_EQ(SETDSTOHEAP(0), 0);
    EXPECT_EQ(MULTLOCALHANDLE(0), 0);
    EXPECT_EQ(GetCurrentDS(), instance);
    EXPECT_TRUE(emu::Faults().empty());

    // The injected failures were not consumed.
    WORD hHeap = MULTLOCALINIT(4096);
    ASSERT_NE(hHeap, 0);
    // Uses up the pending LocalAlloc failure, so the same request on the next line succeeds and
    // supplies the handle for the reallocation check.
    EXPECT_EQ(MULTLOCALALLOC(hHeap, LMEM_MOVEABLE, 10), 0);
    HLOCAL hMem = MULTLOCALALLOC(hHeap, LMEM_MOVEABLE, 10);
    ASSERT_NE(hMem, 0);
    EXPECT_EQ(MULTLOCALREALLOC(hHeap, hMem, 20, LMEM_MOVEABLE), 0);
    EXPECT_NE(MULTFREEHEAP(hHeap), 0);
}

TEST_F(MultLocal, EveryRoutinePutsTheCallersSegmentBack)
{
    WORD hHeap = MULTLOCALINIT(4096);
    ASSERT_NE(hHeap, 0);
    HLOCAL hFixed = MULTLOCALALLOC(hHeap, LMEM_FIXED, 16);
    HLOCAL hMoveable = MULTLOCALALLOC(hHeap, LMEM_MOVEABLE, 16);
    ASSERT_NE(hFixed, 0);
    ASSERT_NE(hMoveable, 0);
    ASSERT_EQ(GetCurrentDS(), instance);

    // Successes and failures alike (handle 4 names no block, 60000 bytes do not fit).
    std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"alloc", [&] { MULTLOCALALLOC(hHeap, LMEM_FIXED, 8); }},
        {"alloc refused", [&] { MULTLOCALALLOC(hHeap, LMEM_FIXED | LMEM_NOCOMPACT, 60000); }},
        {"realloc", [&] { MULTLOCALREALLOC(hHeap, hMoveable, 32, LMEM_MOVEABLE); }},
        {"realloc bad handle", [&] { MULTLOCALREALLOC(hHeap, 4, 32, LMEM_MOVEABLE); }},
        {"lock", [&] { MULTLOCALLOCK(hHeap, hMoveable); }},
        {"lock bad handle", [&] { MULTLOCALLOCK(hHeap, 4); }},
        {"unlock", [&] { MULTLOCALUNLOCK(hHeap, hMoveable); }},
        {"size", [&] { MULTLOCALSIZE(hHeap, hFixed); }},
        {"flags", [&] { MULTLOCALFLAGS(hHeap, hMoveable); }},
        {"compact", [&] { MULTLOCALCOMPACT(hHeap, 0xFFFF); }},
        {"handle", [&] { MULTLOCALHANDLE(MAKELP(hHeap, hFixed)); }},
        {"free bad handle", [&] { MULTLOCALFREE(hHeap, 4); }},
        {"free", [&] { MULTLOCALFREE(hHeap, hFixed); }},
        {"setds", [&] { EXPECT_EQ(SETDSTOHEAP(hHeap), instance); }},
        {"init", [&] { MULTFREEHEAP(MULTLOCALINIT(1024)); }},
        {"init refused",
         [&] {
             // Armed inside the lambda so that it hits this call; arming it while the list is
             // built would fail the plain init entry instead.
             emu::FailNthCall("LocalInit", 1);
             MULTLOCALINIT(1024);
         }},
        {"free heap", [&] { MULTFREEHEAP(hHeap); }},
    };
    // The list order matters: the fixed block is measured before it is freed, and the heap itself
    // goes last. Nothing resets DS between calls, so if one leaves it wrong, later names may be
    // reported too and the first is the one to look at.
    for (auto& [name, call] : calls) {
        call();
        // This holds for SETDSTOHEAP as well: it returns the caller's segment, yet DS must be the
        // caller's again once the call is over.
        EXPECT_EQ(GetCurrentDS(), instance) << name;
    }
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(MultLocal, LockShapesAFarPointer)
{
    WORD hHeap = MULTLOCALINIT(4096);
    ASSERT_NE(hHeap, 0);

    HLOCAL hFixed = MULTLOCALALLOC(hHeap, LMEM_FIXED, 16);
    ASSERT_NE(hFixed, 0);
    // A fixed block's handle is its offset, so locking only pairs it with the heap's selector. A
    // moveable handle is not the block's offset, and MULTLOCALHANDLE leads from the pointer back
    // to it.
    EXPECT_EQ(MULTLOCALLOCK(hHeap, hFixed), MAKELP(hHeap, hFixed));

    HLOCAL hMoveable = MULTLOCALALLOC(hHeap, LMEM_MOVEABLE, 16);
    FARPTR lpMoveable = MULTLOCALLOCK(hHeap, hMoveable);
    ASSERT_EQ(SELECTOROF(lpMoveable), hHeap);
    EXPECT_NE(OFFSETOF(lpMoveable), hMoveable);
    EXPECT_EQ(MULTLOCALHANDLE(lpMoveable), hMoveable);
    EXPECT_EQ(MULTLOCALFLAGS(hHeap, hMoveable) & LMEM_LOCKCOUNT, 1);
    MULTLOCALUNLOCK(hHeap, hMoveable);
    EXPECT_EQ(MULTLOCALFLAGS(hHeap, hMoveable) & LMEM_LOCKCOUNT, 0);

    // Nothing to lock: both halves null.
    HLOCAL hDiscarded = MULTLOCALALLOC(hHeap, LMEM_MOVEABLE, 0);
    // A moveable request for 0 bytes gives a valid handle with no memory behind it, so the handle
    // is non-zero while locking it gives null.
    ASSERT_NE(hDiscarded, 0);
    EXPECT_EQ(MULTLOCALLOCK(hHeap, hDiscarded), 0u);
    EXPECT_EQ(MULTLOCALLOCK(hHeap, 0), 0u);
    EXPECT_TRUE(emu::CheckLocalHeap(hHeap).ok);
}

TEST_F(MultLocal, TwoHeapsStayApart)
{
    WORD hFirst = MULTLOCALINIT(4096);
    WORD hSecond = MULTLOCALINIT(4096);
    ASSERT_NE(hFirst, 0);
    ASSERT_NE(hSecond, 0);
    EXPECT_NE(hFirst, hSecond);

    HLOCAL hKept = MULTLOCALALLOC(hSecond, LMEM_MOVEABLE | LMEM_ZEROINIT, 100);
    ASSERT_NE(hKept, 0);
    // Written and unlocked before the snapshot, so that the copy holds the heap at rest, lock
    // count and bookkeeping included.
    FarWriteWord(MULTLOCALLOCK(hSecond, hKept), 0xBEEF);
    MULTLOCALUNLOCK(hSecond, hKept);
    std::vector<BYTE> secondBefore(4096);
    FarRead(secondBefore.data(), MAKELP(hSecond, 0), 4096);

    std::vector<HLOCAL> blocks;
    for (int i = 0; i < 20; ++i) {
        // Even rounds make fixed blocks and odd ones moveable, of 10 to 143 bytes, 1530 in all,
        // which the 4096-byte heap can hold.
        HLOCAL h = MULTLOCALALLOC(hFirst, i % 2 ? LMEM_MOVEABLE : LMEM_FIXED, static_cast<WORD>(10 + 7 * i));
        ASSERT_NE(h, 0);
        blocks.push_back(h);
    }
    // Steps over the even indexes, so exactly the fixed blocks go; the moveable ones left between
    // the gaps give the compaction below something to move.
    for (size_t i = 0; i < blocks.size(); i += 2) {
        EXPECT_EQ(MULTLOCALFREE(hFirst, blocks[i]), 0);
    }
    MULTLOCALCOMPACT(hFirst, 0xFFFF);
    EXPECT_TRUE(emu::CheckLocalHeap(hFirst).ok);

    std::vector<BYTE> secondAfter(4096);
    FarRead(secondAfter.data(), MAKELP(hSecond, 0), 4096);
    EXPECT_EQ(secondAfter, secondBefore);
    EXPECT_EQ(GlobalSize(hSecond), 4096u);

    // Released, the heap's segment is gone and the other one lives on.
    EXPECT_EQ(MULTFREEHEAP(hFirst), 0);
    EXPECT_EQ(LiveSegments().count(hFirst), 0u);
    EXPECT_EQ(FarReadWord(MULTLOCALLOCK(hSecond, hKept)), 0xBEEF);
}

TEST_F(MultLocal, PlatformFailuresComeBackUnchanged)
{
    WORD hHeap = MULTLOCALINIT(1024);
    ASSERT_NE(hHeap, 0);
    HLOCAL hMem = MULTLOCALALLOC(hHeap, LMEM_MOVEABLE, 16);
    ASSERT_NE(hMem, 0);
    ASSERT_NE(MULTLOCALLOCK(hHeap, hMem), 0u);
    // A locked block is not freed; LocalFree's non-zero answer is passed on.
    EXPECT_NE(MULTLOCALFREE(hHeap, hMem), 0);
    MULTLOCALUNLOCK(hHeap, hMem);
    EXPECT_EQ(MULTLOCALFREE(hHeap, hMem), 0);
    EXPECT_EQ(MULTLOCALSIZE(hHeap, hMem), 0);
    emu::FailNthCall("LocalAlloc", 1);
    EXPECT_EQ(MULTLOCALALLOC(hHeap, LMEM_FIXED, 16), 0);
    EXPECT_TRUE(emu::CheckLocalHeap(hHeap).ok);
}

}  // namespace
