// The local heap as it lives in its segment's own bytes, and the one class that works on it.
//
// Every access to the segment goes through SegmentBytes with a segment offset and is checked
// against the segment's limit, so a heap whose bookkeeping was overwritten by its user (and so
// is out of step with the host-side index) gives wrong answers at worst, never a stray host
// access. See LOCALHEAP.md for the layout.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory/descriptors.h"
#include "platform/win16/types.h"

namespace emu::localheap {

static_assert(std::endian::native == std::endian::little, "segment words are read as host words");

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

// A segment's address and limit as a value, with SegmentBytes's bounds-checked accesses, for an
// operation to hold in a local: a store to the segment's bytes may alias any object in memory,
// but not a local whose address is never taken, so the compiler reads neither again after one.
struct SegmentView {
    BYTE* data;
    DWORD size;

    bool inside(DWORD offset, DWORD length) const { return uint64_t{offset} + length <= size; }
    BYTE byte(DWORD offset) const { return offset < size ? data[offset] : 0; }
    WORD word(DWORD offset) const
    {
        WORD value = 0;
        if (inside(offset, 2)) std::memcpy(&value, data + offset, sizeof value);
        return value;
    }
    void setByte(DWORD offset, BYTE value) const
    {
        if (offset < size) data[offset] = value;
    }
    void setWord(DWORD offset, WORD value) const
    {
        if (inside(offset, 2)) std::memcpy(data + offset, &value, sizeof value);
    }
    // The words at `offset` and `offset + 2` (an arena header, a free block's links) as one
    // load or store; when the pair passes the limit, each word as `word` and `setWord` do.
    uint32_t pair(DWORD offset) const
    {
        if (inside(offset, 4)) [[likely]] {
            uint32_t value;
            std::memcpy(&value, data + offset, sizeof value);
            return value;
        }
        return word(offset) | uint32_t{word(offset + 2)} << 16;
    }
    void setPair(DWORD offset, WORD low, WORD high) const
    {
        if (inside(offset, 4)) [[likely]] {
            setPairAt(offset, low, high);
            return;
        }
        setWord(offset, low);
        setWord(offset + 2, high);
    }
    // Unchecked, for the words an operation has put inside the segment with a check made once
    // before them (each use says where).
    WORD wordAt(DWORD offset) const
    {
        WORD value;
        std::memcpy(&value, data + offset, sizeof value);
        return value;
    }
    void setWordAt(DWORD offset, WORD value) const { std::memcpy(data + offset, &value, sizeof value); }
    BYTE byteAt(DWORD offset) const { return data[offset]; }
    void setByteAt(DWORD offset, BYTE value) const { data[offset] = value; }
    uint32_t pairAt(DWORD offset) const
    {
        uint32_t value;
        std::memcpy(&value, data + offset, sizeof value);
        return value;
    }
    void setPairAt(DWORD offset, WORD low, WORD high) const
    {
        uint32_t value = low | uint32_t{high} << 16;
        std::memcpy(data + offset, &value, sizeof value);
    }
};

// Bounds-checked word and byte access to a segment by offset. Reads past the limit give 0 and
// writes past it are dropped; heap code validates before it writes, so neither happens in a
// sound heap. The segment's address and limit are read once; `refresh` reads them again after
// the segment was resized.
class SegmentBytes {
public:
    explicit SegmentBytes(WORD selector) : selector_(selector), segment_(memory::FindSegment(selector)) { refresh(); }
    // What the constructor above gives for a selector that names the live `segment`, whose bytes
    // and limit these are.
    SegmentBytes(WORD selector, memory::Segment* segment, BYTE* data, DWORD size)
        : selector_(selector), segment_(segment), data_(data), size_(size)
    {
    }

    void refresh()
    {
        data_ = segment_ != nullptr && segment_->live ? segment_->bytes : nullptr;
        size_ = data_ != nullptr ? segment_->size : 0;
    }

    WORD selector() const { return selector_; }
    memory::Segment* segment() const { return segment_; }
    bool present() const { return data_ != nullptr; }
    DWORD size() const { return size_; }
    // One comparison: in 64 bits the sum cannot wrap.
    bool inside(DWORD offset, DWORD length) const { return uint64_t{offset} + length <= size_; }

