// The local heap's host-side index: built from a segment's bookkeeping, kept in step by the
// heap's operations, compared with a fresh build by the heap check.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/kernel/localheap_heap.h"

namespace emu::localheap {

using namespace layout;

namespace {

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
    index->described_ = Describing(index->info_, index->first_, index->last_);

    // The arena chain from the information block to the sentinel, as far as it holds together.
    DWORD steps = bytes.size() / 4 + 2;
    for (WORD a = index->first_; steps-- != 0;) {
        index->addBlock(a);
        if (a == index->last_) break;
        WORD after = bytes.word(a + 2);
        if (after <= a || after > index->last_) break;
        if (a != index->first_ && (bytes.word(a) & kTypeMask) == kTypeFree) index->setFreeSlot(a / 4, after - a);
        a = after;
    }
    index->settleFree(0, 0xFFFF);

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

void HeapIndex::addTable(WORD arena, WORD entries, WORD count)
{
    mark(arena, kTableBlock);
    for (DWORD i = 0; i < count; ++i) mark(entries + i * kEntrySize, kEntry);
}

// ---- Free blocks --------------------------------------------------------------------------------

void HeapIndex::setFreeSlot(DWORD at, DWORD size)
{
    if (at >= kSlots) return;
    freeBits_[at / kGroupSlots] |= uint64_t{1} << (at % kGroupSlots);
    freeSize_[at] = static_cast<WORD>(size);
}

// A group's first two blocks are taken without a branch (nearly every group holds two or fewer,
// and how many follows the sizes carved and freed), any others in a loop. This and the settles
// below are inline in each settle of this file, where all their calls are: settleShrunk follows
// most carves (the block taken is usually its group's largest), and its two calls, with their
// moves of arguments and registers, were an eighth of its instructions.
[[gnu::always_inline]] inline WORD HeapIndex::largestInGroup(DWORD group) const
{
    const WORD* sizes = freeSize_.data() + group * kGroupSlots;
    // The size of the lowest block of `bits`, 0 when there is none: the slot read stays in the
    // group when `bits` is 0, and its size is then not used.
    auto lowest = [sizes](uint64_t bits) -> WORD {
        WORD size = sizes[static_cast<DWORD>(std::countr_zero(bits)) % kGroupSlots];
        return static_cast<WORD>(size & (0u - static_cast<unsigned>(bits != 0)));
    };
    uint64_t bits = freeBits_[group];
    uint64_t second = bits & (bits - 1);
    WORD largest = std::max(lowest(bits), lowest(second));
    for (bits = second & (second - 1); bits != 0; bits &= bits - 1)
        largest = std::max(largest, sizes[std::countr_zero(bits)]);
    return largest;
}

[[gnu::always_inline]] inline void HeapIndex::settleGroup(DWORD group)
{
    setGroupLargest(group, largestInGroup(group));
}

[[gnu::always_inline]] inline void HeapIndex::settleRun(DWORD run)
{
    // Every group of the run, without a branch (a group without a free block has 0): the
    // compiler does it a vector at a time.
    const WORD* groups = groupLargest_.data() + run * kRunGroups;
    WORD largest = 0;
    for (DWORD g = 0; g < kRunGroups; ++g) largest = std::max(largest, groups[g]);
    setRunLargest(run, largest);
}

// A bit for each of the 16 sizes that is `need` or more. With SSE2 at once: `need` less a size
// saturates to 0 exactly when the size is `need` or more; so the groups of a run that a search
// passes over cost no branch each, whose outcome no predictor would guess.
static uint32_t AtLeast16(const WORD* sizes, WORD need)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(need));
    const __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sizes));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sizes + 8));
    __m128i lowFits = _mm_cmpeq_epi16(_mm_subs_epu16(wanted, low), zero);
    __m128i highFits = _mm_cmpeq_epi16(_mm_subs_epu16(wanted, high), zero);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lowFits, highFits)));
#else
    uint32_t fits = 0;
    for (DWORD i = 0; i < 16; ++i) fits |= static_cast<uint32_t>(sizes[i] >= need) << i;
    return fits;
#endif
}

// Lowest first: the first run whose largest block fits, its first group that does, and in it
// the first block that does.
WORD HeapIndex::lowestFit(DWORD need) const
{
    if (need > 0xFFFF) return 0;  // no size is
    static_assert(kRuns == 16 && kRunGroups == 16);
    auto wanted = static_cast<WORD>(need);
    for (uint64_t runs = runsWithFree_ & AtLeast16(runLargest_.data(), wanted); runs != 0; runs &= runs - 1) {
        auto run = static_cast<DWORD>(std::countr_zero(runs));
        uint32_t fitting = runGroups_[run] & AtLeast16(groupLargest_.data() + run * kRunGroups, wanted);
        for (uint32_t groups = fitting; groups != 0; groups &= groups - 1) {
            DWORD group = run * kRunGroups + static_cast<DWORD>(std::countr_zero(groups));
            for (uint64_t bits = freeBits_[group]; bits != 0; bits &= bits - 1) {
                DWORD at = group * kGroupSlots + static_cast<DWORD>(std::countr_zero(bits));
                if (freeSize_[at] >= need) return static_cast<WORD>(at * 4);
            }
        }
    }
    return 0;
}

