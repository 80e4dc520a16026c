// The global heap: flags, handles and selectors, lock rules, limits and bogus handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

// Drives the emulated global heap through the Win16 calls and holds the results against handle
// arithmetic, sizes rounded up to 16 bytes, and the emulator's own counts of bytes and segments.
// Tests on the GlobalHeap fixture get a booted machine; the storage, limit and model suites boot
// and shut down themselves, because they need a second boot or a chosen heap limit. Throughout, a
// moveable segment's handle is its selector minus one, while a fixed segment's handle is the
// selector. The last test runs random operations beside a small model and compares every live
// segment after each step.
class GlobalHeap : public testsupport::BootedMachine {
protected:
    GlobalHeap() : BootedMachine(testsupport::BareMachine()) {}
};

// The lock is left in place. On a discardable segment it counts, so the caller must unlock before
// discarding or freeing.
WORD SelectorOf(HGLOBAL handle) { return SELECTOROF(GlobalLock(handle)); }

// One GlobalAlloc request and what the heap should report for it; the last three fields matter
// only when it succeeds.
struct AllocCase {
    WORD flags;
    DWORD bytes;
    bool succeeds;
    bool moveable;
    // The request rounded up to a multiple of 16, as GlobalSize returns it: 100 gives 112 and 1
    // gives 16.
    DWORD size;
    WORD globalFlags;
};

TEST_F(GlobalHeap, AllocationFlagsHandlesAndSizes)
{
    // The size cases sit on the edges: 65535 rounds up to the 64 KB maximum, 0x10000 is exactly
    // that, and 0x10001 is refused. 0xFFFFFFFF would wrap to 0 if it were rounded in 32 bits
    // before being checked against the limit.
    const AllocCase cases[] = {
        {GMEM_FIXED, 100, true, false, 112, 0},
        {GPTR, 1, true, false, 16, 0},
        {GHND, 100, true, true, 112, 0},
        {GMEM_MOVEABLE | GMEM_DISCARDABLE, 16, true, true, 16, GMEM_DISCARDABLE},
        {GMEM_FIXED | GMEM_DISCARDABLE, 16, true, false, 16, 0},  // only moveable ones may be discarded
        {GMEM_MOVEABLE | GMEM_SHARE, 32, true, true, 32, GMEM_SHARE},
        {GMEM_MOVEABLE, 0, true, true, 0, GMEM_DISCARDED},  // born discarded
        {GMEM_FIXED, 0, false, false, 0, 0},
        {GHND, 65535, true, true, 0x10000, 0},
        {GHND, 0x10000, true, true, 0x10000, 0},
        {GHND, 0x10001, false, false, 0, 0},
        {GMEM_FIXED, 0xFFFFFFFF, false, false, 0, 0},
    };
    for (const AllocCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " bytes " << c.bytes);
        const DWORD before = emu::GlobalHeapBytesInUse();
        const HGLOBAL h = GlobalAlloc(c.flags, c.bytes);
        ASSERT_EQ(h != 0, c.succeeds);
        if (!c.succeeds) {
            // A refused request must not leave any bytes charged to the heap.
            EXPECT_EQ(emu::GlobalHeapBytesInUse(), before);
            continue;
        }
        // Moveable handles end in 6 or E (selector - 1); fixed handles are the selector itself.
        EXPECT_EQ(h & 7, c.moveable ? 6 : 7);
        // GlobalHandle is asked with the selector and answers with the handle in the low word and
        // the selector in the high word. For a fixed segment the two are equal.
        const DWORD gh = GlobalHandle(c.moveable ? WORD(h + 1) : h);
        EXPECT_EQ(LOWORD(gh), h);
        EXPECT_EQ(HIWORD(gh), c.moveable ? h + 1 : h);
        EXPECT_EQ(GlobalSize(h), c.size);
        EXPECT_EQ(GlobalSize(HIWORD(gh)), c.size);
        EXPECT_EQ(GlobalFlags(h), c.globalFlags);
        EXPECT_EQ(emu::GlobalHeapBytesInUse(), before + c.size);
        EXPECT_EQ(GlobalFree(HIWORD(gh)), 0);  // freed by its selector
        EXPECT_EQ(emu::GlobalHeapBytesInUse(), before);
    }
}