    BYTE byte(DWORD offset) const { return offset < size_ ? data_[offset] : 0; }
    WORD word(DWORD offset) const { return inside(offset, 2) ? wordAt(offset) : 0; }
    void setByte(DWORD offset, BYTE value)
    {
        if (offset < size_) data_[offset] = value;
    }
    void setWord(DWORD offset, WORD value)
    {
        if (inside(offset, 2)) setWordAt(offset, value);
    }
    // Unchecked access, for hot loops over offsets the caller has checked against size().
    // The segment's words are little-endian, as the host's are: one load or store each.
    WORD wordAt(DWORD offset) const
    {
        WORD value;
        std::memcpy(&value, data_ + offset, sizeof value);
        return value;
    }
    void setWordAt(DWORD offset, WORD value) { std::memcpy(data_ + offset, &value, sizeof value); }
    void moveWithin(DWORD to, DWORD from, DWORD length) { std::memmove(data_ + to, data_ + from, length); }
    // The segment's bytes, for a pass that holds them in a local (see Heap::compactAll).
    BYTE* data() { return data_; }
    SegmentView view() const { return {data_, size_}; }

    void fill(DWORD offset, DWORD length, BYTE value);
    void move(DWORD to, DWORD from, DWORD length);
    // The bytes into `out`, which keeps its storage from call to call; none when they pass the
    // limit.
    void copyOut(DWORD offset, DWORD length, std::vector<BYTE>& out) const;
    void copyIn(DWORD offset, const std::vector<BYTE>& bytes, DWORD length);

    // The host-side data kept with the segment (the heap's index); only for a present segment.
    std::unique_ptr<memory::SegmentCache>& cache() { return segment_->cache; }

private:
    WORD selector_;
    memory::Segment* segment_;
    BYTE* data_ = nullptr;
    DWORD size_ = 0;
};

// The heap's host-side index: for every 4 bytes of the segment whether a block of the arena
// chain starts there (and whether it is a handle table), or a handle table entry; the free
// blocks by the slot they start at, with the largest size of each group of slots and of each
// run of groups, so that the lowest free block of a size is found without a scan of them all;
// how many blocks in place are discardable. It answers in constant time what a walk of the
// bookkeeping would find. Every operation of the heap keeps it in step with what it writes; the
// segment's bytes stay the one truth, which the heap walker and the program read, and the heap
// check builds the index afresh from them and reports any difference.
class HeapIndex final : public memory::SegmentCache {
public:
    struct FreeBlock {
        WORD arena;
        WORD size;
        friend bool operator==(const FreeBlock&, const FreeBlock&) = default;
    };

    HeapIndex() : SegmentCache(&kKind) {}
    // The segment's cache when it is a heap index, else null.
    static HeapIndex* Of(memory::SegmentCache* cache)
    {
        return cache != nullptr && IsIndex(*cache) ? static_cast<HeapIndex*>(cache) : nullptr;
    }
    static bool IsIndex(const memory::SegmentCache& cache) { return cache.kind() == &kKind; }
    // From the segment's bookkeeping, as far as it can be walked.
    static std::unique_ptr<HeapIndex> Build(const SegmentBytes& bytes, WORD info);

    // Whether the index was built for this heap as its information block now describes it.
    bool describes(WORD info, WORD first, WORD last) const { return info == info_ && first == first_ && last == last_; }
    // The words are packed from the argument, not from `last_` just stored (a load of it merged
    // with its neighbours' would wait for the store to reach the cache).
    void setLast(WORD last)
    {
        last_ = last;
        described_ = Describing(info_, first_, last);
    }
    // The three words `describes` compares, as one (kept with them), for Open's record.
    static uint64_t Describing(WORD info, WORD first, WORD last) { return (uint64_t{last} << 16 | first) << 16 | info; }
    uint64_t described() const { return described_; }

    bool isBlock(WORD arena) const { return slot(arena) & kBlockStart; }
    bool isTable(WORD arena) const { return slot(arena) & kTableBlock; }
    bool isEntry(WORD handle) const { return handle % 4 == 2 && (slot(handle) & kEntry); }
    void addBlock(WORD arena) { mark(arena, kBlockStart); }
    void removeBlock(WORD arena) { unmark(arena, kBlockStart | kTableBlock); }
    // The block starts as a view for a pass over many blocks, held in locals, so that the
    // pass's writes to the segment do not make the compiler read the index's members again.
    struct BlockStarts {
        uint8_t* slots;
        void add(DWORD arena) const { slots[arena / 4] |= kBlockStart; }
        void remove(DWORD arena) const { slots[arena / 4] &= static_cast<uint8_t>(~(kBlockStart | kTableBlock)); }
    };
    // Every arena, a word, has its slot: the view's calls take no bounds check.
    BlockStarts blockStarts() { return {slots_.data()}; }
    void addTable(WORD arena, WORD entries, WORD count);

