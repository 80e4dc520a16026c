// The local heap: setting up, blocks, handles and the operations on one block.
#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel_state.h"
#include "platform/kernel/localheap.h"
#include "platform/kernel/localheap_heap.h"
#include "platform/win16.h"

namespace emu::localheap {

using namespace layout;

namespace {

// Takes a free block out of the free list, given its links as one pair (the next block's in the
// low word, the previous one's in the high word). The list's head is the word at `freeList`, which
// the caller has shown to lie inside the segment; the blocks the links name may be any word, so
// their accesses stay checked. Inline: carve and free are the heap's most frequent steps.
[[gnu::always_inline]] inline void UnlinkFree(const SegmentView& b, DWORD freeList, uint32_t links)
{
    auto nextFree = static_cast<WORD>(links);
    auto prevFree = static_cast<WORD>(links >> 16);
    if (prevFree)
        b.setWord(prevFree + kFreeNext, nextFree);
    else
        b.setWordAt(freeList, nextFree);
    if (nextFree) b.setWord(nextFree + kFreePrev, prevFree);
}

}  // namespace

// ---- Segment bytes ------------------------------------------------------------------------------

void SegmentBytes::fill(DWORD offset, DWORD length, BYTE value)
{
    if (length == 0 || !inside(offset, length)) return;
    BYTE* const at = data_ + offset;  // inside: the segment is present
    if (length % 4 == 0 && length <= 8) {
        // The smallest blocks' data, whose sizes are multiples of 4: two word stores, which may
        // overlap, in place of a call.
        const uint32_t word = value * 0x0101'0101u;
        std::memcpy(at, &word, sizeof word);
        std::memcpy(at + length - sizeof word, &word, sizeof word);
        return;
    }
    std::memset(at, value, length);
}

void SegmentBytes::move(DWORD to, DWORD from, DWORD length)
{
    // Both ranges are checked before a byte moves, and memmove allows them to overlap.
    if (length != 0 && inside(to, length) && inside(from, length))
        std::memmove(segment_->bytes + to, segment_->bytes + from, length);
}

void SegmentBytes::copyOut(DWORD offset, DWORD length, std::vector<BYTE>& out) const
{
    out.clear();
    if (inside(offset, length)) out.assign(segment_->bytes + offset, segment_->bytes + offset + length);
}

void SegmentBytes::copyIn(DWORD offset, const std::vector<BYTE>& bytes, DWORD length)
{
    // Clipped to what was saved, so the empty result of a failed copyOut copies nothing.
    length = std::min<DWORD>(length, static_cast<DWORD>(bytes.size()));
    if (length != 0 && inside(offset, length)) std::memcpy(segment_->bytes + offset, bytes.data(), length);
}

// ---- Sizes --------------------------------------------------------------------------------------

DWORD RoundUp4(DWORD n) { return (n + 3) & ~DWORD{3}; }
// The kMinBlock floor matters when the block is freed: makeFree then writes the two free-list
// links into it. Rounding keeps arenas on multiples of 4, which leaves the low bits of the
// header's first word for the type.
DWORD FixedBlockSize(WORD bytes) { return std::max<DWORD>(kMinBlock, RoundUp4(kFixedData + bytes)); }
DWORD MoveableBlockSize(WORD bytes) { return RoundUp4(kMoveableData + bytes); }

// ---- Setting up and opening ---------------------------------------------------------------------

bool Heap::Init(WORD selector, WORD start, WORD end)
{
    SegmentBytes bytes(selector);
    if (!bytes.present()) return false;
    if (start != 0 && start < kReservedBytes) return false;  // would overlap the reserved bytes
    // A start of 0 means directly after the reserved bytes; any other start is rounded up, so
    // 0x0121 becomes 0x0124.
    DWORD heapStart = start == 0 ? kReservedBytes : RoundUp4(start);
    if (end >= bytes.size()) return false;  // the heap must lie inside the segment
    // `end` is the last byte's offset, so the heap stops one past it, rounded down: 0x0FFF gives
    // 0x1000, while 0x0FFD gives 0x0FFC and loses two bytes. DWORD arithmetic keeps an end of
    // 0xFFFF from wrapping to 0.
    DWORD heapEnd = (static_cast<DWORD>(end) + 1) & ~DWORD{3};
    DWORD infoBlock = kArenaHeader + kInfoSize;
    // The least heap is the information block with its arena header, then a bare header as the
    // sentinel. Nothing has been written yet, so a refusal leaves the segment as it was.
    if (heapEnd < heapStart + infoBlock + kArenaHeader) return false;
    DWORD last = heapEnd - kArenaHeader;
    DWORD spare = last - (heapStart + infoBlock);
    if (spare == 4) {  // too small for a free block: the information block keeps it
        infoBlock += 4;
        spare = 0;
    }
    WORD first = static_cast<WORD>(heapStart);
    WORD info = static_cast<WORD>(heapStart + kArenaHeader);
    WORD afterInfo = static_cast<WORD>(heapStart + infoBlock);
    WORD sentinel = static_cast<WORD>(last);

    // Later lines rely on these zeros: the first free block's list links are never written here,
    // and 0 in both makes it the only member of the list.
    bytes.fill(heapStart, heapEnd - heapStart, 0);
    // The first block names itself as its predecessor and the sentinel names itself as its
    // successor. These mark the two ends of the chain, and Open checks both.
    bytes.setWord(first, first | kTypeFixed);
    bytes.setWord(first + 2, spare ? afterInfo : sentinel);
    if (spare) {
        bytes.setWord(afterInfo, first | kTypeFree);
        bytes.setWord(afterInfo + 2, sentinel);
    }
    // The sentinel is typed as fixed, so it is never taken for a free block to merge with.
    bytes.setWord(sentinel, (spare ? afterInfo : first) | kTypeFixed);
    bytes.setWord(sentinel + 2, sentinel);

    bytes.setWord(info + kInfoSignature, kSignature);
    bytes.setWord(info + kInfoFirst, first);
    bytes.setWord(info + kInfoLast, sentinel);
    bytes.setWord(info + kInfoFreeList, spare ? afterInfo : 0);
    bytes.setWord(info + kInfoTables, 0);
    bytes.setWord(info + kInfoFreeEntries, 0);
    bytes.setWord(info + kInfoTableGrowth, kTableGrowth);
    bytes.setWord(kInfoPointer, info);
    bytes.cache().reset();  // built afresh when the heap is first used
    return true;
}

std::optional<Heap> Heap::Open(WORD selector) { return Open(selector, kernel::Kernel().openedHeap); }

std::optional<Heap> Heap::OpenChecked(WORD selector, OpenedHeap& opened)
{
    SegmentBytes bytes(selector);
    if (!bytes.present() || bytes.size() < kReservedBytes) return std::nullopt;
    // Each word is read unchecked once the check before it has put it inside the segment: the
    // pointer inside the reserved bytes, the information block and its arena before it, the
    // sentinel.
    WORD info = bytes.wordAt(kInfoPointer);
    if (info % 4 != 0 || info < kReservedBytes + kArenaHeader || !bytes.inside(info, kInfoSize)) return std::nullopt;
    if (bytes.wordAt(info + kInfoSignature) != kSignature) return std::nullopt;
    WORD first = bytes.wordAt(info + kInfoFirst);
    WORD last = bytes.wordAt(info + kInfoLast);
    if (first != info - kArenaHeader || (bytes.wordAt(first) & ~kTypeMask) != first) return std::nullopt;
    if (last % 4 != 0 || last <= info || !bytes.inside(last, kArenaHeader) || bytes.wordAt(last + 2) != last)
        return std::nullopt;
    HeapIndex* index = HeapIndex::Of(bytes.cache().get());
    if (index == nullptr || !index->describes(info, first, last)) {
        bytes.cache() = HeapIndex::Build(bytes, info);
        index = static_cast<HeapIndex*>(bytes.cache().get());
    }
    // Every offset recorded was found inside the segment above; the next Open reads them again at
    // this limit alone (see Open).
    opened.selector = selector;
    opened.info = info;
    opened.first = first;
    opened.last = last;
    opened.firstHeader = bytes.wordAt(first);
    opened.infoWords = OpenedHeap::InfoWords(first, last);
    opened.described = HeapIndex::Describing(info, first, last);
    opened.segment = bytes.segment();
    opened.data = bytes.data();
    opened.size = bytes.size();
    opened.index = index;
    return Heap(bytes, info, first, last, index);
}

// The index disagreed with the segment (its bookkeeping was written from outside): the segment
// is right, so the index is built from it again.
void Heap::rebuildIndex()
{
    bytes_.cache() = HeapIndex::Build(bytes_, info_);
    // index_ has to be fetched again, because the index it pointed to has just been replaced.
    index_ = static_cast<HeapIndex*>(bytes_.cache().get());
}

// ---- Blocks and the free list --------------------------------------------------------------------

// Turns a busy block into a free one, merged with free neighbours.
void Heap::makeFree(WORD arena)
{
    const HeapBytes h = local();
    if (DWORD{arena} + kArenaHeader <= h.last) [[likely]] {
        // As in carve: the information block's words and the sentinel's header are inside the
        // segment, so the block's header and free links are (arena + 8 is at most last + 4), and
        // so is the header of any block at or below the sentinel, and the free links of one 4
        // bytes or more below it; each neighbour is tested once, when its arena is read, and the
        // words of one that fails are read and written checked. The free blocks a list link names
        // may be any word, and stay checked. The reads and writes are those of the checked path
        // below, in its order.
        const SegmentView& b = h.b;
        const DWORD freeList = DWORD{h.info} + kInfoFreeList;
        auto load = [&b](DWORD at, bool inside) { return inside ? b.wordAt(at) : b.word(at); };
        auto store = [&b](DWORD at, WORD value, bool inside) {
            if (inside)
                b.setWordAt(at, value);
            else
                b.setWord(at, value);
        };
        // The block `to` follows `from` (whose header is inside when `fromInside`), as link does.
        auto link = [&h, &load, &store](WORD from, bool fromInside, WORD to) {
            WORD absorbed = load(from + 2, fromInside);
            if (absorbed != to) h.index->removeBlock(absorbed);
            store(from + 2, to, fromInside);
            bool toInside = to <= h.last;
            store(to, from | (load(to, toInside) & kTypeMask), toInside);
        };
        uint32_t header = b.pairAt(arena);
        b.setWordAt(arena, static_cast<WORD>((header & ~kTypeMask) | kTypeFree));
        auto after = static_cast<WORD>(header >> 16);
        const bool afterInside = DWORD{after} + kArenaHeader <= h.last;  // its free links too
        bool mergeAfter = after != h.last && (load(after, afterInside) & kTypeMask) == kTypeFree;
        if (mergeAfter) {
            UnlinkFree(b, freeList, afterInside ? b.pairAt(after + kFreeNext) : b.pair(after + kFreeNext));
            link(arena, true, load(after + 2, afterInside));
        }
        WORD before = b.wordAt(arena) & ~kTypeMask;
        const bool beforeInside = before <= h.last;
        if (arena != h.first && (load(before, beforeInside) & kTypeMask) == kTypeFree) {
            link(before, beforeInside, b.wordAt(arena + 2));
            DWORD size = DWORD{load(before + 2, beforeInside)} - before;
            if (mergeAfter)
                h.index->mergeFree(before, after, size);
            else
                h.index->resizeFree(before, size);
            return;
        }
        WORD head = b.wordAt(freeList);  // the block heads the free list
        b.setPairAt(arena + kFreeNext, head, 0);
        if (head) b.setWord(head + kFreePrev, arena);
        b.setWordAt(freeList, arena);
        DWORD size = DWORD{b.wordAt(arena + 2)} - arena;
        if (mergeAfter)
            h.index->replaceFree(after, arena, size);
        else
            h.index->addFree(arena, size);
        return;
    }
    // The header as one load: the type is written over its first word, and its next link read.
    uint32_t header = h.b.pair(arena);
    h.b.setWord(arena, static_cast<WORD>((header & ~kTypeMask) | kTypeFree));
    auto after = static_cast<WORD>(header >> 16);
    bool mergeAfter = after != h.last && h.type(after) == kTypeFree;
    if (mergeAfter) {
        h.freeListRemove(after);
        h.link(arena, h.next(after));
    }
    WORD before = h.prev(arena);
    if (arena != h.first && h.type(before) == kTypeFree) {
        h.link(before, h.next(arena));
        if (mergeAfter)
            h.index->mergeFree(before, after, h.blockSize(before));
        else
            h.index->resizeFree(before, h.blockSize(before));
        return;
    }
    h.freeListInsert(arena);
    if (mergeAfter)
        h.index->replaceFree(after, arena, h.blockSize(arena));
    else
        h.index->addFree(arena, h.blockSize(arena));
}

// Makes the free block at `arena` a busy block of `need` bytes; the rest stays free.
void Heap::carve(WORD arena, DWORD need, WORD blockType)
{
    const HeapBytes h = local();
    if (DWORD{arena} + kArenaHeader <= h.last) [[likely]] {
        // Open checked that the information block's 16 bytes and the sentinel's header lie inside
        // the segment, and every growth or cut since has kept the sentinel's header inside. A block
        // 4 bytes or more below the sentinel has its header and its free links (arena + 8 is at
        // most last + 4) inside too, and so has a block that ends at or before the sentinel: those
        // words are read and written unchecked below. The free blocks its links name, and the head
        // of the free list, may be any word, and their accesses stay checked. The reads and writes
        // are those of the checked path below, in its order, so that a damaged heap whose words
        // alias one another ends the same.
        const SegmentView& b = h.b;
        const DWORD freeList = DWORD{h.info} + kInfoFreeList;
        UnlinkFree(b, freeList, b.pairAt(arena + kFreeNext));  // the block leaves the free list
        WORD after = b.wordAt(arena + 2);
        DWORD have = DWORD{after} - arena;
        if (have - need >= kMinBlock) {
            if (after > arena && after <= h.last) [[likely]] {
                // The rest lies 8 bytes or more below `after`, whose header is inside (at or below
                // the sentinel's): the rest's header and links are inside.
                auto rest = static_cast<WORD>(arena + need);
                b.setPairAt(rest, arena | kTypeFree, after);
                b.setWordAt(after, rest | (b.wordAt(after) & kTypeMask));
                b.setWordAt(arena + 2, rest);
                h.index->blockStarts().add(rest);
                WORD head = b.wordAt(freeList);  // the rest heads the free list
                b.setPairAt(rest + kFreeNext, head, 0);
                if (head) b.setWord(head + kFreePrev, rest);
                b.setWordAt(freeList, rest);
                h.index->replaceFree(arena, rest, DWORD{b.wordAt(rest + 2)} - rest);
            } else {
                WORD rest = h.splitOff(arena, need, kTypeFree);
                h.freeListInsert(rest);
                h.index->replaceFree(arena, rest, h.blockSize(rest));
            }
        } else {
            h.index->removeFree(arena);
        }
        b.setWordAt(arena, (b.wordAt(arena) & ~kTypeMask) | blockType);
        return;
    }
    h.freeListRemove(arena);
    DWORD have = h.blockSize(arena);
    if (have - need >= kMinBlock) {
        WORD rest = h.splitOff(arena, need, kTypeFree);
        h.freeListInsert(rest);
        h.index->replaceFree(arena, rest, h.blockSize(rest));
    } else {
        h.index->removeFree(arena);
    }
    h.setType(arena, blockType);
}

// Grows or shrinks a busy block where it stands.
bool Heap::resizeInPlace(WORD arena, DWORD need, bool mayGrow)
{
    HeapBytes h = local();
    DWORD have = h.blockSize(arena);
    if (need > have) {
        WORD after = h.next(arena);
        DWORD room = have + (after != h.last && h.type(after) == kTypeFree ? h.blockSize(after) : 0);
        if (room < need && mayGrow) {
            bool atEnd = after == h.last || (h.type(after) == kTypeFree && h.next(after) == h.last);
            if (!atEnd || !growFor(need - have)) return false;
            h = local();  // the segment and the heap's end have moved
            after = h.next(arena);
            room = have + (after != h.last && h.type(after) == kTypeFree ? h.blockSize(after) : 0);
        }
        if (room < need) return false;
        h.freeListRemove(after);
        h.index->removeFree(after);
        h.link(arena, h.next(after));
        have = room;
    }
    if (have - need >= kMinBlock) {
        makeFree(h.splitOff(arena, need, kTypeFixed));
    }
    return true;
}

// ---- Handles ------------------------------------------------------------------------------------

// Checks a handle against the heap; any 16-bit number may come in.
[[gnu::always_inline]] inline std::optional<Target> Heap::resolve(HLOCAL handle)
{
    const HeapBytes h = local();
    if (handle % 4 == 2) {
        // An entry of a table on the chain of tables.
        if (!h.index->isEntry(handle)) return std::nullopt;
        // The entry's words read through `byte` and `word`, checked or not. The block's header and
        // back link are read unchecked: its data lies below the sentinel, whose header is inside
        // (Open's check, kept by every growth and cut), so the 8 bytes before the data are.
        auto entryTarget = [&h, handle](auto byte, auto word) -> std::optional<Target> {
            BYTE entryFlags = byte(handle + kEntryFlags);
            if (entryFlags == kEntryFree) return std::nullopt;
            if (entryFlags & kEntryDiscarded) return Target{true, true, 0, handle};
            DWORD data = word(handle + kEntryAddress);
            if (data < h.first + kMoveableData || data >= h.last) return std::nullopt;
            auto arena = static_cast<WORD>(data - kMoveableData);
            if ((h.b.wordAt(arena) & kTypeMask) != kTypeMoveable || h.b.wordAt(arena + kBackLink) != handle)
                return std::nullopt;
            return Target{true, false, arena, handle};
        };
        if (h.b.inside(handle, kEntrySize)) [[likely]] {  // the entry's 4 bytes, unchecked
            return entryTarget([&h](DWORD at) { return h.b.byteAt(at); }, [&h](DWORD at) { return h.b.wordAt(at); });
        }
        return entryTarget([&h](DWORD at) { return h.b.byte(at); }, [&h](DWORD at) { return h.b.word(at); });
    }
    if (handle % 4 != 0 || handle < kFixedData) return std::nullopt;
    // A fixed handle is only trusted when the arena chain reaches it: a block's data may hold
    // anything, including what looks like a header.
    auto arena = static_cast<WORD>(handle - kFixedData);
    if (arena <= h.first || arena >= h.last || !h.index->isBlock(arena)) return std::nullopt;
    if (h.type(arena) != kTypeFixed || h.index->isTable(arena)) return std::nullopt;
    return Target{false, false, arena, 0};
}

bool Heap::addTable(WORD flags)
{
    WORD count = std::max<WORD>(1, infoWord(kInfoTableGrowth));
    DWORD need = kArenaHeader + kTableEntries + count * kEntrySize + 2;
    WORD arena = obtain(need, flags, kTypeFixed);
    if (arena == 0) return false;
    WORD table = arena + kFixedData;
    bytes_.setWord(table + kTableCount, count);
    for (WORD i = 0; i < count; ++i) {
        WORD entry = table + kTableEntries + i * kEntrySize;
        bytes_.setWord(entry + kEntryAddress, i + 1 < count ? entry + kEntrySize : 0);
        bytes_.setByte(entry + kEntryFlags, kEntryFree);
        bytes_.setByte(entry + kEntryLocks, 0);
    }
    bytes_.setWord(table + kTableEntries + count * kEntrySize, infoWord(kInfoTables));
    setInfoWord(kInfoTables, table);
    setInfoWord(kInfoFreeEntries, table + kTableEntries);
    index_->addTable(arena, table + kTableEntries, count);
    return true;
}

[[gnu::always_inline]] inline WORD Heap::takeEntry(WORD flags, BYTE entryFlags)
{
    if (infoWord(kInfoFreeEntries) == 0 && !addTable(flags)) return 0;
    const HeapBytes h = local();
    WORD entry = h.infoWord(kInfoFreeEntries);
    if (h.b.inside(entry, kEntrySize)) [[likely]] {
        // The entry's 4 bytes, just checked, and the information block's words (Open checked its 16
        // bytes inside the segment): the same reads and writes as below, in their order, unchecked.
        const DWORD freeEntries = DWORD{h.info} + kInfoFreeEntries;
        h.b.setWordAt(freeEntries, h.b.wordAt(entry + kEntryAddress));
        h.b.setWordAt(entry + kEntryAddress, 0);
        h.index->entryFlagsChanged(h.b.byteAt(entry + kEntryFlags), entryFlags);
        h.b.setByteAt(entry + kEntryFlags, entryFlags);
        h.b.setByteAt(entry + kEntryLocks, 0);
        return entry;
    }
    h.setInfoWord(kInfoFreeEntries, h.b.word(entry + kEntryAddress));
    h.b.setWord(entry + kEntryAddress, 0);
    h.setEntryFlags(entry, entryFlags);
    h.b.setByte(entry + kEntryLocks, 0);
    return entry;
}

void Heap::releaseEntry(WORD entry)
{
    const HeapBytes h = local();
    if (h.b.inside(entry, kEntrySize)) [[likely]] {
        // As in takeEntry: the entry just checked, the information block's words checked by Open.
        const DWORD freeEntries = DWORD{h.info} + kInfoFreeEntries;
        h.b.setWordAt(entry + kEntryAddress, h.b.wordAt(freeEntries));
        h.index->entryFlagsChanged(h.b.byteAt(entry + kEntryFlags), kEntryFree);
        h.b.setByteAt(entry + kEntryFlags, kEntryFree);
        h.b.setByteAt(entry + kEntryLocks, 0);
        h.b.setWordAt(freeEntries, entry);
        return;
    }
    h.b.setWord(entry + kEntryAddress, h.infoWord(kInfoFreeEntries));
    h.setEntryFlags(entry, kEntryFree);
    h.b.setByte(entry + kEntryLocks, 0);
    h.setInfoWord(kInfoFreeEntries, entry);
}

void Heap::placeMoveable(WORD arena, WORD entry)
{
    const HeapBytes h = local();
    h.b.setPair(arena + kBackLink, entry, 0);  // the back link and the spare word
    if (h.b.inside(entry, kEntrySize)) [[likely]] {
        // The entry just checked: the same reads and writes as below, unchecked.
        h.b.setWordAt(entry + kEntryAddress, arena + kMoveableData);
        auto flags = static_cast<BYTE>(h.b.byteAt(entry + kEntryFlags) & kEntryDiscardable);
        h.index->entryFlagsChanged(h.b.byteAt(entry + kEntryFlags), flags);
        h.b.setByteAt(entry + kEntryFlags, flags);
        return;
    }
    h.b.setWord(entry + kEntryAddress, arena + kMoveableData);
    h.setEntryFlags(entry, h.b.byte(entry + kEntryFlags) & kEntryDiscardable);
}

// ---- Operations on blocks -----------------------------------------------------------------------

HLOCAL Heap::alloc(WORD flags, WORD bytes)
{
    BYTE discardable = (flags & LMEM_DISCARDABLE) ? kEntryDiscardable : 0;
    if (!(flags & LMEM_MOVEABLE)) {
        WORD arena = obtain(FixedBlockSize(bytes), flags, kTypeFixed);
        if (arena == 0) return 0;
        if (flags & LMEM_ZEROINIT) bytes_.fill(arena + kFixedData, blockSize(arena) - kFixedData, 0);
        return arena + kFixedData;
    }
    WORD entry = takeEntry(flags, kEntryDiscarded | discardable);
    if (entry == 0) return 0;
    if (bytes == 0) return entry;  // a handle to a block that is already discarded
    WORD arena = obtain(MoveableBlockSize(bytes), flags, kTypeMoveable);
    if (arena == 0) {
        releaseEntry(entry);
        return 0;
    }
    placeMoveable(arena, entry);
    if (flags & LMEM_ZEROINIT) bytes_.fill(arena + kMoveableData, blockSize(arena) - kMoveableData, 0);
    return entry;
}

HLOCAL Heap::realloc(HLOCAL handle, WORD bytes, WORD flags)
{
    auto target = resolve(handle);
    if (!target) return 0;
    // With LMEM_MODIFY the size is ignored and only the discardable flag changes. A fixed block
    // has no entry to hold it, so asking for moveable or discardable fails there.
    if (flags & LMEM_MODIFY) {
        if (!target->moveable) return (flags & (LMEM_DISCARDABLE | LMEM_MOVEABLE)) ? 0 : handle;
        BYTE entryFlags = bytes_.byte(handle + kEntryFlags) & ~kEntryDiscardable;
        if (flags & LMEM_DISCARDABLE) entryFlags |= kEntryDiscardable;
        setEntryFlags(handle, entryFlags);
        return handle;
    }
    if (target->moveable) return reallocMoveable(*target, bytes, flags);
    return reallocFixed(*target, bytes, flags);
}

HLOCAL Heap::reallocMoveable(const Target& target, WORD bytes, WORD flags)
{
    WORD entry = target.entry;
    BYTE locks = bytes_.byte(entry + kEntryLocks);
    if (bytes == 0) {
        // Size 0 with LMEM_MOVEABLE discards; without it there is nothing sensible to do.
        if (!(flags & LMEM_MOVEABLE) || locks != 0) return 0;
        if (!target.discarded) discardBlock(target.arena);
        return entry;
    }
    DWORD need = MoveableBlockSize(bytes);
    if (target.discarded) {
        WORD arena = obtain(need, flags, kTypeMoveable);
        if (arena == 0) return 0;
        placeMoveable(arena, entry);
        if (flags & LMEM_ZEROINIT) bytes_.fill(arena + kMoveableData, blockSize(arena) - kMoveableData, 0);
        return entry;
    }
    DWORD oldData = blockSize(target.arena) - kMoveableData;
    WORD arena = target.arena;
    if (!resizeInPlace(arena, need, locks != 0)) {
        if (locks != 0) return 0;  // a locked block stays where it is
        // Let the block's own room count: keep its bytes aside, free it, and take the best
        // block there is. The old size always fits again, since freeing made at least that.
        // The machine's buffer for it keeps its storage, so that no move allocates on the host.
        std::vector<BYTE>& saved = kernel::Kernel().localHeapMoveBuffer;
        bytes_.copyOut(arena + kMoveableData, oldData, saved);
        makeFree(arena);
        WORD moved = obtain(need, flags, kTypeMoveable);
        bool grown = moved != 0;
        if (!grown) {
            moved = findFit(oldData + kMoveableData);
            if (moved != 0) carve(moved, oldData + kMoveableData, kTypeMoveable);
        }
        if (moved == 0) {  // cannot happen in a sound heap; never leave a dangling entry
            bytes_.setWord(entry + kEntryAddress, 0);
            setEntryFlags(entry, bytes_.byte(entry + kEntryFlags) | kEntryDiscarded);
            return 0;
        }
        placeMoveable(moved, entry);
        bytes_.copyIn(moved + kMoveableData, saved, oldData);
        if (!grown) return 0;
        arena = moved;
    }
    DWORD newData = blockSize(arena) - kMoveableData;
    if ((flags & LMEM_ZEROINIT) && newData > oldData)
        bytes_.fill(arena + kMoveableData + oldData, newData - oldData, 0);
    return entry;
}

HLOCAL Heap::reallocFixed(const Target& target, WORD bytes, WORD flags)
{
    if (bytes == 0) return 0;  // a fixed block is never discarded under its holder
    DWORD need = FixedBlockSize(bytes);
    DWORD oldData = blockSize(target.arena) - kFixedData;
    WORD arena = target.arena;
    if (!resizeInPlace(arena, need, true)) {
        // With LMEM_MOVEABLE a fixed block may move to a new fixed place (a new handle).
        if (!(flags & LMEM_MOVEABLE)) return 0;
        // Unlike a moveable block, the old one stays in place until its data is copied, so the
        // heap must hold both at once. On failure the old handle is still good.
        WORD moved = obtain(need, flags | LMEM_NODISCARD, kTypeFixed);
        if (moved == 0) return 0;
        bytes_.move(moved + kFixedData, arena + kFixedData, std::min<DWORD>(oldData, need - kFixedData));
        makeFree(arena);
        arena = moved;
    }
    DWORD newData = blockSize(arena) - kFixedData;
    if ((flags & LMEM_ZEROINIT) && newData > oldData) bytes_.fill(arena + kFixedData + oldData, newData - oldData, 0);
    return arena + kFixedData;
}

HLOCAL Heap::free(HLOCAL handle)
{
    auto target = resolve(handle);
    // Success is 0 and failure returns the handle, so a failed free of handle 0 needs a value of
    // its own, 0xFFFF.
    if (!target) return handle ? handle : 0xFFFF;
    if (!target->moveable) {
        makeFree(target->arena);
        return 0;
    }
    if (bytes_.byte(handle + kEntryLocks) != 0) return handle;
    // A discarded block has no arena left to free; only its entry is given back.
    if (!target->discarded) makeFree(target->arena);
    releaseEntry(handle);
    return 0;
}

WORD Heap::lock(HLOCAL handle)
{
    auto target = resolve(handle);
    if (!target || target->discarded) return 0;
    // A fixed block's handle is its data offset, and no lock is counted for it.
    if (!target->moveable) return handle;
    BYTE locks = bytes_.byte(handle + kEntryLocks);
    if (locks == 0xFF) return 0;  // the count never wraps
    bytes_.setByte(handle + kEntryLocks, locks + 1);
    return target->arena + kMoveableData;
}

BOOL Heap::unlock(HLOCAL handle)
{
    auto target = resolve(handle);
    if (!target || !target->moveable) return FALSE;
    BYTE locks = bytes_.byte(handle + kEntryLocks);
    if (locks == 0) return FALSE;
    bytes_.setByte(handle + kEntryLocks, locks - 1);
    // TRUE means that locks remain: a count of 2 falls to 1 and gives TRUE, and a count of 1 falls
    // to 0 and gives FALSE.
    return locks - 1 != 0;
}

WORD Heap::size(HLOCAL handle)
{
    auto target = resolve(handle);
    if (!target || target->discarded) return 0;
    return static_cast<WORD>(blockSize(target->arena) - (target->moveable ? kMoveableData : kFixedData));
}

WORD Heap::flags(HLOCAL handle)
{
    auto target = resolve(handle);
    if (!target || !target->moveable) return 0;
    BYTE entryFlags = bytes_.byte(handle + kEntryFlags);
    // The flags go in the high byte and the lock count in the low byte, so three locks read as
    // 0x03 there.
    return static_cast<WORD>((entryFlags & (kEntryDiscardable | kEntryDiscarded)) << 8 |
                             bytes_.byte(handle + kEntryLocks));
}

// Finds the handle for the offset where a block's data starts; an offset inside a block gives 0. A
// moveable block is tried first through its back link. That word may be anything, so it counts
// only if resolve leads back to this same offset.
HLOCAL Heap::handleOf(WORD offset)
{
    if (offset % 4 != 0 || offset < kMoveableData) return 0;
    WORD entry = bytes_.word(offset - kMoveableData + kBackLink);
    if (entry % 4 == 2) {
        auto target = resolve(entry);
        if (target && !target->discarded && target->arena + kMoveableData == offset) return entry;
    }
    auto target = resolve(offset);
    return target && !target->moveable ? offset : 0;
}

}  // namespace emu::localheap