TEST_F(GlobalHeap, NewSegmentsAreZeroAndLockGivesTheSelectorAtOffsetZero)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4000);
    const FARPTR p = GlobalLock(h);
    ASSERT_EQ(p, MAKELP(h + 1, 0));
    // The buffer starts out non-zero, so a read that copied nothing would not pass for a zeroed
    // segment.
    std::vector<BYTE> bytes(4000, 0xAA);
    FarRead(bytes.data(), p, 4000);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 4000);
    // 4000 is already a multiple of 16, so the segment ends there. A word at 3999 has its second
    // byte at 4000, one past the end, and must fault.
    EXPECT_THROW(FarReadWord(MAKELP(h + 1, 4000 - 1)), emu::GeneralProtectionFault);
}

TEST_F(GlobalHeap, OnlyDiscardableSegmentsCountLocks)
{
    // Moveable, not discardable: "locked" or not, it can be freed.
    const HGLOBAL plain = GlobalAlloc(GHND, 64);
    ASSERT_NE(GlobalLock(plain), 0u);
    ASSERT_NE(GlobalLock(plain), 0u);
    // Two locks have succeeded, yet the count in the low byte of the flags stays 0.
    EXPECT_EQ(GlobalFlags(plain) & GMEM_LOCKCOUNT, 0);
    EXPECT_FALSE(GlobalUnlock(plain));
    EXPECT_EQ(GlobalFree(plain), 0);

    // Discardable: locks count, and a locked one is not freed.
    const HGLOBAL d = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
    ASSERT_NE(GlobalLock(d), 0u);
    ASSERT_NE(GlobalLock(d), 0u);
    EXPECT_EQ(GlobalFlags(d), GMEM_DISCARDABLE | 2);
    EXPECT_EQ(GlobalFree(d), d);
    EXPECT_EQ(GlobalDiscard(d), 0);  // a locked segment is not discarded either
    // The result tells whether the segment is still locked: going from 2 to 1 gives true, and from
    // 1 to 0 gives false.
    EXPECT_TRUE(GlobalUnlock(d));
    EXPECT_FALSE(GlobalUnlock(d));
    EXPECT_FALSE(GlobalUnlock(d));  // unlocking an unlocked segment changes nothing
    EXPECT_EQ(GlobalFlags(d), GMEM_DISCARDABLE);

    // The count never wraps.
    for (int i = 0; i < 255; ++i) {
        ASSERT_NE(GlobalLock(d), 0u);
    }
    // The count is one byte. A 256th lock is refused, since wrapping to 0 would make a segment in
    // use look free to discard.
    EXPECT_EQ(GlobalLock(d), 0u);
    EXPECT_EQ(GlobalFlags(d) & GMEM_LOCKCOUNT, 255);
    // Every lock has to be undone first, as GlobalFree refuses a locked discardable segment.
    for (int i = 0; i < 255; ++i) {
        GlobalUnlock(d);
    }
    EXPECT_EQ(GlobalFree(d), 0);
}