    // The lowest free block of at least `need` bytes, 0 if none.
    WORD lowestFit(DWORD need) const;
    // The first free block after `arena`, 0 if none.
    WORD freeAfter(DWORD arena) const;
    // The size of the free block at `arena`, 0 if none starts there.
    WORD freeSize(WORD arena) const { return isFree(arena / 4) ? freeSize_[arena / 4] : 0; }
    // Every free block in address order.
    std::vector<FreeBlock> freeBlocks() const;
    DWORD largestFree() const;
    // A run holds a free block exactly when its largest size is not 0 (`setRunLargest`).
    bool hasFree() const { return runsWithFree_ != 0; }
    // No free block, or all of them within one run of groups: the only heaps that can have one
    // free block, or none (a filling heap's cases).
    bool freeWithinOneRun() const { return (runsWithFree_ & (runsWithFree_ - 1)) == 0; }
    // These and the routines they use are inline: they are each block operation's index upkeep,
    // and most end in a few stores with no group or run to work out again.
    void addFree(WORD arena, DWORD size) { setFree(arena / 4, size); }
    void removeFree(WORD arena) { clearFree(arena / 4); }
    void resizeFree(WORD arena, DWORD size)
    {
        if (isFree(arena / 4)) setFree(arena / 4, size);
    }
    // The free block `old` gives way to `arena`, which no other free block lies between.
    void replaceFree(WORD old, WORD arena, DWORD size)
    {
        DWORD from = old / 4;  // a word's slot is below kSlots
        DWORD to = arena / 4;
        DWORD group = from / kGroupSlots;
        uint64_t bits = freeBits_[group];
        uint64_t fromBit = uint64_t{1} << (from % kGroupSlots);
        uint64_t toBit = uint64_t{1} << (to % kGroupSlots);
        if (to / kGroupSlots == group && (bits & fromBit) != 0 && (bits & toBit) == 0) {
            // Most often the rest of a block cut from its start: one change in one group.
            WORD before = freeSize_[from];
            freeBits_[group] = (bits & ~fromBit) | toBit;
            freeSize_[to] = static_cast<WORD>(size);
            freeSizeChanged(to, before, static_cast<WORD>(size));
            return;
        }
        replaceFreeApart(from, to, size);
    }
    // The free block `arena` took in the free block `absorbed` after it and is now `size` bytes.
    void mergeFree(WORD arena, WORD absorbed, DWORD size);

    // Whether the free block at `arena`, of `need` bytes or more, is the heap's one free block.
    bool isSoleFree(WORD arena, DWORD need) const
    {
        DWORD at = arena / 4;  // a word's slot is below kSlots
        DWORD group = at / kGroupSlots;
        DWORD run = group / kRunGroups;
        return runsWithFree_ == uint64_t{1} << run && runGroups_[run] == 1u << (group % kRunGroups) &&
               freeBits_[group] == uint64_t{1} << (at % kGroupSlots) && freeSize_[at] >= need;
    }
    // The same changes as `replaceFree`, `removeFree` and `addFree` make, for a heap whose one free
    // block is `old` (`isSoleFree`), or, for `addSoleFree`, that has none: every other group and run
    // holds no free block, so their largest sizes are the one block's size or 0, with nothing to
    // work out.
    void replaceSoleFree(WORD old, WORD arena, DWORD size)
    {
        DWORD at = arena / 4;
        DWORD group = at / kGroupSlots;
        if (old / 4 / kGroupSlots == group && size != 0) {
            // Most often the rest of the block, in its group: the masks stay as they are.
            freeBits_[group] = uint64_t{1} << (at % kGroupSlots);
            freeSize_[at] = static_cast<WORD>(size);
            groupLargest_[group] = static_cast<WORD>(size);
            runLargest_[group / kRunGroups] = static_cast<WORD>(size);
            return;
        }
        removeSoleFree(old);
        addSoleFree(arena, size);
    }
    void removeSoleFree(WORD old)
    {
        DWORD group = old / 4 / kGroupSlots;
        freeBits_[group] = 0;
        setGroupLargest(group, 0);
        setRunLargest(group / kRunGroups, 0);
    }
    void addSoleFree(WORD arena, DWORD size)
    {
        DWORD at = arena / 4;  // a word's slot is below kSlots
        DWORD group = at / kGroupSlots;
        freeBits_[group] |= uint64_t{1} << (at % kGroupSlots);
        freeSize_[at] = static_cast<WORD>(size);
        setGroupLargest(group, static_cast<WORD>(size));
        setRunLargest(group / kRunGroups, static_cast<WORD>(size));
    }

