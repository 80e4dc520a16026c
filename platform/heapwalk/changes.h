// What one step of a local heap's history did to it: the difference between the heap's blocks
// before and after, block by block (by handle; the heap's own blocks by place), and the text that
// tells it.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/localheap_watch.h"

namespace emu::heapwalk {

using localheap::HeapState;

enum class ChangeKind : uint8_t {
    Created,         // a handle that was not there (a moveable one may come discarded)
    Freed,           // a handle that is gone
    Moved,           // the same handle's block at another place
    Resized,         // its data size changed
    Discarded,       // its block went, the handle stays
    BroughtBack,     // a discarded handle has a block again
    LockCount,       // its lock count changed
    Discardable,     // it became discardable, or stopped being so
    TableAdded,      // a handle table was added to the heap
    SegmentSize,     // the segment grew or shrank
    HeapEnd,         // the heap's last byte moved
    HeapSetUp,       // LocalInit made an empty heap (every handle before it is gone)
    HeapUnreadable,  // the heap can no longer be walked
    SegmentGone,     // the segment was freed
};

// A place in the segment, [arena, end): a block with its header.
struct Extent {
    WORD arena = 0;
    WORD end = 0;
    bool empty() const { return end <= arena; }
};

struct BlockChange {
    ChangeKind kind = ChangeKind::Created;
    WORD handle = 0;      // 0 for the heap's own blocks and for the segment's changes
    Extent from;          // where the block lay before (empty: nowhere)
    Extent to;            // where it lies after
    WORD fromOffset = 0;  // its data offset before and after, as the listing's Offset column shows
    WORD toOffset = 0;
    DWORD was = 0;  // the size, lock count or flag before (what `kind` is about)
    DWORD now = 0;  // and after
};

// The changes from `before` to `after`, handles in ascending order, then the heap's own.
std::vector<BlockChange> ChangesBetween(const HeapState& before, const HeapState& after, bool heapSetUp);
// "moved 0046 from 0114 to 0200", ...
std::string ChangeText(const BlockChange& change);
// What a row of the block shows beside it: "moved from 0114", "new", ...
std::string ChangeMark(const BlockChange& change);
// Two states hold the same heap: the same segment size and the same blocks.
bool SameHeap(const HeapState& a, const HeapState& b);

}  // namespace emu::heapwalk