// Runs of groups without a free block are passed over whole.
WORD HeapIndex::freeAfter(DWORD arena) const
{
    DWORD at = arena / 4 + 1;
    if (at >= kSlots) return 0;
    DWORD group = at / kGroupSlots;
    uint64_t bits = freeBits_[group] & ~uint64_t{0} << (at % kGroupSlots);
    while (bits == 0) {
        ++group;
        while (group < kGroups && group % kRunGroups == 0 && runLargest_[group / kRunGroups] == 0) group += kRunGroups;
        if (group >= kGroups) return 0;
        bits = freeBits_[group];
    }
    return static_cast<WORD>((group * kGroupSlots + static_cast<DWORD>(std::countr_zero(bits))) * 4);
}

std::vector<HeapIndex::FreeBlock> HeapIndex::freeBlocks() const
{
    std::vector<FreeBlock> blocks;
    for (DWORD group = 0; group < kGroups; ++group) {
        for (uint64_t bits = freeBits_[group]; bits != 0; bits &= bits - 1) {
            DWORD at = group * kGroupSlots + static_cast<DWORD>(std::countr_zero(bits));
            blocks.push_back({static_cast<WORD>(at * 4), freeSize_[at]});
        }
    }
    return blocks;
}

DWORD HeapIndex::largestFree() const { return *std::max_element(runLargest_.begin(), runLargest_.end()); }

void HeapIndex::replaceFreeApart(DWORD from, DWORD to, DWORD size)
{
    clearFree(from);
    setFree(to, size);
}

// The run is worked out again whether or not the group held its largest block: the run's largest
// is the largest of its groups' either way, and the work costs less than the branch it would take
// to tell, which follows the sizes carved and freed. The run's other groups are read before the
// group's new largest size is stored: a load of the run's sizes a vector at a time, made after
// that 2-byte store, could not take its value from the store and would wait for it to reach the
// cache.
void HeapIndex::settleShrunk(DWORD group)
{
    // The 16 words from kRunGroups - g on: 0 at word g, all ones at the others.
    static constexpr auto kAllButOne = [] {
        std::array<WORD, 2 * kRunGroups> words{};
        for (DWORD i = 0; i < words.size(); ++i) words[i] = i == kRunGroups ? 0 : 0xFFFF;
        return words;
    }();
    const DWORD run = group / kRunGroups;
    const WORD* groups = groupLargest_.data() + run * kRunGroups;
    const WORD* keep = kAllButOne.data() + kRunGroups - group % kRunGroups;
    WORD others = 0;
    for (DWORD g = 0; g < kRunGroups; ++g) others = std::max(others, static_cast<WORD>(groups[g] & keep[g]));
    const WORD largest = largestInGroup(group);
    setGroupLargest(group, largest);
    setRunLargest(run, std::max(others, largest));
}

void HeapIndex::mergeFree(WORD arena, WORD absorbed, DWORD size)
{
    if (!isFree(arena / 4)) return;
    // Only when no free block lies between the two, as in the list the heap keeps.
    if (isFree(absorbed / 4) && freeAfter(arena) == absorbed) clearFree(absorbed / 4);
    setFree(arena / 4, size);
}

void HeapIndex::dropFreeBetween(DWORD from, DWORD to)
{
    DWORD first = from / 4;
    DWORD last = std::min(to / 4, kSlots - 1);
    if (first > last) return;
    DWORD firstGroup = first / kGroupSlots;
    DWORD lastGroup = last / kGroupSlots;
    uint64_t below = (uint64_t{1} << (first % kGroupSlots)) - 1;  // kept in the first group
    uint64_t above = last % kGroupSlots == kGroupSlots - 1 ? 0 : ~uint64_t{0} << (last % kGroupSlots + 1);
    if (firstGroup == lastGroup) {
        freeBits_[firstGroup] &= below | above;
        return;
    }
    freeBits_[firstGroup] &= below;
    std::fill(freeBits_.begin() + firstGroup + 1, freeBits_.begin() + lastGroup, uint64_t{0});
    freeBits_[lastGroup] &= above;
}

