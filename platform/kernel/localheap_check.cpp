// Checking and walking a local heap: every invariant of the bookkeeping, read from the bytes.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/kernel/localheap_heap.h"
#include "platform/win16.h"

namespace emu {
namespace {

using namespace localheap::layout;
using localheap::Heap;
using localheap::SegmentBytes;

// Judges a local heap from its segment's bytes and describes its blocks. Both public functions
// rest on Examine, which walks the arena chain first and then holds the free list, the handle
// tables, the free entry list and the back links against the blocks that walk found. The host
// index is compared last, once the bytes have passed. Findings carries the results: an empty
// problem list means a sound heap, and the walk trusts the collected blocks and entries on that
// condition alone. Nothing here writes to the segment, though the host index may be dropped.
std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// One step of the arena chain. The size runs from this arena to the next, so it includes the
// header; the sentinel has no next arena and gets no Block.
struct Block {
    WORD arena;
    WORD type;
    DWORD size;
};

// The arena chain from the information block to the sentinel; problems when it is broken.
std::vector<Block> WalkChain(Heap& heap, std::vector<std::string>& problems)
{
    std::vector<Block> blocks;
    SegmentBytes& bytes = heap.bytes();
    WORD first = heap.first();
    WORD last = heap.last();
    if (DWORD{last} + kArenaHeader > bytes.size()) problems.push_back("sentinel " + Hex(last) + " past the segment");
    // The first block has no predecessor and must link back to itself, hence the start value.
    WORD before = first;
    WORD a = first;
    DWORD steps = heap.walkLimit();
    while (steps-- != 0) {
        if (a % 4 != 0) {
            problems.push_back("arena " + Hex(a) + " not on a 4-byte boundary");
            return blocks;
        }
        // A wrong back link is noted but does not stop the walk, which needs the forward links
        // alone.
        if (heap.prev(a) != before) problems.push_back("arena " + Hex(a) + " links back to " + Hex(heap.prev(a)));
        WORD t = heap.type(a);
        // Types 0, 1 and 3 are in use; 2 would be the moveable bit without the busy bit.
        if (t == 2) problems.push_back("arena " + Hex(a) + " has no valid type");
        if (a == last) {
            if (t != kTypeFixed) problems.push_back("sentinel is not busy");
            return blocks;
        }
        WORD after = heap.next(a);
        // Links must rise strictly and stay within the sentinel. Without this stop, a link from
        // 0200 back to 0100 would wrap the unsigned size below to a huge number.
        if (after <= a || after > last) {
            problems.push_back("arena " + Hex(a) + " links forward to " + Hex(after));
            return blocks;
        }
        DWORD size = DWORD{after} - a;
        // Eight bytes is the least that holds a header and the two free list links at offsets 4
        // and 6.
        if (size < kMinBlock) problems.push_back("arena " + Hex(a) + " is only " + std::to_string(size) + " bytes");
        if (size % 4 != 0) problems.push_back("arena " + Hex(a) + " size not a multiple of 4");
        blocks.push_back({a, t, size});
        before = a;
        a = after;
    }
    problems.push_back("arena chain does not end");
    return blocks;
}

// What Examine gathers. When problems is not empty the other members may be partial, because
// several checks stop early.
struct Findings {
    std::vector<std::string> problems;
    std::vector<Block> blocks;
    std::set<WORD> tables;              // handle table data offsets
    std::map<WORD, WORD> entryOfBlock;  // moveable arena -> entry
    std::vector<WORD> discardedEntries;
};

Findings Examine(WORD selector)
{
    Findings f;
    auto heap = Heap::Open(selector);
    if (!heap) {
        f.problems.push_back("segment " + Hex(selector) + " holds no local heap");
        return f;
    }
    SegmentBytes& bytes = heap->bytes();
    f.blocks = WalkChain(*heap, f.problems);
    // The later checks look blocks up by arena, so a broken chain would make their findings
    // meaningless.
    if (!f.problems.empty()) return f;

    // The map points into f.blocks, which must not grow or be reordered from here on.
    std::map<WORD, const Block*> byArena;
    for (const Block& b : f.blocks) byArena[b.arena] = &b;
    // The chain has to open with a fixed block of at least 4 + 16 = 20 bytes, header included.
    if (f.blocks.empty() || f.blocks.front().type != kTypeFixed || f.blocks.front().size < kArenaHeader + kInfoSize)
        f.problems.push_back("information block damaged");

    // Free blocks: never two side by side, and the free list holds exactly them.
    std::set<WORD> freeBlocks;
    for (size_t i = 0; i < f.blocks.size(); ++i) {
        if (f.blocks[i].type != kTypeFree) continue;
        freeBlocks.insert(f.blocks[i].arena);
        if (i + 1 < f.blocks.size() && f.blocks[i + 1].type == kTypeFree)
            f.problems.push_back("free blocks " + Hex(f.blocks[i].arena) + " and " + Hex(f.blocks[i + 1].arena) +
                                 " not merged");
    }
    std::set<WORD> listed;
    WORD before = 0;
    DWORD steps = heap->walkLimit();
    for (WORD a = bytes.word(heap->info() + kInfoFreeList); a != 0; a = bytes.word(a + kFreeNext)) {
        // Membership is tested before the loop reads the next link, so links are followed from
        // real free blocks alone. A failed insert means the list has come back to a block it
        // already visited.
        if (steps-- == 0 || !freeBlocks.count(a) || !listed.insert(a).second) {
            f.problems.push_back("free list reaches " + Hex(a) + ", which is not a free block");
            break;
        }
        if (bytes.word(a + kFreePrev) != before) f.problems.push_back("free list links back wrongly at " + Hex(a));
        before = a;
    }
    // Every listed arena is also in freeBlocks, so equal counts prove equal sets.
    if (listed.size() != freeBlocks.size()) f.problems.push_back("free list misses free blocks");

    // Handle tables: fixed blocks of the exact size, chained from the information block.
    std::set<WORD> freeEntries;
    std::set<WORD> liveEntries;
    steps = heap->walkLimit();
    for (WORD t = bytes.word(heap->info() + kInfoTables); t != 0;) {
        auto it = byArena.find(static_cast<WORD>(t - kFixedData));
        // This read comes before t is known to be a table. That works because reads past the limit
        // give 0, and the count is not used until the test below has passed.
        DWORD count = bytes.word(t + kTableCount);
        if (steps-- == 0 || it == byArena.end() || it->second->type != kTypeFixed || !f.tables.insert(t).second) {
            f.problems.push_back("handle table chain reaches " + Hex(t) + ", which is not a table");
            break;
        }
        // Header, count word, entries and the link word: 16 entries need 4 + 2 + 64 + 2 = 72
        // bytes. With sizes in multiples of 4, such a table may be 72 or 76 bytes; at 80 the rest
        // would have made a block.
        DWORD exact = kArenaHeader + kTableEntries + count * kEntrySize + 2;
        // A table may keep a few bytes more when the rest was too small to be a free block.
        if (count == 0 || it->second->size < exact || it->second->size >= exact + kMinBlock)
            f.problems.push_back("handle table " + Hex(t) + " size does not match its count");
        for (DWORD i = 0; i < count; ++i) {
            WORD entry = static_cast<WORD>(t + kTableEntries + i * kEntrySize);
            BYTE flags = bytes.byte(entry + kEntryFlags);
            // The free mark FF has to be tested first, since it also contains the discarded bit 40
            // and would pass for a discarded entry.
            if (flags == kEntryFree) {
                freeEntries.insert(entry);
                if (bytes.byte(entry + kEntryLocks) != 0)
                    f.problems.push_back("free entry " + Hex(entry) + " has locks");
                continue;
            }
            liveEntries.insert(entry);
            if (flags & ~(kEntryDiscardable | kEntryDiscarded))
                f.problems.push_back("entry " + Hex(entry) + " has bad flags");
            WORD data = bytes.word(entry + kEntryAddress);
            // A discarded entry has no block behind it, so it is recorded by itself and skips the
            // block lookup.
            if (flags & kEntryDiscarded) {
                if (data != 0 || bytes.byte(entry + kEntryLocks) != 0)
                    f.problems.push_back("discarded entry " + Hex(entry) + " keeps an address or locks");
                f.discardedEntries.push_back(entry);
                continue;
            }
            // An entry stores the data offset, 8 past the arena: data at 0108 belongs to the arena
            // at 0100.
            auto block = byArena.find(static_cast<WORD>(data - kMoveableData));
            if (block == byArena.end() || block->second->type != kTypeMoveable) {
                f.problems.push_back("entry " + Hex(entry) + " points at " + Hex(data) + ", no moveable block");
                continue;
            }
            f.entryOfBlock[block->first] = entry;
        }
        // The link follows the last entry, so its place depends on the count; with 16 entries it
        // is at t + 66.
        t = bytes.word(t + kTableEntries + count * kEntrySize);
    }
    // The free entry list holds exactly the free entries.
    std::set<WORD> chained;
    steps = heap->walkLimit();
    // A free entry uses its address word as the link to the next free entry.
    for (WORD e = bytes.word(heap->info() + kInfoFreeEntries); e != 0; e = bytes.word(e + kEntryAddress)) {
        if (steps-- == 0 || !freeEntries.count(e) || !chained.insert(e).second) {
            f.problems.push_back("free entry list reaches " + Hex(e) + ", which is not a free entry");
            break;
        }
    }
    if (chained.size() != freeEntries.size()) f.problems.push_back("free entry list misses free entries");

    // Every moveable block is owned by exactly one entry, and links back to it.
    for (const Block& b : f.blocks) {
        if (b.type != kTypeMoveable) continue;
        // Ownership must agree both ways: the entry named by the block's back link has to be the
        // one whose address led to this block.
        WORD entry = bytes.word(b.arena + kBackLink);
        auto owner = f.entryOfBlock.find(b.arena);
        if (owner == f.entryOfBlock.end() || owner->second != entry || !liveEntries.count(entry))
            f.problems.push_back("moveable block " + Hex(b.arena) + " has no entry of its own");
    }
    if (f.entryOfBlock.size() !=
        static_cast<size_t>(
            std::count_if(f.blocks.begin(), f.blocks.end(), [](const Block& b) { return b.type == kTypeMoveable; })))
        f.problems.push_back("two entries name one block");

    // The host-side index says what the segment says. One out of step (the bookkeeping was
    // written from outside the heap) is dropped, so that the next call builds it afresh.
    if (f.problems.empty()) {
        // Compared on sound bytes only, because Build stops quietly where the bookkeeping breaks
        // and would be no measure.
        std::vector<std::string> off = heap->index().differencesFrom(*localheap::HeapIndex::Build(bytes, heap->info()));
        if (!off.empty()) {
            f.problems.insert(f.problems.end(), off.begin(), off.end());
            // This destroys the index that heap still points to, so heap->index() must not be used
            // afterwards. The differences stay in problems, so this call still reports failure.
            heap->dropIndex();
        }
    }
    return f;
}

}  // namespace

// Besides reporting, a check can drop the host index. The verdict is taken from result.problems,
// as the list in f has been moved away by then.
HeapCheckResult CheckLocalHeap(WORD selector)
{
    Findings f = Examine(selector);
    HeapCheckResult result;
    result.problems = std::move(f.problems);
    result.ok = result.problems.empty();
    return result;
}

// Gives a full walk or none: with any problem found, the result goes back before a field is set.
LocalHeapWalk WalkLocalHeap(WORD selector)
{
    LocalHeapWalk walk;
    Findings f = Examine(selector);
    // Opened after Examine, which may have dropped the index that an earlier Heap would still
    // point to.
    auto heap = Heap::Open(selector);
    if (!heap || !f.problems.empty()) return walk;
    SegmentBytes& bytes = heap->bytes();
    walk.valid = true;
    walk.start = heap->first();
    // The end lies past the sentinel's header. The sum is made in DWORD, so a sentinel at FFFC
    // gives 10000 and not 0.
    walk.end = DWORD{heap->last()} + kArenaHeader;
    for (size_t i = 0; i < f.blocks.size(); ++i) {
        const Block& b = f.blocks[i];
        LocalBlockInfo info;
        info.arena = b.arena;
        // Offset and size as for a block whose data follows the 4-byte header; the moveable branch
        // replaces both.
        info.offset = static_cast<WORD>(b.arena + kFixedData);
        info.size = static_cast<WORD>(b.size - kFixedData);
        // The information block is itself of fixed type, so its position has to be tested before
        // the type.
        if (i == 0) {
            info.kind = LocalBlockKind::Information;
        } else if (b.type == kTypeFree) {
            info.kind = LocalBlockKind::Free;
        } else if (b.type == kTypeFixed) {
            // The tables set holds data offsets, so it is searched by info.offset and not by
            // arena. An ordinary fixed block's handle is that same offset.
            info.kind = f.tables.count(info.offset) ? LocalBlockKind::HandleTable : LocalBlockKind::Fixed;
            if (info.kind == LocalBlockKind::Fixed) info.handle = info.offset;
        } else {
            // Examine has shown that every moveable block has an owner, so this lookup finds one
            // and does not insert a zero entry.
            WORD entry = f.entryOfBlock[b.arena];
            info.kind = LocalBlockKind::Moveable;
            info.offset = static_cast<WORD>(b.arena + kMoveableData);
            // Cannot go below zero, as the chain walk refused blocks under 8 bytes.
            info.size = static_cast<WORD>(b.size - kMoveableData);
            info.handle = entry;
            info.discardable = (bytes.byte(entry + kEntryFlags) & kEntryDiscardable) != 0;
            info.lockCount = bytes.byte(entry + kEntryLocks);
        }
        walk.blocks.push_back(info);
    }
    // Discarded handles have no block in the chain, so the loop above cannot meet them.
    walk.discardedHandles = f.discardedEntries;
    return walk;
}

}  // namespace emu