    // After a pass over many blocks (compaction): the free blocks from `from` to `to` (both
    // included) are now just `blocks`, in address order, all of them in that range.
    void replaceFreeBetween(DWORD from, DWORD to, const std::vector<FreeBlock>& blocks);

    // Blocks in place whose handle table entry is discardable; entry flags change only through
    // `entryFlagsChanged`.
    DWORD discardable() const { return discardable_; }
    void entryFlagsChanged(BYTE before, BYTE after) { discardable_ += Counts(after) - Counts(before); }

    // What differs from an index built afresh from the segment, for the heap check.
    std::vector<std::string> differencesFrom(const HeapIndex& truth) const;

private:
    static constexpr char kKind = 0;
    static constexpr uint8_t kBlockStart = 1;  // on the slot of an arena
    static constexpr uint8_t kTableBlock = 2;  // on the slot of a handle table's arena
    static constexpr uint8_t kEntry = 4;       // on the slot of a handle table entry (2 modulo 4)
    // Free blocks: a bit per slot in groups of 64 slots, the largest size of each group, and the
    // largest of each run of 16 groups.
    static constexpr DWORD kSlots = 0x10000 / 4;
    static constexpr DWORD kGroupSlots = 64;
    static constexpr DWORD kGroups = kSlots / kGroupSlots;
    static constexpr DWORD kRunGroups = 16;
    static constexpr DWORD kRuns = kGroups / kRunGroups;

    // A free entry's flags (0xFF) carry the discarded bit, so that one test leaves it out too.
    static_assert(layout::kEntryFree & layout::kEntryDiscarded);
    // Not discarded and discardable: of the two fields, only a discardable bit set, one compare.
    static int Counts(BYTE entryFlags)
    {
        static_assert(layout::kEntryDiscardable == 0x0F);
        unsigned fields = entryFlags & (layout::kEntryDiscarded | layout::kEntryDiscardable);
        return static_cast<int>(fields - 1 < layout::kEntryDiscardable);
    }
    uint8_t slot(DWORD offset) const { return offset / 4 < kSlots ? slots_[offset / 4] : 0; }
    void mark(DWORD offset, uint8_t bits)
    {
        if (offset / 4 < kSlots) slots_[offset / 4] |= bits;
    }
    void unmark(DWORD offset, uint8_t bits)
    {
        if (offset / 4 < kSlots) slots_[offset / 4] &= static_cast<uint8_t>(~bits);
    }
    bool isFree(DWORD at) const { return at < kSlots && (freeBits_[at / kGroupSlots] >> (at % kGroupSlots) & 1); }
    // Sets or clears the free block at slot `at` without settling its group.
    void setFreeSlot(DWORD at, DWORD size);
    void clearFreeSlot(DWORD at) { freeBits_[at / kGroupSlots] &= ~(uint64_t{1} << (at % kGroupSlots)); }
    void dropFreeBetween(DWORD from, DWORD to);
    // Sets or clears the free block at slot `at`, its group and run settled.
    void setFree(DWORD at, DWORD size)
    {
        if (at >= kSlots) return;
        uint64_t& bits = freeBits_[at / kGroupSlots];
        uint64_t bit = uint64_t{1} << (at % kGroupSlots);
        WORD before = (bits & bit) != 0 ? freeSize_[at] : 0;
        bits |= bit;
        freeSize_[at] = static_cast<WORD>(size);
        freeSizeChanged(at, before, static_cast<WORD>(size));
    }
    void clearFree(DWORD at)
    {
        if (!isFree(at)) return;
        clearFreeSlot(at);
        freeSizeChanged(at, freeSize_[at], 0);
    }
    // A free block at slot `at` went from `before` bytes to `after` (0: none). A group's largest
    // size, and its run's, is worked out again only when the block that was the largest shrank;
    // one that rises above it sets both directly.
    void freeSizeChanged(DWORD at, WORD before, WORD after)
    {
        DWORD group = at / kGroupSlots;
        WORD largest = groupLargest_[group];
        if (after > largest)
            raiseLargest(group, after);
        else if (after < largest && before == largest)
            settleShrunk(group);
    }
    // The group, and so its run, holds a block now (`size` is above 0): their mask bits are set,
    // and their largest sizes only rise. Without a branch: which way it would go follows the
    // sizes freed, and the run's bit is set already unless the run held no block.
    void raiseLargest(DWORD group, WORD size)
    {
        DWORD run = group / kRunGroups;
        groupLargest_[group] = size;
        runGroups_[run] = static_cast<uint16_t>(runGroups_[run] | 1u << (group % kRunGroups));
        runLargest_[run] = std::max(runLargest_[run], size);
        runsWithFree_ |= uint64_t{1} << run;
    }
    // replaceFree's other cases: the two blocks in two groups, or not as the heap keeps them.
    void replaceFreeApart(DWORD from, DWORD to, DWORD size);
    // The group's largest block shrank or went: its largest size, and its run's when it was the
    // run's, worked out from their blocks.
    void settleShrunk(DWORD group);
    // The largest free block of a group, worked out from its blocks; and the settles that store
    // such sizes: of a group, of a run of groups, of the groups and runs that hold the offsets
    // from `from` to `to`. All but the last are inline in localheap_index.cpp.
    WORD largestInGroup(DWORD group) const;
    void settleGroup(DWORD group);
    void settleRun(DWORD run);
    void settleFree(DWORD from, DWORD to);
    // Every change of a group's or a run's largest size goes through these, which keep the
    // masks of groups and runs that hold a free block in step.
    // Their mask bits are set without a branch, which would follow the sizes.
    void setGroupLargest(DWORD group, WORD largest)
    {
        groupLargest_[group] = largest;
        DWORD at = group % kRunGroups;
        uint16_t& groups = runGroups_[group / kRunGroups];
        groups = static_cast<uint16_t>((groups & ~(1u << at)) | static_cast<unsigned>(largest != 0) << at);
    }
    void setRunLargest(DWORD run, WORD largest)
    {
        runLargest_[run] = largest;
        runsWithFree_ = (runsWithFree_ & ~(uint64_t{1} << run)) | uint64_t{largest != 0} << run;
    }