TEST_F(GlobalHeap, ReAllocKeepsSelectorStorageAndContentsAndZeroesGrownBytes)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
    const FARPTR p = GlobalLock(h);
    // The host address of the first byte, kept to show that growing the segment does not move its
    // storage.
    BYTE* host = emu::ResolveFar(p, 1, false);
    FarWrite(p, "KERNEL", 6);
    // Offset 110 is beyond the 100 bytes asked for but inside the segment. The mark shows later
    // whether bytes cut off by shrinking come back.
    FarWriteWord(MAKELP(SELECTOROF(p), 110), 0xBEEF);  // inside the rounded 112 bytes

    ASSERT_EQ(GlobalReAlloc(h, 40000, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(emu::ResolveFar(p, 1, false), host);
    // 40000 is a multiple of 16, so the size is not rounded up.
    EXPECT_EQ(GlobalSize(h), 40000u);
    char text[7] = {};
    FarRead(text, p, 6);
    EXPECT_STREQ(text, "KERNEL");
    EXPECT_EQ(FarReadWord(MAKELP(SELECTOROF(p), 39998)), 0);

    // Shrinking cuts bytes off; growing again brings them back as zero.
    ASSERT_EQ(GlobalReAlloc(SELECTOROF(p), 50, 0), h);
    // 50 rounds up to 64, which puts offset 110 outside the segment. The call was given the
    // selector, and still returned the handle.
    EXPECT_EQ(GlobalSize(h), 64u);
    EXPECT_THROW(FarReadWord(MAKELP(SELECTOROF(p), 110)), emu::GeneralProtectionFault);
    ASSERT_EQ(GlobalReAlloc(h, 200, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    // The segment is now 208 bytes and offset 110 is valid again, but it must read as zero and not
    // as the old 0xBEEF.
    EXPECT_EQ(FarReadWord(MAKELP(SELECTOROF(p), 110)), 0);
    FarRead(text, p, 6);
    EXPECT_STREQ(text, "KERNEL");

    // Too large: refused, nothing changed.
    EXPECT_EQ(GlobalReAlloc(h, 0x10001, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(h), 208u);
}

TEST_F(GlobalHeap, ModifyChangesFlagsOnly)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 300);
    // With GMEM_MODIFY the size argument is ignored: the segment keeps its 304 bytes, although 5
    // is passed.
    EXPECT_EQ(GlobalReAlloc(h, 5, GMEM_MODIFY | GMEM_MOVEABLE | GMEM_DISCARDABLE), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalSize(h), 304u);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), 0);
    EXPECT_EQ(GlobalSize(h), 304u);

    // A fixed segment made moveable gets the moveable handle; its selector stays.
    const HGLOBAL f = GlobalAlloc(GMEM_FIXED, 16);
    const HGLOBAL now = GlobalReAlloc(f, 0, GMEM_MODIFY | GMEM_MOVEABLE);
    // The selector f stays, so the new handle follows from it as f - 1; far pointers already made
    // from f remain valid.
    EXPECT_EQ(now, f - 1);
    EXPECT_EQ(GlobalLock(now), MAKELP(f, 0));
}

TEST_F(GlobalHeap, DiscardKeepsTheHandleAndReAllocBringsItBack)
{
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
    const WORD sel = SelectorOf(h);
    // SelectorOf has locked the segment, and a locked one would not be discarded.
    GlobalUnlock(h);
    FarWriteWord(MAKELP(sel, 0), 0x1234);
    ASSERT_EQ(GlobalDiscard(h), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE | GMEM_DISCARDED);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), 0u);
    // The selector still belongs to the segment but has no memory behind it, so old far pointers
    // fault.
    EXPECT_THROW(FarReadWord(MAKELP(sel, 0)), emu::GeneralProtectionFault);

    ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE);
    // The same selector works again, but the contents are gone: zero, not 0x1234.
    EXPECT_EQ(FarReadWord(MAKELP(sel, 0)), 0);

    const HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 64);
    // A fixed segment cannot be discarded; the call fails and the size stays.
    EXPECT_EQ(GlobalDiscard(fixed), 0);
    EXPECT_EQ(GlobalSize(fixed), 64u);
}

TEST_F(GlobalHeap, HandlesThatNameNothingFailAndChangeNothing)
{
    std::vector<HGLOBAL> live = {GlobalAlloc(GHND, 100), GlobalAlloc(GMEM_FIXED, 50),
                                 GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 32)};
    const HGLOBAL freed = GlobalAlloc(GHND, 16);
    ASSERT_EQ(GlobalFree(freed), 0);
    // Taken after the extra segment has been freed, so that the final comparison covers just the
    // segments still alive.
    const auto before = emu::GlobalSegments();
    const DWORD bytesBefore = emu::GlobalHeapBytesInUse();

    // A segment answers to its selector and, if it is moveable, to its handle as well. Any other
    // value must be rejected.
    auto namesSomething = [&](WORD v) {
        for (const auto& s : before) {
            if (v == s.selector || (s.moveable && v == s.handle)) {
                return true;
            }
        }
        return false;
    };
    std::mt19937 random(7);
    // The chosen values include both names of a freed segment, and the fixed segment's selector
    // minus one, which would be its handle if it were moveable.
    std::vector<WORD> bogus = {0, freed, WORD(freed + 1), 0xFFFF, 0x0007, 0x1000, WORD(live[1] - 1)};
    for (int i = 0; i < 3000; ++i) {
        bogus.push_back(static_cast<WORD>(random()));
    }
    for (WORD v : bogus) {
        if (namesSomething(v)) {
            // A random value may hit a live segment; the calls below would then succeed and free
            // it.
            continue;
        }
        SCOPED_TRACE(v);
        EXPECT_EQ(GlobalLock(v), 0u);
        EXPECT_FALSE(GlobalUnlock(v));
        EXPECT_EQ(GlobalSize(v), 0u);
        EXPECT_EQ(GlobalFlags(v), 0);
        EXPECT_EQ(GlobalHandle(v), 0u);
        EXPECT_EQ(GlobalReAlloc(v, 64, GMEM_MOVEABLE), 0);
        EXPECT_EQ(GlobalReAlloc(v, 0, GMEM_MODIFY | GMEM_DISCARDABLE | GMEM_MOVEABLE), 0);
        // GlobalFree returns 0 on success and the handle it was given on failure, unlike the other
        // calls here, which fail with 0.
        EXPECT_EQ(GlobalFree(v), v);
    }
    const auto after = emu::GlobalSegments();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].selector, before[i].selector);
        EXPECT_EQ(after[i].size, before[i].size);
        EXPECT_EQ(after[i].flags, before[i].flags);
    }
    EXPECT_EQ(emu::GlobalHeapBytesInUse(), bytesBefore);
}

