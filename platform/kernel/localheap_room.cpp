// Making room in a local heap: compaction, discarding, growing and shrinking its segment.
#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel_state.h"
#include "platform/kernel/localheap_heap.h"
#include "platform/win16.h"

namespace emu::localheap {

using namespace layout;

// obtain past its fast paths (see obtain, inline in localheap_heap.h): a request they did not
// serve, on any heap.
WORD Heap::obtainGeneral(DWORD need, WORD flags, WORD blockType)
{
    if (need > kMaxBlockBytes) return 0;
    WORD arena = findFit(need);
    if (arena == 0 && !(flags & LMEM_NOCOMPACT)) {
        // Without a free block nothing slides and nothing new fits (a fill that grows the heap).
        if (index_->hasFree()) {
            compactAll();
            arena = findFit(need);
        }
        if (!(flags & LMEM_NODISCARD)) {
            while (arena == 0 && discardOne()) {
                compactAll();
                arena = findFit(need);
            }
        }
    }
    if (arena == 0 && growFor(need)) {
        if (WORD taken = takeSoleLast(need, blockType)) return taken;  // the bytes just gained
        arena = findFit(need);
    }
    if (arena != 0) carve(arena, need, blockType);
    return arena;
}

// A filling heap's case, before and after each growth: its one free block is its last block and
// the whole free list. That block is the lowest fit, and this takes it as findFit and carve would
// (the same words written in the same places, the index left the same), with each check made
// once. Returns 0, having changed nothing, in every other case, which the general path serves.
WORD Heap::takeSoleLast(DWORD need, WORD blockType)
{
    HeapIndex* const index = index_;
    const WORD end = last_;
    const WORD info = info_;
    // Open checked that the information block's 16 bytes and the sentinel's header lie inside the
    // segment, and each growth since checked the new sentinel's. The block taken lies past the
    // information block's words and below the sentinel, at a multiple of 4 as both are, so its
    // header is inside too, and so are its free links once it holds 8 bytes or more (checked
    // before they are read); none of these words is one of the information block's. The
    // segment's bytes are held in a local, so that the stores to them do not make the compiler
    // read the heap's members again.
    BYTE* const seg = bytes_.data();
    auto load = [seg](DWORD at) {
        WORD value;
        std::memcpy(&value, seg + at, sizeof value);
        return value;
    };
    auto store = [seg](DWORD at, WORD value) { std::memcpy(seg + at, &value, sizeof value); };
    const WORD arena = load(info + kInfoFreeList);  // the head of the free list
    if (arena < info + kInfoSize || arena >= end || arena % 4 != 0 || need < kMinBlock) return 0;
    const WORD header = load(arena);
    if (load(arena + 2) != end || (header & kTypeMask) != kTypeFree) return 0;
    const DWORD have = DWORD{end} - arena;
    if (have < need) return 0;
    if (load(arena + kFreeNext) != 0 || load(arena + kFreePrev) != 0) return 0;  // the whole free list
    // And the index's one free block, with the bytes: the block lowestFit gives.
    if (!index->isSoleFree(arena, need)) return 0;

    if (have - need >= kMinBlock) {
        // The rest, 8 bytes or more below the sentinel, becomes the one free block and the
        // whole free list.
        const auto rest = static_cast<WORD>(arena + need);
        store(rest, arena | kTypeFree);
        store(rest + 2, end);
        store(end, rest | (load(end) & kTypeMask));
        store(arena + 2, rest);
        store(rest + kFreeNext, 0);
        store(rest + kFreePrev, 0);
        store(info + kInfoFreeList, rest);
        index->addBlock(rest);
        index->replaceSoleFree(arena, rest, have - need);
    } else {
        store(info + kInfoFreeList, 0);  // the block leaves the free list empty
        index->removeSoleFree(arena);
    }
    store(arena, static_cast<WORD>((header & ~kTypeMask) | blockType));
    return arena;
}

// Slides every unlocked moveable block toward the start of the heap, so that the free bytes
// between two blocks that cannot move (fixed or locked) become one free block, directly before
// the block that stopped them. One pass from each free block: the blocks before the lowest free
// block, and those between a block that stopped a slide and the next free block, stay as they
// are. The free list is then linked afresh in address order, the highest block first. The
// index's largest free sizes are worked out once, after the pass.
void Heap::compactAll()
{
    constexpr DWORD kPrefetchAhead = 512;
    WORD run = index_->lowestFit(1);  // where the next block slides to
    if (run == 0) return;             // nothing can slide, and the free list is empty already
    const WORD end = last();
    const WORD start = run;
    DWORD steps = walkLimit();
    bool damaged = false;
    // The pass holds the segment and the index's block starts in locals: its stores to the
    // segment's bytes could otherwise alias any member the loop reads. Every arena below the
    // sentinel has its header inside the segment (Open checked the sentinel), and so has every
    // block that ends at or before it: the slide reads and writes them unchecked. Entries are any
    // word a block holds, and stay checked.
    BYTE* const seg = bytes_.data();
    const DWORD segSize = bytes_.size();
    const HeapIndex::BlockStarts starts = index_->blockStarts();  // every arena of the pass is below end
    auto load = [seg](DWORD at) {
        WORD value;
        std::memcpy(&value, seg + at, sizeof value);
        return value;
    };
    auto store = [seg](DWORD at, WORD value) { std::memcpy(seg + at, &value, sizeof value); };
    // A header's two words, previous link and type below, next link above, in one load or store.
    auto loadHeader = [seg](DWORD at) {
        uint32_t value;
        std::memcpy(&value, seg + at, sizeof value);
        return value;
    };
    // The walk's next link read on its own, at a pointer that takes in the 2 bytes of its place in
    // the header: each load's address is then the link the load before it gave, with nothing to
    // work out in between, which is what the walk waits on from block to block.
    const BYTE* const nextLinks = seg + 2;
    auto loadNext = [nextLinks](DWORD at) {
        WORD value;
        std::memcpy(&value, nextLinks + at, sizeof value);
        return DWORD{value};
    };
    // The free blocks the slides leave, in the machine's buffer for them: its storage stays from
    // one pass to the next, so that a pass allocates nothing on the host.
    std::vector<HeapIndex::FreeBlock>& left = kernel::Kernel().localHeapCompactBlocks;
    left.clear();
    WORD reached = 0;  // where the last slide ended
    while (run != 0) {
        if (run <= first() || run >= end || (load(run) & kTypeMask) != kTypeFree) {
            damaged = true;  // the index is out of step with the segment
            break;
        }
        DWORD before = load(run) & ~kTypeMask;
        DWORD to = run;  // the pass's own copy: stores through `seg` cannot change it
        DWORD a = run;
        // One comparison for both ends: after > a and after <= end, with a below end.
        auto chainBroken = [&](DWORD at, DWORD after) { return after - at - 1 >= end - at || steps-- == 0; };
        if (DWORD after = loadHeader(a) >> 16; chainBroken(a, after)) {
            damaged = true;
        } else {
            a = after;  // the free block the slide starts from stays in the index's block starts
        }
        while (a != end && !damaged) {
            // The walk goes up the segment: ask for its bytes ahead, as each header's load waits
            // on the one before.
            __builtin_prefetch(seg + a + kPrefetchAhead);
            DWORD after = loadNext(a);
            DWORD header = load(a);
            if (chainBroken(a, after)) {
                damaged = true;  // a damaged chain: leave the rest as it is
                break;
            }
            DWORD blockType = header & kTypeMask;
            if (blockType == kTypeFree) {
                starts.remove(a);
                a = after;
                continue;
            }
            if (blockType != kTypeMoveable) break;  // a fixed block ends the slide
            DWORD entry = load(a + kBackLink);
            // An entry whose lock count lies inside has its address word inside too.
            const bool entryInside = entry + kEntryLocks < segSize;
            if (entryInside && seg[entry + kEntryLocks] != 0) break;  // and so does a locked one
            DWORD size = after - a;
            uint32_t moved = (before | kTypeMoveable) | (to + size) << 16;
            starts.remove(a);
            starts.add(to);
            std::memmove(seg + to, seg + a, size);
            if (entryInside || entry + kEntryAddress + 2 <= segSize)
                store(entry + kEntryAddress, static_cast<WORD>(to + kMoveableData));
            std::memcpy(seg + to, &moved, sizeof moved);
            before = to;
            to += size;
            a = after;
        }
        run = static_cast<WORD>(to);
        // The free blocks the slide passed go; what it left behind is the one free block.
        reached = a;
        if (run < a) {
            store(run, static_cast<WORD>(before | kTypeFree));
            store(run + 2, static_cast<WORD>(a));
            store(a, static_cast<WORD>(run | (load(a) & kTypeMask)));
            starts.add(run);
            left.push_back({run, static_cast<WORD>(a - run)});
        }
        if (damaged) break;
        run = index_->freeAfter(a);
    }
    if (reached != 0) index_->replaceFreeBetween(start, reached, left);

    // The free list afresh in address order, the highest block first. Without damage it holds
    // just the blocks the slides left; with it, also those the pass did not reach.
    if (damaged) left = index_->freeBlocks();
    setInfoWord(kInfoFreeList, left.empty() ? 0 : left.back().arena);
    for (size_t k = 0; k < left.size(); ++k) {
        bytes_.setWord(left[k].arena + kFreeNext, k > 0 ? left[k - 1].arena : 0);
        bytes_.setWord(left[k].arena + kFreePrev, k + 1 < left.size() ? left[k + 1].arena : 0);
    }
    if (damaged) rebuildIndex();
}

void Heap::discardBlock(WORD arena)
{
    WORD entry = bytes_.word(arena + kBackLink);
    bytes_.setWord(entry + kEntryAddress, 0);
    setEntryFlags(entry, bytes_.byte(entry + kEntryFlags) | kEntryDiscarded);
    bytes_.setByte(entry + kEntryLocks, 0);
    makeFree(arena);
}

// Discards the lowest unlocked discardable block; false when there is none.
bool Heap::discardOne()
{
    if (index_->discardable() == 0) return false;  // no walk can find one
    WORD end = last();
    DWORD steps = walkLimit();
    for (WORD a = next(first()); a != end && steps-- != 0; a = next(a)) {
        if (next(a) <= a) break;
        if (type(a) != kTypeMoveable) continue;
        WORD entry = bytes_.word(a + kBackLink);
        if (bytes_.byte(entry + kEntryLocks) != 0) continue;
        if (!(bytes_.byte(entry + kEntryFlags) & kEntryDiscardable)) continue;
        discardBlock(a);
        return true;
    }
    return false;
}

// The heap may grow only when it ends where its segment ends.
bool Heap::heapReachesSegmentEnd() const
{
    return (bytes_.size() & ~DWORD{3}) == static_cast<DWORD>(last()) + kArenaHeader;
}

// Moves the end sentinel; the bytes between the last block and the sentinel become (or stay)
// the heap's last free block. Each header word is written once.
void Heap::moveEnd(WORD newLast)
{
    WORD oldLast = last();
    WORD lastBlock = prev(oldLast);
    bool endsFree = lastBlock != first() && type(lastBlock) == kTypeFree;
    WORD before;  // the block the sentinel follows
    if (!endsFree && newLast > oldLast) {
        // The bytes gained become a free block where the sentinel was.
        if (DWORD{newLast} - oldLast >= kMinBlock && bytes_.inside(newLast, kArenaHeader) &&
            oldLast >= info_ + kInfoSize) {
            gainEndBlock(oldLast, lastBlock, newLast);
            return;
        }
        setHeader(oldLast, lastBlock, kTypeFree, newLast);
        freeListInsert(oldLast);
        index_->addFree(oldLast, DWORD{newLast} - oldLast);
        before = oldLast;
    } else if (endsFree && lastBlock == newLast) {
        // The free block goes entirely: the sentinel takes its place.
        freeListRemove(lastBlock);
        index_->removeFree(lastBlock);
        before = prev(lastBlock);
        bytes_.setWord(before + 2, newLast);
    } else {
        if (endsFree) index_->resizeFree(lastBlock, DWORD{newLast} - lastBlock);
        before = lastBlock;
        bytes_.setWord(before + 2, newLast);
    }
    setHeader(newLast, before, kTypeFixed, newLast);
    setInfoWord(kInfoLast, newLast);
    last_ = newLast;
    if (before != oldLast) index_->removeBlock(oldLast);
    index_->addBlock(newLast);
    index_->setLast(newLast);
}

// A filling heap's every other call: no free block anywhere, and nothing to discard, so that the
// general path finds no fit, neither compacts nor discards, grows the segment past the busy last
// block (gainEndBlock) and takes the block it gained from its start (takeSoleLast). This does the
// same: the same GlobalReAlloc, and the same words left in the segment and the index, each
// written once. The result when it served the call (0 when the growth failed, as it fails in
// growFor); kNotServed, having changed nothing, in every other case.
DWORD Heap::growIntoEmptyEnd(DWORD need, WORD flags, WORD blockType)
{
    HeapIndex* const index = index_;
    if (index->hasFree() || need < kMinBlock) return kNotServed;
    if (!(flags & (LMEM_NOCOMPACT | LMEM_NODISCARD)) && index->discardable() != 0) return kNotServed;
    if (!heapReachesSegmentEnd()) return kNotServed;
    const WORD oldLast = last_;
    const WORD info = info_;
    const WORD lastBlock = prev(oldLast);
    if (lastBlock != first_ && type(lastBlock) == kTypeFree) return kNotServed;  // growFor extends it
    // Open checked that the information block's 16 bytes and the old sentinel's header lie inside
    // the segment; the sentinel lies past the information block's words (checked here), so the
    // block it becomes does not overlap them.
    if (oldLast < info + kInfoSize || bytes_.wordAt(info + kInfoFreeList) != 0) return kNotServed;

    // As growFor: the sentinel moves past `need` bytes, rounded up to a whole paragraph.
    const DWORD newSize = (DWORD{oldLast} + need + kArenaHeader + 15) & ~DWORD{15};
    if (newSize > kGrowthLimit || newSize <= bytes_.size()) return 0;
    if (!resizeSegment(newSize) || bytes_.size() < newSize) return 0;
    // The new sentinel's header ends at the segment's size, just checked; the block from the old
    // sentinel to it holds `need` bytes and more, 8 or more, so the words below lie between them.
    const auto newLast = static_cast<WORD>(newSize - kArenaHeader);
    const DWORD have = DWORD{newLast} - oldLast;
    BYTE* const seg = bytes_.data();
    auto store = [seg](DWORD at, WORD value) { std::memcpy(seg + at, &value, sizeof value); };
    store(oldLast, lastBlock | blockType);
    store(oldLast + kFreeNext, 0);  // the free links the block had while it was free
    store(oldLast + kFreePrev, 0);
    WORD beforeEnd = oldLast;  // the block the new sentinel follows
    if (have - need >= kMinBlock) {
        const auto rest = static_cast<WORD>(oldLast + need);
        store(oldLast + 2, rest);
        store(rest, oldLast | kTypeFree);
        store(rest + 2, newLast);
        store(rest + kFreeNext, 0);
        store(rest + kFreePrev, 0);
        store(info + kInfoFreeList, rest);
        index->addBlock(rest);
        index->addSoleFree(rest, have - need);
        beforeEnd = rest;
    } else {
        store(oldLast + 2, newLast);
    }
    placeNewEnd(newLast, beforeEnd);
    return oldLast;
}

// moveEnd's growth past a last block that is not free, as every growth of a filling heap is: the
// bytes from the old sentinel to the new one become a free block, at the head of the free list.
// The same words are written as by the general path, in the same order, each once and without a
// check: the caller checked that the new sentinel's header lies inside the segment, 8 bytes or
// more past the old one, so the old one's header and the free block's links lie below it; and
// that the old sentinel lies past the information block's words (Open checked those inside the
// segment), so that no store below changes a word read. The head of the free list may be any
// word, and its back link stays checked.
void Heap::gainEndBlock(WORD oldLast, WORD lastBlock, WORD newLast)
{
    HeapIndex* const index = index_;
    const WORD info = info_;
    BYTE* const seg = bytes_.data();
    auto store = [seg](DWORD at, WORD value) { std::memcpy(seg + at, &value, sizeof value); };
    WORD head;
    std::memcpy(&head, seg + info + kInfoFreeList, sizeof head);
    store(oldLast, lastBlock | kTypeFree);
    store(oldLast + 2, newLast);
    store(oldLast + kFreeNext, head);
    store(oldLast + kFreePrev, 0);
    if (head != 0) bytes_.setWord(head + kFreePrev, oldLast);
    store(info + kInfoFreeList, oldLast);
    if (index->hasFree())
        index->addFree(oldLast, DWORD{newLast} - oldLast);
    else
        index->addSoleFree(oldLast, DWORD{newLast} - oldLast);
    placeNewEnd(newLast, oldLast);
}

// The fast growths' last step: the sentinel at `newLast`, after `before`, in the segment, the heap,
// the index and the record of the last open. Its stores are unchecked: both callers checked that
// the new sentinel's header lies inside the segment, past the information block's words. Inline in
// both, as it is most of what a growth does after GlobalReAlloc.
[[gnu::always_inline]] inline void Heap::placeNewEnd(WORD newLast, WORD before)
{
    BYTE* const seg = bytes_.data();
    auto store = [seg](DWORD at, WORD value) { std::memcpy(seg + at, &value, sizeof value); };
    store(newLast, before | kTypeFixed);
    store(newLast + 2, newLast);
    store(info_ + kInfoLast, newLast);
    last_ = newLast;
    index_->addBlock(newLast);
    index_->setLast(newLast);
    recordNewEnd(newLast);
}

// A growth that moved the sentinel changed what the next Open would read (the segment's limit,
// the information block's last word, the index's): when the record of the last open describes
// this heap, it takes the new end, so the next call on the heap is recognised without the checks.
// The record stays a guess that Open compares with the segment as it then is; what it would have
// checked holds here: both callers checked that the new sentinel's header lies inside the new
// limit, past the information block, at a multiple of 4, and wrote its link to itself.
[[gnu::always_inline]] inline void Heap::recordNewEnd(WORD newLast) const
{
    OpenedHeap& opened = kernel::Kernel().openedHeap;
    if (opened.index != index_ || opened.segment != bytes_.segment() || opened.data != bytes_.view().data) return;
    opened.last = newLast;
    opened.size = bytes_.size();
    opened.infoWords = OpenedHeap::InfoWords(first_, newLast);
    opened.described = HeapIndex::Describing(info_, first_, newLast);
}

// GlobalReAlloc of the heap's own segment; false when the global heap refused.
bool Heap::resizeSegment(DWORD size)
{
    bool done = GlobalReAlloc(bytes_.selector(), size, GMEM_MOVEABLE) != 0;
    bytes_.refresh();
    return done;
}

// Grows the segment so that the heap's last free block holds `need` bytes.
bool Heap::growFor(DWORD need)
{
    if (!heapReachesSegmentEnd()) return false;
    WORD end = last();
    WORD lastBlock = prev(end);
    DWORD have = lastBlock != first() && type(lastBlock) == kTypeFree ? blockSize(lastBlock) : 0;
    if (have >= need) return true;
    // Without a free block at the end the new bytes become one, and a free block needs 8.
    DWORD newLast = static_cast<DWORD>(end) + std::max(need - have, have ? 0 : kMinBlock);
    DWORD newSize = (newLast + kArenaHeader + 15) & ~DWORD{15};
    if (newSize > kGrowthLimit || newSize <= bytes_.size()) return false;
    if (!resizeSegment(newSize)) return false;
    if (bytes_.size() < newSize) return false;  // the global heap kept the old size
    moveEnd(static_cast<WORD>((newSize & ~DWORD{3}) - kArenaHeader));
    return true;
}

// What the largest free block could become if every unlocked discardable block went and the
// heap were compacted: the free and discardable bytes between two blocks that cannot move.
DWORD Heap::possibleAfterDiscarding()
{
    DWORD best = 0;
    DWORD run = 0;
    WORD end = last();
    DWORD steps = walkLimit();
    for (WORD a = next(first()); a != end && steps-- != 0; a = next(a)) {
        if (next(a) <= a) break;
        WORD blockType = type(a);
        WORD entry = bytes_.word(a + kBackLink);
        bool unlocked = blockType == kTypeMoveable && bytes_.byte(entry + kEntryLocks) == 0;
        if (blockType == kTypeFree || (unlocked && (bytes_.byte(entry + kEntryFlags) & kEntryDiscardable))) {
            run += blockSize(a);
        } else if (!unlocked) {
            best = std::max(best, run);
            run = 0;
        }
    }
    return std::max(best, run);
}

static WORD Usable(DWORD blockBytes)
{
    return blockBytes > kFixedData ? static_cast<WORD>(blockBytes - kFixedData) : 0;
}

WORD Heap::compact(WORD minFree)
{
    if (minFree == 0) return Usable(possibleAfterDiscarding());
    DWORD largest = largestFree();
    if (Usable(largest) >= minFree) return Usable(largest);
    compactAll();
    while (Usable(largest = largestFree()) < minFree && discardOne()) compactAll();
    return Usable(largest);
}

// Compacts without discarding, then cuts the segment toward `size` bytes, never below the heap's
// last busy block. Returns the heap's size: the end of the heap as an offset in its segment.
WORD Heap::shrink(WORD size)
{
    compactAll();
    auto heapSize = [this] { return static_cast<WORD>(std::min<DWORD>(0xFFFF, DWORD{last()} + kArenaHeader)); };
    if (!heapReachesSegmentEnd()) return heapSize();
    WORD end = last();
    WORD lastBlock = prev(end);
    if (lastBlock == first() || type(lastBlock) != kTypeFree) return heapSize();
    DWORD floor = (DWORD{lastBlock} + kArenaHeader + 15) & ~DWORD{15};
    DWORD newSize = std::max(floor, (DWORD{size} + 15) & ~DWORD{15});
    DWORD newLast = (newSize & ~DWORD{3}) - kArenaHeader;
    if (newLast != lastBlock && newLast - lastBlock < kMinBlock) {
        newSize += 16;  // a free block needs 8 bytes
        newLast += 16;
    }
    DWORD oldSize = bytes_.size();
    if (newSize >= oldSize) return heapSize();
    moveEnd(static_cast<WORD>(newLast));
    if (!resizeSegment(newSize) || bytes_.size() != newSize) {
        // The segment keeps its size, so the heap keeps it too.
        moveEnd(static_cast<WORD>((bytes_.size() & ~DWORD{3}) - kArenaHeader));
    }
    return heapSize();
}

}  // namespace emu::localheap