    WORD info_ = 0;
    WORD first_ = 0;
    WORD last_ = 0;
    uint64_t described_ = 0;  // Describing(info_, first_, last_)
    // A slot for every 4 bytes a segment can have: no access needs a bounds check but against
    // these constants.
    std::array<uint8_t, kSlots> slots_{};
    std::array<WORD, kSlots> freeSize_{};       // meaningful where its free bit is set
    std::array<uint64_t, kGroups> freeBits_{};  // per group of slots
    std::array<WORD, kGroups> groupLargest_{};
    std::array<WORD, kRuns> runLargest_{};
    // Which groups of each run hold a free block, and which runs do, so that a search for the
    // lowest fit passes over the empty ones without looking at them (a filling heap has its one
    // free block at its end).
    std::array<uint16_t, kRuns> runGroups_{};  // per run: a bit per group
    uint64_t runsWithFree_ = 0;                // a bit per run
    static_assert(kRunGroups <= 16 && kRuns <= 64);
    DWORD discardable_ = 0;
};

// What a handle names once it has been checked against the heap.
struct Target {
    bool moveable = false;
    bool discarded = false;
    WORD arena = 0;  // 0 when discarded
    WORD entry = 0;  // moveable only
};

// What an operation of the heap works on, as values in a local (see SegmentView): the segment,
// the information block, its first and last arena, the index. The accesses are the heap's own
// (`Heap::next` and its kin, the free list), made through the view. A local taken before the
// segment grows or shrinks, or the index is built again, is stale: take it afresh after.
struct HeapBytes {
    SegmentView b;
    WORD info;
    WORD first;
    WORD last;
    HeapIndex* index;

    WORD next(DWORD arena) const { return b.word(arena + 2); }
    WORD prev(DWORD arena) const { return b.word(arena) & ~layout::kTypeMask; }
    WORD type(DWORD arena) const { return b.word(arena) & layout::kTypeMask; }
    DWORD blockSize(WORD arena) const { return static_cast<DWORD>(next(arena)) - arena; }
    WORD infoWord(DWORD field) const { return b.word(info + field); }
    void setInfoWord(DWORD field, WORD value) const { b.setWord(info + field, value); }