TEST_F(GlobalHeap, SystemSegmentsAreNotTheProgramsToFreeOrResize)
{
    ASSERT_NE(__B000H, 0);
    // Getting the same value back means that the free was refused.
    EXPECT_EQ(GlobalFree(__B000H), __B000H);
    EXPECT_EQ(GlobalReAlloc(__B000H, 16, 0), 0);
    EXPECT_EQ(GlobalDiscard(__B000H), 0);
    EXPECT_EQ(GlobalSize(__B000H), 4096u);
}

// The host storage of freed segments serves the segments made after them, on the same machine or
// the next one: whatever the freed ones held, every new segment reads as zero through all of its
// 64 KB. More segments are made than freed ones are kept, so that each kept one is taken again.
TEST(GlobalHeapStorage, SegmentsMadeAfterOthersAreFreedReadAsZero)
{
    struct Case {
        bool reboot;        // freed by the machine's end, or by GlobalFree
        DWORD limitAtFree;  // the limit the written segment has when it goes
    };
    // A small limit at the end matters because bytes beyond it were written earlier: clearing only
    // 0x100 bytes of such storage would leave the pattern in the rest.
    const Case cases[] = {{false, 0x10000}, {false, 0x100}, {true, 0x10000}, {true, 0x2000}};
    std::vector<BYTE> bytes(0x10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reboot " << c.reboot << " limit " << c.limitAtFree);
        emu::Boot();
        std::vector<HGLOBAL> written;
        for (int i = 0; i < 8; ++i) {
            const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0x10000);
            ASSERT_NE(h, 0);
            // The patterns run from 0xA5 to 0xAC, never zero, so any leftover byte lowers the
            // count of zeros below.
            std::fill(bytes.begin(), bytes.end(), BYTE(0xA5 + i));
            FarWrite(GlobalLock(h), bytes.data(), 0x10000);
            ASSERT_EQ(GlobalReAlloc(h, c.limitAtFree, GMEM_MOVEABLE), h);
            written.push_back(h);
        }
        if (c.reboot) {
            emu::Boot();
        } else {
            for (HGLOBAL h : written) ASSERT_EQ(GlobalFree(h), 0);
        }
        for (int i = 0; i < 80; ++i) {
            const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
            ASSERT_NE(h, 0);
            // Growing from 16 bytes to 64 KB brings the whole storage into view, including the
            // part outside the first, small limit.
            ASSERT_EQ(GlobalReAlloc(h, 0x10000, GMEM_MOVEABLE), h);
            FarRead(bytes.data(), GlobalLock(h), 0x10000);
            ASSERT_EQ(std::count(bytes.begin(), bytes.end(), 0), 0x10000) << "segment " << i;
        }
        emu::Shutdown();
    }
}

