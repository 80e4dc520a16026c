// The local heap as it lives in its segment's own bytes, and the one class that works on it.
//
// Nothing here holds a host pointer: every access goes through SegmentBytes with a segment
// offset and is checked against the segment's current limit, so a heap whose bookkeeping was
// overwritten by its user gives wrong answers at worst, never a stray host access. See
// LOCALHEAP.md for the layout.
#pragma once

#include <optional>
#include <vector>

#include "platform/memory/descriptors.h"
#include "platform/win16/types.h"

namespace emu::localheap {

namespace layout {
// The first 16 bytes of a segment are the platform's; the word at 6 points to the heap's
// information block (its data).
constexpr DWORD kReservedBytes = 16;
constexpr DWORD kInfoPointer = 6;

// Arena header of every block: previous arena with the block type in its two low bits, then the
// next arena. Blocks start at multiples of 4, so the low bits of a link are free.
constexpr DWORD kArenaHeader = 4;
constexpr WORD kTypeMask = 0x0003;
constexpr WORD kTypeFree = 0;
constexpr WORD kTypeFixed = 1;      // busy
constexpr WORD kTypeMoveable = 3;   // busy | moveable
constexpr DWORD kFixedData = 4;     // a fixed block's data follows its header
constexpr DWORD kBackLink = 4;      // a moveable block's handle table entry
constexpr DWORD kMoveableData = 8;  // and its data, after the back link and a spare word
constexpr DWORD kFreeNext = 4;      // free blocks chain through their first data words
constexpr DWORD kFreePrev = 6;
constexpr DWORD kMinBlock = 8;

// Information block (offsets from its data).
constexpr DWORD kInfoSignature = 0;
constexpr DWORD kInfoFirst = 2;         // arena of the information block itself
constexpr DWORD kInfoLast = 4;          // arena of the end sentinel
constexpr DWORD kInfoFreeList = 6;      // first free arena, 0 if none
constexpr DWORD kInfoTables = 8;        // data of the first handle table, 0 if none
constexpr DWORD kInfoFreeEntries = 10;  // first free handle table entry, 0 if none
constexpr DWORD kInfoTableGrowth = 12;  // entries in each new handle table
constexpr DWORD kInfoSize = 16;
constexpr WORD kSignature = 0x484C;  // "LH"

// Handle table (offsets from its data): entry count, entries, link to the next table.
constexpr DWORD kTableCount = 0;
constexpr DWORD kTableEntries = 2;
constexpr DWORD kEntrySize = 4;
constexpr DWORD kEntryAddress = 0;  // data offset; 0 when discarded; next free entry when free
constexpr DWORD kEntryFlags = 2;
constexpr DWORD kEntryLocks = 3;
constexpr BYTE kEntryFree = 0xFF;
constexpr BYTE kEntryDiscardable = 0x0F;
constexpr BYTE kEntryDiscarded = 0x40;
constexpr WORD kTableGrowth = 16;

// A heap grows its segment up to this size, so that a segment's size still fits a word.
constexpr DWORD kGrowthLimit = 0xFFF0;
// No block can be larger than a segment less its reserved bytes and the heap's own blocks.
constexpr DWORD kMaxBlockBytes = 0xFFFC;
}  // namespace layout

// Bounds-checked word and byte access to a segment by offset. Reads past the limit give 0 and
// writes past it are dropped; heap code validates before it writes, so neither happens in a
// sound heap.
class SegmentBytes {
public:
    explicit SegmentBytes(WORD selector) : selector_(selector), segment_(memory::FindSegment(selector)) {}

    WORD selector() const { return selector_; }
    bool present() const { return segment_ != nullptr && segment_->live; }
    DWORD size() const { return present() ? segment_->size : 0; }
    bool inside(DWORD offset, DWORD length) const { return offset <= size() && length <= size() - offset; }