    void setHeader(WORD arena, WORD prevArena, WORD blockType, WORD nextArena) const
    {
        b.setPair(arena, prevArena | blockType, nextArena);
    }
    void setPrevKeepType(WORD arena, WORD prevArena) const { b.setWord(arena, prevArena | type(arena)); }
    void setType(WORD arena, WORD blockType) const { b.setWord(arena, prev(arena) | blockType); }
    // Makes `to` the block that follows `from` in the arena chain; the one block that lay between
    // becomes part of `from`.
    void link(WORD from, WORD to) const
    {
        WORD absorbed = next(from);
        if (absorbed != to) index->removeBlock(absorbed);
        b.setWord(from + 2, to);
        setPrevKeepType(to, from);
    }
    // Cuts the block at `arena` to `need` bytes; the rest becomes a block of its own, of the type
    // given, which the function returns.
    WORD splitOff(WORD arena, DWORD need, WORD restType) const
    {
        auto rest = static_cast<WORD>(arena + need);
        WORD after = next(arena);
        setHeader(rest, arena, restType, after);
        setPrevKeepType(after, rest);
        b.setWord(arena + 2, rest);
        index->addBlock(rest);
        return rest;
    }
    void freeListInsert(WORD arena) const
    {
        static_assert(layout::kFreePrev == layout::kFreeNext + 2);
        WORD head = infoWord(layout::kInfoFreeList);
        b.setPair(arena + layout::kFreeNext, head, 0);
        if (head) b.setWord(head + layout::kFreePrev, arena);
        setInfoWord(layout::kInfoFreeList, arena);
    }
    void freeListRemove(WORD arena) const
    {
        uint32_t links = b.pair(arena + layout::kFreeNext);
        auto after = static_cast<WORD>(links);
        auto before = static_cast<WORD>(links >> 16);
        if (before)
            b.setWord(before + layout::kFreeNext, after);
        else
            setInfoWord(layout::kInfoFreeList, after);
        if (after) b.setWord(after + layout::kFreePrev, before);
    }
    void setEntryFlags(WORD entry, BYTE flags) const
    {
        index->entryFlagsChanged(b.byte(entry + layout::kEntryFlags), flags);
        b.setByte(entry + layout::kEntryFlags, flags);
    }
};

// What the last Open that found a heap read, for the next Open to recognise the same heap by: the
// segment's descriptor fields, its index and the information block's words. Nothing in it is
// trusted: Open compares each field with the descriptor and the segment's bytes as they are now,
// and opens afresh on any difference (the kernel's state holds one).
struct OpenedHeap {
    // Until the first fill, a value no selector has; a filled record has a segment and an index.
    static constexpr DWORD kNone = 0x10000;
    DWORD selector = kNone;
    WORD info = 0;
    WORD first = 0;
    WORD last = 0;
    WORD firstHeader = 0;    // the word at `first`
    uint64_t infoWords = 0;  // InfoWords(first, last)
    uint64_t described = 0;  // HeapIndex::Describing(info, first, last)
    memory::Segment* segment = nullptr;
    BYTE* data = nullptr;
    DWORD size = 0;
    HeapIndex* index = nullptr;

    // The signature, first and last as the information block holds them, as one.
    static uint64_t InfoWords(WORD first, WORD last)
    {
        return (uint64_t{last} << 16 | first) << 16 | layout::kSignature;
    }
};

// One local heap, opened on a segment whose information block checks out, with its index.
class Heap {
public:
    // Sets up an empty heap over start..end (start 0: right after the reserved bytes).
    static bool Init(WORD selector, WORD start, WORD end);
    // The heap of the segment, with the kernel's record of the last heap opened.
    static std::optional<Heap> Open(WORD selector);
    // The same with the record given: Recognise, else OpenChecked.
    static std::optional<Heap> Open(WORD selector, OpenedHeap& opened);
    // The heap `opened` describes when it is the segment's and unchanged in everything its
    // opening read, without the checks that found it; else none.
    static std::optional<Heap> Recognise(WORD selector, const OpenedHeap& opened);
    // Every check of the information block, and the index found or built; on success the heap is
    // recorded in `opened`.
    static std::optional<Heap> OpenChecked(WORD selector, OpenedHeap& opened);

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

    // Checks a handle against the heap; any 16-bit number may come in. Inline, and defined in
    // localheap.cpp, where every call is: each call's checks and result stay in its registers.
    inline std::optional<Target> resolve(HLOCAL handle);