TEST(GlobalHeapLimits, TotalSizeLimitFailsCleanlyAndFreeingMakesRoom)
{
    emu::Boot();
    // A first boot measures what the system's own segments take. The limit for the second boot
    // then leaves room for exactly four 64 KB segments.
    const DWORD system = emu::GlobalHeapBytesInUse();
    emu::SystemOptions options;
    options.globalHeapLimit = system + 4 * 0x10000;
    emu::Boot(options);
    std::vector<HGLOBAL> got;
    // Allocates until the heap refuses; the failed handle 0 ends the loop and is not stored.
    for (HGLOBAL h; (h = GlobalAlloc(GHND, 0x10000)) != 0;) {
        got.push_back(h);
    }
    ASSERT_EQ(got.size(), 4u);
    const size_t segments = emu::GlobalSegments().size();
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0);
    EXPECT_EQ(emu::GlobalSegments().size(), segments);
    EXPECT_EQ(emu::GlobalHeapBytesInUse(), options.globalHeapLimit);

    // Growing fails the same way, and leaves the segment as it was.
    ASSERT_EQ(GlobalReAlloc(got[0], 0x8000, GMEM_MOVEABLE), got[0]);
    // Shrinking to 0x8000 freed 0x8000 bytes, and this takes half of them. With 0x4000 left,
    // growing to 0xC010 is 16 bytes too much, while 0xC000 fits exactly.
    ASSERT_NE(GlobalAlloc(GHND, 0x4000), 0);
    EXPECT_EQ(GlobalReAlloc(got[0], 0xC010, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(got[0]), 0x8000u);
    EXPECT_EQ(GlobalReAlloc(got[0], 0xC000, GMEM_MOVEABLE), got[0]);
    EXPECT_EQ(emu::GlobalHeapBytesInUse(), options.globalHeapLimit);

    ASSERT_EQ(GlobalFree(got[1]), 0);
    // The freed 64 KB is just enough for a new segment of the full size.
    EXPECT_NE(GlobalAlloc(GHND, 0x10000), 0);
    emu::Shutdown();
}

TEST(GlobalHeapLimits, DescriptorExhaustionFailsCleanlyWithoutLeaks)
{
    emu::Boot();
    const size_t system = emu::GlobalSegments().size();
    std::vector<HGLOBAL> got;
    // At 16 bytes each, the selectors run out long before memory becomes a concern.
    for (HGLOBAL h; (h = GlobalAlloc(GMEM_MOVEABLE, 16)) != 0;) {
        got.push_back(h);
    }
    // A selector's upper 13 bits index 8192 descriptors. 0x200 of them are not given out, which
    // leaves 7680 for the system's and the test's segments together.
    EXPECT_EQ(got.size() + system, 8192u - 0x200u);
    const DWORD bytes = emu::GlobalHeapBytesInUse();
    // A segment needs both memory and a descriptor. When no descriptor is left, the byte count
    // must stay as it was.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 16), 0);
    EXPECT_EQ(emu::GlobalHeapBytesInUse(), bytes);
    EXPECT_EQ(emu::GlobalSegments().size(), got.size() + system);

    for (HGLOBAL h : got) {
        ASSERT_EQ(GlobalFree(h), 0);
    }
    EXPECT_EQ(emu::GlobalSegments().size(), system);
    EXPECT_NE(GlobalAlloc(GMEM_FIXED, 16), 0);
    emu::Shutdown();
}

