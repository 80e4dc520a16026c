// The local heap's host-side index: built from a segment's bookkeeping, kept in step by the
// heap's operations, compared with a fresh build by the heap check.
#include <algorithm>
#include <cstdio>

#include "platform/kernel/localheap_heap.h"

namespace emu::localheap {

using namespace layout;

namespace {

constexpr DWORD kSlots = 0x10000 / 4;

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::unique_ptr<HeapIndex> HeapIndex::Build(const SegmentBytes& bytes, WORD info)
{
    auto index = std::make_unique<HeapIndex>();
    index->info_ = info;
    index->first_ = bytes.word(info + kInfoFirst);
    index->last_ = bytes.word(info + kInfoLast);
    index->slots_.assign(std::min(kSlots, (bytes.size() + 3) / 4), 0);

    // The arena chain from the information block to the sentinel, as far as it holds together.
    DWORD steps = bytes.size() / 4 + 2;
    for (WORD a = index->first_; steps-- != 0;) {
        index->addBlock(a);
        if (a == index->last_) break;
        WORD after = bytes.word(a + 2);
        if (after <= a || after > index->last_) break;
        if (a != index->first_ && (bytes.word(a) & kTypeMask) == kTypeFree)
            index->free_.push_back({a, static_cast<WORD>(after - a)});
        a = after;
    }

    // The chain of handle tables. In a sound heap no two tables share a slot, so a heap whose
    // tables claim more entries than a segment has slots is damaged and its walk ends there.
    DWORD entriesLeft = kSlots;
    steps = bytes.size() / 4 + 2;
    for (WORD t = bytes.word(info + kInfoTables); t != 0 && steps-- != 0;) {
        DWORD count = bytes.word(t + kTableCount);
        DWORD begin = t + kTableEntries;
        if (count > entriesLeft) break;
        entriesLeft -= count;
        index->mark(t - kFixedData, kTableBlock);
        for (DWORD e = begin; e < begin + count * kEntrySize && e <= 0xFFFF; e += kEntrySize) {
            index->mark(e, kEntry);
            index->discardable_ += Counts(bytes.byte(e + kEntryFlags));
        }
        t = bytes.word(begin + count * kEntrySize);
    }
    return index;
}

// The segment grew past what the slots covered.
void HeapIndex::markPastEnd(DWORD offset, uint8_t bits)
{
    DWORD at = offset / 4;
    if (at >= kSlots) return;
    slots_.resize(std::min(kSlots, std::max<DWORD>(at + 1, static_cast<DWORD>(slots_.size()) * 2)), 0);
    slots_[at] |= bits;
}

void HeapIndex::addTable(WORD arena, WORD entries, WORD count)
{
    mark(arena, kTableBlock);
    for (DWORD i = 0; i < count; ++i) mark(entries + i * kEntrySize, kEntry);
}

DWORD HeapIndex::largestFree() const
{
    DWORD largest = 0;
    for (const FreeBlock& b : free_) largest = std::max<DWORD>(largest, b.size);
    return largest;
}

// The first free block at or after `arena`: the hint when it names it, else a binary search
// without branches on the comparisons (free blocks lie in no order a branch predictor learns).
std::vector<HeapIndex::FreeBlock>::iterator HeapIndex::findFree(WORD arena)
{
    if (hint_ < free_.size() && free_[hint_].arena == arena) return free_.begin() + static_cast<std::ptrdiff_t>(hint_);
    size_t n = free_.size();
    if (n == 0) return free_.end();
    const FreeBlock* base = free_.data();
    while (n > 1) {
        size_t half = n / 2;
        base += static_cast<size_t>(base[half - 1].arena < arena) * half;
        n -= half;
    }
    auto it = free_.begin() + (base - free_.data()) + (base->arena < arena);
    hint_ = static_cast<size_t>(it - free_.begin());
    return it;
}

void HeapIndex::addFree(WORD arena, DWORD size)
{
    auto it = findFree(arena);
    if (it != free_.end() && it->arena == arena)
        it->size = static_cast<WORD>(size);
    else
        free_.insert(it, {arena, static_cast<WORD>(size)});
}

void HeapIndex::removeFree(WORD arena)
{
    auto it = findFree(arena);
    if (it != free_.end() && it->arena == arena) free_.erase(it);
}

void HeapIndex::resizeFree(WORD arena, DWORD size)
{
    auto it = findFree(arena);
    if (it != free_.end() && it->arena == arena) it->size = static_cast<WORD>(size);
}

void HeapIndex::replaceFree(WORD old, WORD arena, DWORD size)
{
    auto it = findFree(old);
    if (it != free_.end() && it->arena == old)
        *it = {arena, static_cast<WORD>(size)};
    else
        addFree(arena, size);
}

void HeapIndex::mergeFree(WORD arena, WORD absorbed, DWORD size)
{
    auto it = findFree(arena);
    if (it == free_.end() || it->arena != arena) return;
    it->size = static_cast<WORD>(size);
    if (it + 1 != free_.end() && (it + 1)->arena == absorbed) free_.erase(it + 1);
}

std::vector<std::string> HeapIndex::differencesFrom(const HeapIndex& truth) const
{
    std::vector<std::string> found;
    if (!describes(truth.info_, truth.first_, truth.last_)) found.push_back("host index describes another heap");
    for (DWORD at = 0; at < kSlots; ++at) {
        uint8_t mine = at < slots_.size() ? slots_[at] : 0;
        uint8_t real = at < truth.slots_.size() ? truth.slots_[at] : 0;
        if (mine != real) {
            found.push_back("host index out of step at " + Hex(at * 4) + ": " +
                            ((mine ^ real) & kEntry ? "handle table entries" : "block starts") + " differ");
            break;
        }
    }
    if (free_ != truth.free_) found.push_back("host index out of step: free blocks differ");
    if (discardable_ != truth.discardable_)
        found.push_back("host index out of step: " + std::to_string(discardable_) +
                        " discardable blocks, the segment has " + std::to_string(truth.discardable_));
    return found;
}

}  // namespace emu::localheap