    SegmentBytes& bytes() { return bytes_; }
    const HeapIndex& index() const { return *index_; }
    // Forgets the index; the next call on the heap builds it afresh from the segment.
    void dropIndex() { bytes_.cache().reset(); }
    WORD info() const { return info_; }
    WORD first() const { return first_; }
    WORD last() const { return last_; }
    WORD next(WORD arena) const { return bytes_.word(arena + 2); }
    WORD prev(WORD arena) const { return bytes_.word(arena) & ~layout::kTypeMask; }
    WORD type(WORD arena) const { return bytes_.word(arena) & layout::kTypeMask; }
    DWORD blockSize(WORD arena) const { return static_cast<DWORD>(next(arena)) - arena; }
    // Upper bound on the blocks of any walk, so that a damaged chain cannot loop forever.
    DWORD walkLimit() const { return bytes_.size() / 4 + 2; }

private:
    Heap(const SegmentBytes& bytes, WORD info, WORD first, WORD last, HeapIndex* index)
        : bytes_(bytes), info_(info), first_(first), last_(last), index_(index)
    {
    }

    // The heap as values for a local (see HeapBytes).
    HeapBytes local() const { return {bytes_.view(), info_, first_, last_, index_}; }
    WORD infoWord(DWORD field) const { return bytes_.word(info_ + field); }
    void setInfoWord(DWORD field, WORD value) { bytes_.setWord(info_ + field, value); }
    void setHeader(WORD arena, WORD prevArena, WORD blockType, WORD nextArena)
    {
        local().setHeader(arena, prevArena, blockType, nextArena);
    }
    void rebuildIndex();

    // Free list and blocks.
    void freeListInsert(WORD arena) { local().freeListInsert(arena); }
    void freeListRemove(WORD arena) { local().freeListRemove(arena); }
    void makeFree(WORD arena);
    void carve(WORD arena, DWORD need, WORD blockType);
    WORD findFit(DWORD need);
    DWORD largestFree() const { return index_->largestFree(); }
    bool resizeInPlace(WORD arena, DWORD need, bool mayGrow);

    // Room: compaction, discarding, growth (localheap_room.cpp).
    // A busy block of `need` bytes, finding room as the flags allow: compact, then discard, then
    // grow the segment. Returns its arena, 0 when there is no room. Any arena offset the caller
    // held before may be stale afterwards (blocks move); handles stay.
    WORD obtain(DWORD need, WORD flags, WORD blockType);
    WORD obtainGeneral(DWORD need, WORD flags, WORD blockType);
    WORD takeSoleLast(DWORD need, WORD blockType);
    // What growIntoEmptyEnd gives when it leaves the call to the general path: no arena's value.
    // (A std::optional<WORD> came back assembled on the stack from two stores and read as one
    // word, which waits for both stores to reach the cache.)
    static constexpr DWORD kNotServed = 0x10000;
    DWORD growIntoEmptyEnd(DWORD need, WORD flags, WORD blockType);
    void compactAll();
    bool discardOne();
    void discardBlock(WORD arena);
    bool growFor(DWORD need);
    bool heapReachesSegmentEnd() const;
    void moveEnd(WORD newLast);
    void gainEndBlock(WORD oldLast, WORD lastBlock, WORD newLast);
    void placeNewEnd(WORD newLast, WORD before);
    // After a growth that moved the sentinel to `newLast`, now `last_` (see the definition). It
    // takes the value from its caller: a load of `last_` just after its store, merged with that of
    // `first_`, would wait for the store to reach the cache.
    void recordNewEnd(WORD newLast) const;
    DWORD possibleAfterDiscarding();
    bool resizeSegment(DWORD size);

    // Handle table entries.
    // An entry with the flags given (discarded, as it has no block yet); 0 when no table has room.
    // Inline, and defined in localheap.cpp, where its one call is; the new table out of line.
    inline WORD takeEntry(WORD flags, BYTE entryFlags);
    // A handle table of the information block's size added at the head of the chain, its entries
    // free; false when the heap has no room for it.
    [[gnu::noinline]] bool addTable(WORD flags);
    void releaseEntry(WORD entry);
    void setEntryFlags(WORD entry, BYTE flags) { local().setEntryFlags(entry, flags); }

    HLOCAL reallocMoveable(const Target& target, WORD bytes, WORD flags);
    HLOCAL reallocFixed(const Target& target, WORD bytes, WORD flags);
    void placeMoveable(WORD arena, WORD entry);