// A model of what every live segment should report, checked after each random operation.
TEST(GlobalHeapModel, RandomOperationsMatchTheModel)
{
    emu::SystemOptions options;
    // 256 KB holds at most seven segments of the largest size tried, so requests also run into the
    // limit.
    options.globalHeapLimit = 0x40000;
    emu::Boot(options);
    struct Model {
        // The rounded size, or 0 while the segment is discarded.
        DWORD size;
        bool discardable;
        bool discarded;
        // Goes up only for discardable segments; for the others it stays 0 however often they are
        // locked.
        int locks;
        // The value expected in the segment's first byte, 0 until a lock step writes to it.
        BYTE fill;
    };
    std::map<HGLOBAL, Model> model;
    const DWORD system = emu::GlobalHeapBytesInUse();
    std::mt19937 random(12345);
    // Picks a live handle about seven times in eight, and otherwise a random word, so that failing
    // calls are mixed in.
    auto pick = [&]() -> HGLOBAL {
        if (model.empty() || random() % 8 == 0) {
            return static_cast<HGLOBAL>(random());  // probably nothing
        }
        auto it = model.begin();
        std::advance(it, random() % model.size());
        return it->first;
    };
    // Adding 15 and clearing the low four bits rounds up to 16: 1 gives 16, 16 stays 16, and 17
    // gives 32.
    auto rounded = [](DWORD n) { return (n + 15) & ~15u; };
    auto used = [&] {
        DWORD sum = system;
        for (auto& [h, m] : model) {
            sum += m.size;
        }
        return sum;
    };
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const HGLOBAL h = pick();
        auto it = model.find(h);
        switch (random() % 6) {
        case 0: {
            const bool discardable = random() % 2;
            const DWORD bytes = random() % 0x9000;
            const HGLOBAL got = GlobalAlloc(GMEM_MOVEABLE | (discardable ? GMEM_DISCARDABLE : 0), bytes);
            // The model does not hold the new segment yet, so used() is still the total from
            // before the call.
            const bool fits = used() + rounded(bytes) <= options.globalHeapLimit;
            ASSERT_EQ(got != 0, fits);
            if (got != 0) {
                // The heap must not hand out a handle that is still live.
                ASSERT_EQ(model.count(got), 0u);
                model[got] = {rounded(bytes), discardable, bytes == 0, 0, 0};
            }
            break;
        }
        case 1: {
            const HGLOBAL r = GlobalFree(h);
            // Only discardable segments can have locks in the model, so the others can always be
            // freed.
            const bool freed = it != model.end() && it->second.locks == 0;
            ASSERT_EQ(r, freed ? 0 : h);
            if (freed) {
                model.erase(it);
            }
            break;
        }
        case 2: {
            const FARPTR p = GlobalLock(h);
            // Locking fails on a discarded segment, which has no memory to point to, and when the
            // count is already at 255.
            const bool ok = it != model.end() && !it->second.discarded && it->second.locks < 255;
            ASSERT_EQ(p != 0, ok);
            if (ok) {
                ASSERT_EQ(p, MAKELP(h + 1, 0));
                if (it->second.discardable) {
                    ++it->second.locks;
                }
                const BYTE fill = static_cast<BYTE>(random());
                // The whole segment is overwritten, up to its last byte, so a size that the heap
                // and the model disagree on could fault here.
                std::vector<BYTE> bytes(it->second.size, fill);
                FarWrite(p, bytes.data(), it->second.size);
                it->second.fill = fill;
            }
            break;
        }
        case 3:
            GlobalUnlock(h);
            // Unlocking at zero changes nothing, so the model must not go negative.
            if (it != model.end() && it->second.locks > 0) {
                --it->second.locks;
            }
            break;
        case 4: {
            const DWORD bytes = random() % 0x9000;
            const HGLOBAL r = GlobalReAlloc(h, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
            bool ok = false;
            if (it != model.end()) {
                Model& m = it->second;
                if (bytes == 0) {
                    // Size 0 discards the segment, even one not marked discardable, unless it is
                    // locked.
                    ok = m.locks == 0;
                } else {
                    // Shrinking always fits. For growth the old size is taken out first: with
                    // 0x1000 replaced by 0x3000, the total rises by just 0x2000.
                    ok = rounded(bytes) <= m.size || used() - m.size + rounded(bytes) <= options.globalHeapLimit;
                }
                if (ok) {
                    // Discarding drops the contents, and a segment brought back starts as zeros.
                    // Any other resize keeps the first byte.
                    if (bytes == 0 || m.discarded) {
                        m.fill = 0;
                    }
                    m.discarded = bytes == 0;
                    m.size = rounded(bytes);
                }
            }
            ASSERT_EQ(r, ok ? h : 0);
            break;
        }
        case 5:
            if (it != model.end() && !it->second.discarded && it->second.size != 0) {
                // Contents survive every operation; grown bytes are zero.
                const WORD sel = static_cast<WORD>(h + 1);
                // Only the first byte is compared: later ones may have been cut off and grown back
                // as zero, which the single fill value cannot express.
                ASSERT_EQ(emu::ResolveFar(MAKELP(sel, 0), 1, false)[0], it->second.fill);
            }
            break;
        }
        // All live segments are checked, not just the one operated on, so a change to a neighbour
        // shows up at the step that caused it.
        for (const auto& [handle, m] : model) {
            ASSERT_EQ(GlobalSize(handle), m.discarded ? 0 : m.size);
            ASSERT_EQ(GlobalFlags(handle),
                      (m.discardable ? GMEM_DISCARDABLE : 0) | (m.discarded ? GMEM_DISCARDED : 0) | m.locks);
        }
        ASSERT_EQ(emu::GlobalHeapBytesInUse(), used());
    }
    emu::Shutdown();
}

}  // namespace