    BYTE byte(DWORD offset) const { return inside(offset, 1) ? segment_->bytes[offset] : 0; }
    WORD word(DWORD offset) const
    {
        return inside(offset, 2) ? static_cast<WORD>(segment_->bytes[offset] | segment_->bytes[offset + 1] << 8) : 0;
    }
    void setByte(DWORD offset, BYTE value)
    {
        if (inside(offset, 1)) segment_->bytes[offset] = value;
    }
    void setWord(DWORD offset, WORD value)
    {
        if (inside(offset, 2)) {
            segment_->bytes[offset] = static_cast<BYTE>(value);
            segment_->bytes[offset + 1] = static_cast<BYTE>(value >> 8);
        }
    }
    void fill(DWORD offset, DWORD length, BYTE value);
    void move(DWORD to, DWORD from, DWORD length);
    std::vector<BYTE> copyOut(DWORD offset, DWORD length) const;
    void copyIn(DWORD offset, const std::vector<BYTE>& bytes, DWORD length);

private:
    WORD selector_;
    memory::Segment* segment_;
};

// What a handle names once it has been checked against the heap.
struct Target {
    bool moveable = false;
    bool discarded = false;
    WORD arena = 0;  // 0 when discarded
    WORD entry = 0;  // moveable only
};

// One local heap, opened on a segment whose information block checks out.
class Heap {
public:
    // Sets up an empty heap over start..end (start 0: right after the reserved bytes).
    static bool Init(WORD selector, WORD start, WORD end);
    static std::optional<Heap> Open(WORD selector);

    HLOCAL alloc(WORD flags, WORD bytes);
    HLOCAL realloc(HLOCAL handle, WORD bytes, WORD flags);
    HLOCAL free(HLOCAL handle);
    WORD lock(HLOCAL handle);
    BOOL unlock(HLOCAL handle);
    WORD size(HLOCAL handle);
    WORD flags(HLOCAL handle);
    HLOCAL handleOf(WORD offset);
    WORD compact(WORD minFree);
    WORD shrink(WORD size);

    // Handle checks, shared with the heap walker.
    std::optional<Target> resolve(HLOCAL handle);
    bool isHandleTable(WORD data);

    SegmentBytes& bytes() { return bytes_; }
    WORD info() const { return info_; }
    WORD first() const { return bytes_.word(info_ + layout::kInfoFirst); }
    WORD last() const { return bytes_.word(info_ + layout::kInfoLast); }
    WORD next(WORD arena) const { return bytes_.word(arena + 2); }
    WORD prev(WORD arena) const { return bytes_.word(arena) & ~layout::kTypeMask; }
    WORD type(WORD arena) const { return bytes_.word(arena) & layout::kTypeMask; }
    DWORD blockSize(WORD arena) const { return static_cast<DWORD>(next(arena)) - arena; }
    // Upper bound on the blocks of any walk, so that a damaged chain cannot loop forever.
    DWORD walkLimit() const { return bytes_.size() / 4 + 2; }

private:
    Heap(WORD selector, WORD info) : bytes_(selector), info_(info) {}

    WORD infoWord(DWORD field) const { return bytes_.word(info_ + field); }
    void setInfoWord(DWORD field, WORD value) { bytes_.setWord(info_ + field, value); }
    void setHeader(WORD arena, WORD prevArena, WORD blockType, WORD nextArena);
    void setPrevKeepType(WORD arena, WORD prevArena);
    void setType(WORD arena, WORD blockType);
    // Makes `to` the block that follows `from` in the arena chain; what lay between becomes part
    // of `from`.
    void link(WORD from, WORD to);
    // Cuts the block at `arena` to `need` bytes; the rest becomes a block of its own, of the type
    // given, which the function returns.
    WORD splitOff(WORD arena, DWORD need, WORD restType);

    // Free list and blocks.
    void freeListInsert(WORD arena);
    void freeListRemove(WORD arena);
    void makeFree(WORD arena);
    void carve(WORD arena, DWORD need, WORD blockType);
    WORD findFit(DWORD need);
    DWORD largestFree();
    bool resizeInPlace(WORD arena, DWORD need, bool mayGrow);

    // Room: compaction, discarding, growth (localheap_room.cpp).
    WORD obtain(DWORD need, WORD flags, WORD blockType);
    void compactAll();
    bool discardOne(WORD exceptEntry);
    void discardBlock(WORD arena);
    bool growFor(DWORD need);
    bool heapReachesSegmentEnd() const;
    void moveEnd(WORD newLast);
    DWORD possibleAfterDiscarding();

    // Handle table entries.
    WORD takeEntry(WORD flags);
    void releaseEntry(WORD entry);
    std::optional<WORD> tableHolding(HLOCAL handle);

    HLOCAL reallocMoveable(const Target& target, WORD bytes, WORD flags);
    HLOCAL reallocFixed(const Target& target, WORD bytes, WORD flags);
    void placeMoveable(WORD arena, WORD entry);

    SegmentBytes bytes_;
    WORD info_;
};

DWORD RoundUp4(DWORD n);
// Whole block sizes for a request of `bytes` data bytes.
DWORD FixedBlockSize(WORD bytes);
DWORD MoveableBlockSize(WORD bytes);

}  // namespace emu::localheap