    SegmentBytes bytes_;
    WORD info_;
    WORD first_;  // the information block's arena and the sentinel, as the information block says
    WORD last_;
    HeapIndex* index_;  // owned by the segment
};

inline std::optional<Heap> Heap::Recognise(WORD selector, const OpenedHeap& opened)
{
    // A selector that matches finds the record filled: `opened.segment` is the descriptor of
    // `opened.selector` (set together), and the descriptor table lasts as long as the machine
    // that holds `opened`.
    if (selector == opened.selector) [[likely]] {
        const memory::Segment& s = *opened.segment;
        // The record's index is never null (OpenChecked records the one it found or built), so a
        // segment whose cache is that index holds one, and so is live: FreeSegment drops the cache
        // with the rest of the descriptor. Its kind is read once it is known to be there.
        const memory::SegmentCache* cache = s.cache.get();
        HeapIndex* index = opened.index;
        if (cache == index && HeapIndex::IsIndex(*cache) && s.bytes == opened.data && s.size == opened.size) {
            // The same bytes and limit as when OpenChecked filled `opened`: it had found the pointer
            // at kInfoPointer, the information block's 16 bytes, the word at `first` and the
            // sentinel's header inside them, so these unchecked loads at the recorded offsets are.
            const BYTE* d = opened.data;
            WORD info;
            uint64_t infoWords;
            WORD firstHeader;
            WORD sentinelNext;
            std::memcpy(&info, d + layout::kInfoPointer, sizeof info);
            std::memcpy(&infoWords, d + opened.info, sizeof infoWords);
            std::memcpy(&firstHeader, d + opened.first, sizeof firstHeader);
            std::memcpy(&sentinelNext, d + opened.last + 2, sizeof sentinelNext);
            // The same words as then passed the same checks; the index is the one the segment
            // holds and describes this heap (its three words compared as one), as OpenChecked asks
            // before it would build another.
            if (info == opened.info && (infoWords & 0xFFFF'FFFF'FFFF) == opened.infoWords &&
                firstHeader == opened.firstHeader && sentinelNext == opened.last &&
                index->described() == opened.described) [[likely]] {
                return Heap(SegmentBytes(selector, opened.segment, opened.data, opened.size), opened.info, opened.first,
                            opened.last, index);
            }
        }
    }
    return std::nullopt;
}

// The lowest free block that holds `need` bytes, 0 if none. Low blocks first keeps fixed blocks
// toward the start, where they hinder compaction least. Inline: each of obtain's tries is one.
inline WORD Heap::findFit(DWORD need)
{
    WORD fit = index_->lowestFit(need);
    auto misfit = [this, need](WORD arena) {
        if (DWORD{arena} + layout::kArenaHeader <= last_) [[likely]] {
            // Below the sentinel, whose header Open checked inside (kept by every growth and cut):
            // the block's header is inside too, read as one.
            uint32_t header = bytes_.view().pairAt(arena);
            return (header & layout::kTypeMask) != layout::kTypeFree || (header >> 16) - DWORD{arena} < need;
        }
        return type(arena) != layout::kTypeFree || blockSize(arena) < need;
    };
    if (fit != 0 && misfit(fit)) [[unlikely]] {
        rebuildIndex();
        fit = index_->lowestFit(need);
    }
    return fit;
}

// The fast paths of a heap with one free block or none (a filling heap), inline where a block is
// placed, so that the usual request of such a heap takes no call of obtain's own; elsewhere both
// would refuse. Every other request goes on in obtainGeneral, which refuses one too large first.
inline WORD Heap::obtain(DWORD need, WORD flags, WORD blockType)
{
    if (need <= layout::kMaxBlockBytes && index_->freeWithinOneRun()) [[likely]] {
        if (WORD taken = takeSoleLast(need, blockType)) return taken;
        if (DWORD grown = growIntoEmptyEnd(need, flags, blockType); grown != kNotServed) {
            return static_cast<WORD>(grown);
        }
    }
    return obtainGeneral(need, flags, blockType);
}

inline std::optional<Heap> Heap::Open(WORD selector, OpenedHeap& opened)
{
    if (auto heap = Recognise(selector, opened)) [[likely]] {
        return heap;
    }
    return OpenChecked(selector, opened);
}

DWORD RoundUp4(DWORD n);
// Whole block sizes for a request of `bytes` data bytes.
DWORD FixedBlockSize(WORD bytes);
DWORD MoveableBlockSize(WORD bytes);

}  // namespace emu::localheap
