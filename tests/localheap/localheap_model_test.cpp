// Long random runs of every local heap operation, bogus handles among them, against a model of
// what each handle must hold. After every step the heap check passes and the heap walker's view
// matches the model; a call on a number that is no handle leaves every byte as it was.
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "tests/localheap/heap_fixture.h"

namespace {

// The test's record of one live handle. While a block is discarded, asked is 0 and content is
// empty; otherwise content holds exactly asked bytes, the ones Write last put there.
struct Block {
    bool moveable = false;
    bool discardable = false;
    bool discarded = false;
    BYTE locks = 0;
    // The heap may round a request up, so sizes are checked as at least asked, and only these
    // bytes are compared.
    WORD asked = 0;
    WORD lockedAt = 0;          // offset while locked (locked blocks never move)
    std::vector<BYTE> content;  // what the program wrote
};

// Each Do function makes one heap call, asserts its result from the state held in the model, then
// updates the model. Verify compares the two only after that.
class Model : public HeapTest {
protected:
    void SetUp() override
    {
        // Skips HeapTest::SetUp, which would build a 4096-byte heap first. Many random requests
        // are larger than the 1024 bytes given here.
        BootedMachine::SetUp();
        MakeHeap(1024);
    }

    // A choice listed twice is twice as likely. The whole list is evaluated before the pick, so an
    // rng() in it is drawn even when it is not chosen.
    WORD Pick(std::initializer_list<WORD> choices) { return choices.begin()[Rand(static_cast<int>(choices.size()))]; }
    int Rand(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    WORD RandomSize()
    {
        switch (Rand(10)) {
        case 0:
            return 0;
        case 1:
            return static_cast<WORD>(1000 + Rand(9000));
        default:
            return static_cast<WORD>(1 + Rand(300));
        }
    }
    WORD RandomFlags()
    {
        WORD flags = Pick({LMEM_FIXED, LMEM_MOVEABLE, LMEM_MOVEABLE, LMEM_MOVEABLE | LMEM_DISCARDABLE});
        for (WORD extra : {LMEM_ZEROINIT, LMEM_NOCOMPACT, LMEM_NODISCARD})
            if (Rand(4) == 0) flags |= extra;
        return flags;
    }
    // The model must not be empty, or Rand would divide by zero. Run and Bogus both check this
    // before calling.
    HLOCAL LiveHandle()
    {
        auto it = model.begin();
        std::advance(it, Rand(static_cast<int>(model.size())));
        return it->first;
    }
    // A number that names no live block, chosen to look like one as often as not.
    HLOCAL Bogus()
    {
        // Some cases can hit a live handle, so the loop draws again until the number is not in the
        // model. It can end because 0 is never stored there.
        for (;;) {
            HLOCAL h = 0;
            switch (Rand(6)) {
            case 0:
                h = static_cast<HLOCAL>(rng());
                break;
            case 1:
                // 0xFFFC and 0xFFFE act as -4 and -2 once the sum is cut to 16 bits: 0x0102 +
                // 0xFFFC gives 0x00FE.
                h = model.empty() ? 0 : static_cast<HLOCAL>(LiveHandle() + Pick({2, 4, 8, 0xFFFC, 0xFFFE, 1}));
                break;
            case 2:
                h = history.empty() ? 0 : history[Rand(static_cast<int>(history.size()))];
                break;
            case 3:
                h = FarReadWord(MAKELP(sel, 6)) + Pick({0, 4, 8});
                break;
            case 4: {
                emu::LocalHeapWalk walk = emu::WalkLocalHeap(sel);
                const emu::LocalBlockInfo& b = walk.blocks[Rand(static_cast<int>(walk.blocks.size()))];
                h = static_cast<HLOCAL>(b.offset + Pick({0, 2, 4, 6, 10}));
                break;
            }
            default:
                h = 0;
            }
            if (!model.count(h)) return h;
        }
    }

    // Set b.asked first, since it decides how much is written. The offset comes from the walker
    // and not from LocalLock, so lock counts stay as they were.
    void Write(HLOCAL h, Block& b)
    {
        WORD offset = OffsetOf(h);
        b.content.resize(b.asked);
        for (BYTE& c : b.content) c = static_cast<BYTE>(rng());
        if (b.asked) std::memcpy(At(offset, b.asked), b.content.data(), b.asked);
    }

    void DoAlloc()
    {
        WORD flags = RandomFlags();
        WORD bytes = RandomSize();
        HLOCAL h = LocalAlloc(flags, bytes);
        // Set before the test for failure, because an allocation that finds no room may still have
        // discarded blocks while trying. With either flag given, Verify accepts no discard.
        mayHaveDiscarded = !(flags & (LMEM_NOCOMPACT | LMEM_NODISCARD));
        if (h == 0) return;
        ASSERT_FALSE(model.count(h)) << "handed out twice: " << h;
        Block b;
        b.moveable = flags & LMEM_MOVEABLE;
        b.discardable = b.moveable && (flags & LMEM_DISCARDABLE);
        // A moveable request for 0 bytes yields a handle without memory, which counts as discarded
        // from the start. A fixed block of 0 bytes does not.
        b.discarded = b.moveable && bytes == 0;
        b.asked = b.discarded ? 0 : bytes;
        if (!b.discarded) {
            ASSERT_GE(LocalSize(h), bytes);
            if (flags & LMEM_ZEROINIT) {
                // Checks the full LocalSize, so bytes added by rounding must be zero too.
                const BYTE* data = At(OffsetOf(h), LocalSize(h));
                for (WORD i = 0; i < LocalSize(h); ++i) ASSERT_EQ(data[i], 0) << "not zeroed";
            }
            Write(h, b);
        }
        model[h] = b;
        history.push_back(h);
    }

    void DoReAlloc()
    {
        HLOCAL h = LiveHandle();
        Block& b = model[h];
        WORD bytes = Rand(4) == 0 ? 0 : RandomSize();
        WORD flags = static_cast<WORD>(RandomFlags() | (Rand(3) == 0 ? LMEM_MODIFY : 0));
        // Must be read before the call, which may change it; the zero check below starts from it.
        WORD oldSize = LocalSize(h);
        HLOCAL result = LocalReAlloc(h, bytes, flags);
        mayHaveDiscarded = !(flags & (LMEM_NOCOMPACT | LMEM_NODISCARD | LMEM_MODIFY));
        if (flags & LMEM_MODIFY) {
            // With LMEM_MODIFY the size is ignored and only attributes change. A fixed block
            // refuses if the flags ask for moveable or discardable.
            bool ok = b.moveable || !(flags & (LMEM_DISCARDABLE | LMEM_MOVEABLE));
            ASSERT_EQ(result, ok ? h : 0);
            if (b.moveable) b.discardable = flags & LMEM_DISCARDABLE;
            return;
        }
        if (bytes == 0) {
            // Size 0 asks for a discard, which needs a moveable, unlocked block and LMEM_MOVEABLE
            // in the flags. Otherwise the result is 0 and the model stays unchanged.
            bool ok = b.moveable && (flags & LMEM_MOVEABLE) && b.locks == 0;
            ASSERT_EQ(result, ok ? h : 0);
            if (ok) {
                b.discarded = true;
                b.asked = 0;
                b.content.clear();
            }
            return;
        }
        if (result == 0) return;  // no room: the model keeps what it had
        // A fixed block's handle is its offset, so moving it changes the handle. The record is
        // copied before the erase, after which b no longer refers to anything; that is why the
        // entry is looked up again as now.
        if (!b.moveable && result != h) {
            ASSERT_TRUE(flags & LMEM_MOVEABLE) << "a fixed block moved unasked";
            model[result] = b;
            model.erase(h);
            h = result;
        }
        Block& now = model[h];
        ASSERT_EQ(result, h);
        ASSERT_GE(LocalSize(h), bytes);
        const BYTE* data = At(OffsetOf(h), LocalSize(h));
        // With 200 bytes written, shrinking to 50 compares 50 and growing to 300 compares 200. A
        // discarded block has nothing to compare.
        size_t kept = std::min<size_t>(now.content.size(), bytes);
        if (kept) {
            ASSERT_EQ(std::memcmp(data, now.content.data(), kept), 0) << "contents lost";
        }
        if (flags & LMEM_ZEROINIT) {
            // Starts at the old block size and not at asked, because rounding bytes already in the
            // block were not added by this call. A discarded block gets all its memory anew, so it
            // is checked from 0.
            WORD from = now.discarded ? 0 : oldSize;
            for (WORD i = from; i < LocalSize(h); ++i) ASSERT_EQ(data[i], 0) << "added bytes not zero";
        }
        if (now.locks) {
            ASSERT_EQ(OffsetOf(h), now.lockedAt) << "a locked block moved";
        }
        now.discarded = false;
        now.asked = bytes;
        Write(h, now);
    }

    void DoFree()
    {
        HLOCAL h = LiveHandle();
        Block& b = model[h];
        HLOCAL result = LocalFree(h);
        // Only a locked moveable block refuses to be freed, and then the handle comes back and the
        // record stays.
        if (b.moveable && b.locks) {
            ASSERT_EQ(result, h);
        } else {
            ASSERT_EQ(result, 0);
            model.erase(h);
        }
    }

    void DoLock()
    {
        HLOCAL h = LiveHandle();
        Block& b = model[h];
        WORD offset = LocalLock(h);
        // The count stops at 0xFF: a further lock fails and leaves it there, so the model's BYTE
        // never wraps.
        if (b.discarded || (b.moveable && b.locks == 0xFF)) {
            ASSERT_EQ(offset, 0);
            return;
        }
        ASSERT_EQ(offset, OffsetOf(h));
        if (!b.moveable) {
            ASSERT_EQ(offset, h);
            return;
        }
        // Only the first lock records the offset; nested locks must find the block in the same
        // place.
        if (b.locks++ == 0) b.lockedAt = offset;
    }

    void DoUnlock()
    {
        HLOCAL h = LiveHandle();
        Block& b = model[h];
        BOOL stillLocked = LocalUnlock(h);
        if (b.moveable && b.locks) --b.locks;
        // The result tells whether locks remain: going from 2 to 1 gives nonzero, from 1 to 0
        // gives zero. An unlock at 0 leaves the count at 0.
        ASSERT_EQ(stillLocked != 0, b.moveable && b.locks != 0);
    }

    void DoBogus()
    {
        HLOCAL h = Bogus();
        // Taken after Bogus has chosen, and covers the whole segment, so a stray write outside the
        // heap shows as well.
        std::vector<BYTE> before = Bytes();
        switch (Rand(7)) {
        case 0:
            ASSERT_NE(LocalFree(h), 0) << h;
            break;
        case 1:
            ASSERT_EQ(LocalLock(h), 0) << h;
            break;
        case 2:
            ASSERT_EQ(LocalUnlock(h), 0) << h;
            break;
        case 3:
            ASSERT_EQ(LocalSize(h), 0) << h;
            break;
        case 4:
            ASSERT_EQ(LocalFlags(h), 0) << h;
            break;
        case 5:
            ASSERT_EQ(LocalReAlloc(h, RandomSize(), static_cast<WORD>(rng())), 0) << h;
            break;
        default: {
            // LocalHandle takes an offset, so a number that is no handle may still be the data
            // offset of a moveable block and rightly give a result. The zero check is skipped
            // then.
            bool isData = false;
            for (const emu::LocalBlockInfo& b : emu::WalkLocalHeap(sel).blocks)
                isData |= b.handle != 0 && b.offset == h;
            if (!isData) {
                ASSERT_EQ(LocalHandle(h), 0) << h;
            }
        }
        }
        ASSERT_EQ(Bytes(), before) << "a bogus handle changed the heap: " << h;
    }

    // The heap's view against the model, after any step.
    void Verify()
    {
        ASSERT_TRUE(emu::CheckLocalHeap(sel).ok) << Problems(sel);
        emu::LocalHeapWalk walk = emu::WalkLocalHeap(sel);
        ASSERT_TRUE(walk.valid);
        std::map<HLOCAL, emu::LocalBlockInfo> present;
        for (const emu::LocalBlockInfo& b : walk.blocks)
            if (b.handle) present[b.handle] = b;
        std::set<HLOCAL> discarded(walk.discardedHandles.begin(), walk.discardedHandles.end());
        // Equal counts, together with the lookup of each model handle below, show that the heap
        // holds no handle the model lacks.
        ASSERT_EQ(present.size() + discarded.size(), model.size());
        for (auto& [h, b] : model) {
            // No call reports which blocks the heap discarded to make room, so the model learns of
            // it here, provided the last step allowed it and the block was discardable and
            // unlocked.
            if (!b.discarded && discarded.count(h)) {
                // The heap may discard an unlocked discardable block to make room.
                ASSERT_TRUE(mayHaveDiscarded && b.discardable && b.locks == 0) << "discarded wrongly: " << h;
                b.discarded = true;
                b.asked = 0;
                b.content.clear();
            }
            ASSERT_EQ(b.discarded, discarded.count(h) == 1) << h;
            WORD flags = LocalFlags(h);
            // The low byte is the lock count, so a discardable block locked twice must give
            // 0x0F02. Fixed blocks must give 0.
            WORD expected =
                static_cast<WORD>((b.discardable ? 0x0F00 : 0) | (b.discarded ? LMEM_DISCARDED : 0) | b.locks);
            ASSERT_EQ(flags, b.moveable ? expected : 0) << h;
            if (b.discarded) {
                ASSERT_EQ(LocalSize(h), 0);
                continue;
            }
            const emu::LocalBlockInfo& info = present.at(h);
            ASSERT_GE(info.size, b.asked);
            ASSERT_EQ(LocalSize(h), info.size);
            ASSERT_EQ(LocalHandle(info.offset), h);
            if (!b.moveable) {
                ASSERT_EQ(info.offset, h);
            }
            if (b.locks) {
                ASSERT_EQ(info.offset, b.lockedAt) << "a locked block moved";
            }
            if (b.asked) {
                ASSERT_EQ(std::memcmp(At(info.offset, b.asked), b.content.data(), b.asked), 0) << h;
            }
        }
        // Permission to discard lasts for one step; the next call must grant it again.
        mayHaveDiscarded = false;
    }

    void Run(unsigned seed, int steps)
    {
        rng.seed(seed);
        for (int step = 0; step < steps; ++step) {
            // Drawn even when the model is empty, where only an allocation is possible. Otherwise
            // the shares are 25 allocate, 15 reallocate, 12 free, 10 lock, 10 unlock, 3 compact, 2
            // shrink and 23 bogus.
            int op = Rand(100);
            if (model.empty() || op < 25) {
                DoAlloc();
            } else if (op < 40) {
                DoReAlloc();
            } else if (op < 52) {
                DoFree();
            } else if (op < 62) {
                DoLock();
            } else if (op < 72) {
                DoUnlock();
            } else if (op < 75) {
                LocalCompact(Pick({0, 1, 100, 2000, 0xFFFF, static_cast<WORD>(rng())}));
                mayHaveDiscarded = true;
            } else if (op < 77) {
                // mayHaveDiscarded stays false here, so a shrink that discards a block fails in
                // Verify.
                LocalShrink(sel, static_cast<WORD>(Rand(0x10000)));
            } else {
                DoBogus();
            }
            // A failed ASSERT returns only from its own helper, so it is checked here, before
            // Verify reads a model that may be half updated.
            if (HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed << " step " << step;
                return;
            }
            Verify();
            if (HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed << " step " << step;
                return;
            }
        }
    }

    std::mt19937 rng;
    std::map<HLOCAL, Block> model;
    // Handles from DoAlloc, kept after they are freed so that Bogus can offer stale ones.
    std::vector<HLOCAL> history;
    bool mayHaveDiscarded = false;
};

TEST_F(Model, RandomRunsKeepEveryPromise)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        // LocalInit below starts a new heap in the same segment, so handles from the previous seed
        // mean nothing any more.
        model.clear();
        history.clear();
        ASSERT_TRUE(LocalInit(sel, 0, static_cast<WORD>(GlobalSize(sel) - 1)));
        Run(seed, 1000);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Model, RandomRunsInASegmentThatCannotGrow)
{
    // The heap lies in the middle of its segment, so every room must come from inside.
    HGLOBAL segment = GlobalAlloc(GHND, 8192);
    // Replaces the fixture's segment, so that Bytes, At and Verify all look at the new one.
    sel = SELECTOROF(GlobalLock(segment));
    // The end is inclusive: 1024 to 4095 gives 3072 bytes. Larger requests must fail, which
    // DoAlloc and DoReAlloc accept as a result of 0.
    ASSERT_TRUE(LocalInit(sel, 1024, 4095));
    // LocalAlloc and the other handle calls take no selector and work on the current DS, so this
    // must come before Run.
    SetCurrentDS(sel);
    Run(7, 1500);
}

}  // namespace