// Groups and runs wholly inside the range hold just the new blocks; those at its two ends are
// worked out from all their blocks. Every group and run of the range is first marked as holding
// none, so that each new block only raises its group's and its run's largest size.
void HeapIndex::replaceFreeBetween(DWORD from, DWORD to, const std::vector<FreeBlock>& blocks)
{
    if (from > to || from / 4 >= kSlots) return;
    dropFreeBetween(from, to);
    DWORD firstGroup = from / 4 / kGroupSlots;
    DWORD lastGroup = std::min(to / 4 / kGroupSlots, kGroups - 1);
    DWORD firstRun = firstGroup / kRunGroups;
    DWORD lastRun = lastGroup / kRunGroups;
    std::fill(groupLargest_.begin() + firstGroup, groupLargest_.begin() + lastGroup + 1, WORD{0});
    std::fill(runLargest_.begin() + firstRun, runLargest_.begin() + lastRun + 1, WORD{0});
    // The runs' masks of groups: the groups of the range go, in the end runs only those.
    auto from16 = [](DWORD low) { return static_cast<uint16_t>(0xFFFFu << low); };
    auto upTo16 = [](DWORD high) { return static_cast<uint16_t>((2u << high) - 1); };
    if (firstRun == lastRun) {
        runGroups_[firstRun] &=
            static_cast<uint16_t>(~(from16(firstGroup % kRunGroups) & upTo16(lastGroup % kRunGroups)));
    } else {
        runGroups_[firstRun] &= static_cast<uint16_t>(~from16(firstGroup % kRunGroups));
        std::fill(runGroups_.begin() + firstRun + 1, runGroups_.begin() + lastRun, uint16_t{0});
        runGroups_[lastRun] &= static_cast<uint16_t>(~upTo16(lastGroup % kRunGroups));
    }
    uint64_t runs = (lastRun - firstRun + 1 == 64 ? ~uint64_t{0} : (uint64_t{1} << (lastRun - firstRun + 1)) - 1)
                    << firstRun;
    runsWithFree_ &= ~runs;
    for (const FreeBlock& b : blocks) {
        DWORD at = b.arena / 4;
        setFreeSlot(at, b.size);
        if (b.size == 0) continue;  // a size of 0 marks no group or run as holding a block
        DWORD group = at / kGroupSlots;
        DWORD run = group / kRunGroups;
        groupLargest_[group] = std::max(groupLargest_[group], b.size);
        runGroups_[run] = static_cast<uint16_t>(runGroups_[run] | 1u << (group % kRunGroups));
        runLargest_[run] = std::max(runLargest_[run], b.size);
        runsWithFree_ |= uint64_t{1} << run;
    }
    settleGroup(firstGroup);
    settleGroup(lastGroup);
    settleRun(firstRun);
    settleRun(lastRun);
}

void HeapIndex::settleFree(DWORD from, DWORD to)
{
    DWORD lastGroup = std::min(to / 4 / kGroupSlots, kGroups - 1);
    for (DWORD group = from / 4 / kGroupSlots; group <= lastGroup; ++group) settleGroup(group);
    for (DWORD run = from / 4 / kGroupSlots / kRunGroups; run <= lastGroup / kRunGroups; ++run) settleRun(run);
}

std::vector<std::string> HeapIndex::differencesFrom(const HeapIndex& truth) const
{
    std::vector<std::string> found;
    if (!describes(truth.info_, truth.first_, truth.last_)) found.push_back("host index describes another heap");
    for (DWORD at = 0; at < kSlots; ++at) {
        uint8_t mine = slots_[at];
        uint8_t real = truth.slots_[at];
        if (mine != real) {
            found.push_back("host index out of step at " + Hex(at * 4) + ": " +
                            ((mine ^ real) & kEntry ? "handle table entries" : "block starts") + " differ");
            break;
        }
    }
    if (freeBlocks() != truth.freeBlocks()) found.push_back("host index out of step: free blocks differ");
    auto marked = [](const HeapIndex& index, DWORD group) {
        DWORD run = group / kRunGroups;
        return (index.runGroups_[run] >> (group % kRunGroups) & 1) != 0 && (index.runsWithFree_ >> run & 1) != 0;
    };
    for (DWORD i = 0; i < kGroups; ++i) {
        if (groupLargest_[i] != truth.groupLargest_[i] ||
            runLargest_[i / kRunGroups] != truth.runLargest_[i / kRunGroups] || marked(*this, i) != marked(truth, i)) {
            found.push_back("host index out of step: largest free block of the group at " + Hex(i * kGroupSlots * 4) +
                            " differs");
            break;
        }
    }
    if (discardable_ != truth.discardable_)
        found.push_back("host index out of step: " + std::to_string(discardable_) +
                        " discardable blocks, the segment has " + std::to_string(truth.discardable_));
    return found;
}

}  // namespace emu::localheap
