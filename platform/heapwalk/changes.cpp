// The difference between two moments of a local heap, and its text.
#include "platform/heapwalk/changes.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/heapwalk/listing.h"

namespace emu::heapwalk {
namespace {

// One handle of a heap: where its block lies, or that it is discarded.
struct Object {
    // Stays empty for a discarded handle, which is how ChangeText later tells that there was no
    // block.
    Extent extent;
    WORD offset = 0;
    WORD size = 0;
    BYTE locks = 0;
    bool discardable = false;
    bool discarded = false;
};

// The heap's blocks reach from a header to the next header; the last one to the end sentinel.
Extent ExtentAt(const LocalHeapWalk& walk, size_t i)
{
    // The last block stops four bytes before walk.end. With headers at 0100 and 0140 and an end of
    // 0200, the extents are 0100-0140 and 0140-01FC.
    const DWORD next = i + 1 < walk.blocks.size() ? walk.blocks[i + 1].arena : walk.end - 4;
    // The max keeps an extent from running backwards: if the next header is not above this one,
    // the extent comes out empty.
    return Extent{walk.blocks[i].arena, static_cast<WORD>(std::max<DWORD>(next, walk.blocks[i].arena))};
}

// Maps each handle to its object, in ascending order of handle. Blocks with handle 0 are left out,
// and a heap that is absent or not valid gives an empty map.
std::map<WORD, Object> ObjectsOf(const HeapState& state)
{
    std::map<WORD, Object> objects;
    if (!state.present || !state.walk.valid) {
        return objects;
    }
    for (size_t i = 0; i < state.walk.blocks.size(); ++i) {
        const LocalBlockInfo& block = state.walk.blocks[i];
        if (block.handle != 0) {
            objects[block.handle] =
                Object{ExtentAt(state.walk, i), block.offset, block.size, block.lockCount, block.discardable, false};
        }
    }
    // Discarded handles have no block in the walk, so they are added from their own list, with
    // zero offset, size and lock count and with the discardable flag set.
    for (WORD handle : state.walk.discardedHandles) {
        objects[handle] = Object{{}, 0, 0, 0, true, true};
    }
    return objects;
}

// Handle tables are keyed by the address of their header, since ChangesBetween matches them by
// place. The value holds the extent and the data offset.
std::map<WORD, std::pair<Extent, WORD>> TablesOf(const HeapState& state)
{
    std::map<WORD, std::pair<Extent, WORD>> tables;
    if (state.present && state.walk.valid) {
        for (size_t i = 0; i < state.walk.blocks.size(); ++i) {
            if (state.walk.blocks[i].kind == LocalBlockKind::HandleTable) {
                tables[state.walk.blocks[i].arena] = {ExtentAt(state.walk, i), state.walk.blocks[i].offset};
            }
        }
    }
    return tables;
}

// Appends the changes of one handle that exists in both states. One step can yield several, for
// example Moved, then Resized, then LockCount, and ChangesBetween keeps them in that order.
void CompareObject(WORD handle, const Object& was, const Object& now, std::vector<BlockChange>& out)
{
    auto add = [&](ChangeKind kind, DWORD before, DWORD after) {
        out.push_back({kind, handle, was.extent, now.extent, was.offset, now.offset, before, after});
    };
    // A change of the discarded state is told by itself. The discarded side has offset and size 0,
    // so the comparisons below would otherwise also report a move and a resize to or from nothing.
    if (was.discarded != now.discarded) {
        if (now.discarded) {
            add(ChangeKind::Discarded, was.size, 0);
        } else {
            add(ChangeKind::BroughtBack, 0, now.size);
        }
    } else if (!now.discarded) {
        if (was.extent.arena != now.extent.arena) {
            add(ChangeKind::Moved, was.offset, now.offset);
        }
        if (was.size != now.size) {
            add(ChangeKind::Resized, was.size, now.size);
        }
    }
    if (was.locks != now.locks) {
        add(ChangeKind::LockCount, was.locks, now.locks);
    }
    // ObjectsOf marks every discarded handle as discardable, so the flag is compared only when
    // both sides have a block; otherwise discarding could show up as a change of the flag.
    if (was.discardable != now.discardable && !was.discarded && !now.discarded) {
        add(ChangeKind::Discardable, was.discardable, now.discardable);
    }
}

bool SameBlock(const LocalBlockInfo& a, const LocalBlockInfo& b)
{
    return std::tie(a.arena, a.offset, a.handle, a.size, a.kind, a.discardable, a.lockCount) ==
           std::tie(b.arena, b.offset, b.handle, b.size, b.kind, b.discardable, b.lockCount);
}

std::string Bytes(DWORD n) { return FormatText("%lu bytes", static_cast<unsigned long>(n)); }

}  // namespace

// Handles the cases that make a comparison by handle pointless first, each with an early return:
// the segment is gone, the heap is newly set up, or it cannot be walked. Only when both states are
// valid are the objects, tables and end compared.
std::vector<BlockChange> ChangesBetween(const HeapState& before, const HeapState& after, bool heapSetUp)
{
    std::vector<BlockChange> changes;
    if (before.present && !after.present) {
        changes.push_back({ChangeKind::SegmentGone, 0, {}, {}, 0, 0, before.segmentSize, 0});
        return changes;
    }
    // Tested before the returns below, so a change of size is also reported beside HeapSetUp or
    // HeapUnreadable.
    if (before.segmentSize != after.segmentSize) {
        changes.push_back({ChangeKind::SegmentSize, 0, {}, {}, 0, 0, before.segmentSize, after.segmentSize});
    }
    const bool wasValid = before.present && before.walk.valid;
    const bool isValid = after.present && after.walk.valid;
    // A heap that is valid now but was not before counts as set up, even without the flag. Here
    // was and now carry the start and end of the new heap, not a value before and after.
    if (isValid && (heapSetUp || !wasValid)) {
        changes.push_back({ChangeKind::HeapSetUp, 0, {}, {}, 0, 0, after.walk.start, after.walk.end});
        return changes;
    }
    if (!isValid) {
        // Reported only in the step where the heap stops being valid; while it stays that way,
        // later steps do not repeat it.
        if (wasValid) {
            changes.push_back({ChangeKind::HeapUnreadable, 0, {}, {}, 0, 0, 0, 0});
        }
        return changes;
    }
    const std::map<WORD, Object> was = ObjectsOf(before);
    const std::map<WORD, Object> now = ObjectsOf(after);
    // This pass finds the handles that are new or changed; the next one goes through the old map
    // for those that are gone.
    for (const auto& [handle, object] : now) {
        auto it = was.find(handle);
        if (it == was.end()) {
            changes.push_back({ChangeKind::Created, handle, {}, object.extent, 0, object.offset, 0, object.size});
        } else {
            CompareObject(handle, it->second, object, changes);
        }
    }
    for (const auto& [handle, object] : was) {
        if (!now.count(handle)) {
            changes.push_back({ChangeKind::Freed, handle, object.extent, {}, object.offset, 0, object.size, 0});
        }
    }
    // false sorts before true, so real handles come first in ascending order and entries with
    // handle 0 go last: 0, 0052, 0046 becomes 0046, 0052, 0. That moves SegmentSize, which was
    // added first, behind the objects. The sort must be stable to keep the order of several
    // changes to one handle.
    std::stable_sort(changes.begin(), changes.end(), [](const BlockChange& a, const BlockChange& b) {
        const bool aSegment = a.handle == 0, bSegment = b.handle == 0;
        return std::tie(aSegment, a.handle) < std::tie(bSegment, b.handle);
    });
    // Tables and the heap end are added after the sort, so they follow the segment's entry without
    // needing a sort key.
    const auto tablesBefore = TablesOf(before);
    for (const auto& [arena, table] : TablesOf(after)) {
        if (!tablesBefore.count(arena)) {
            changes.push_back({ChangeKind::TableAdded, 0, {}, table.first, 0, table.second, 0, 0});
        }
    }
    if (before.walk.end != after.walk.end) {
        changes.push_back({ChangeKind::HeapEnd, 0, {}, {}, 0, 0, before.walk.end, after.walk.end});
    }
    return changes;
}

std::string ChangeText(const BlockChange& c)
{
    const unsigned h = c.handle;
    switch (c.kind) {
    case ChangeKind::Created:
        // An empty extent means that the handle was created without a block, so there is no size
        // or offset to print.
        return c.to.empty() ? FormatText("created %04X, discarded", h)
                            : FormatText("created %04X: %s at %04X", h, Bytes(c.now).c_str(), c.toOffset);
    case ChangeKind::Freed:
        return c.from.empty() ? FormatText("freed %04X (discarded)", h)
                              : FormatText("freed %04X (%s at %04X)", h, Bytes(c.was).c_str(), c.fromOffset);
    case ChangeKind::Moved:
        return FormatText("moved %04X from %04X to %04X", h, c.fromOffset, c.toOffset);
    case ChangeKind::Resized:
        return FormatText("resized %04X from %lu to %s", h, static_cast<unsigned long>(c.was), Bytes(c.now).c_str());
    case ChangeKind::Discarded:
        return FormatText("discarded %04X (%s at %04X)", h, Bytes(c.was).c_str(), c.fromOffset);
    case ChangeKind::BroughtBack:
        return FormatText("brought back %04X: %s at %04X", h, Bytes(c.now).c_str(), c.toOffset);
    case ChangeKind::LockCount:
        return FormatText("lock count of %04X from %lu to %lu", h, static_cast<unsigned long>(c.was),
                          static_cast<unsigned long>(c.now));
    case ChangeKind::Discardable:
        // Both formats take just the handle; now holds the new state of the flag as 0 or 1.
        return FormatText(c.now ? "made %04X discardable" : "made %04X not discardable", h);
    case ChangeKind::TableAdded:
        return FormatText("handle table added at %04X", c.toOffset);
    case ChangeKind::SegmentSize:
        // ChangesBetween adds this kind only when the sizes differ, so not having grown means
        // having shrunk.
        return FormatText("segment %s from %lu to %s", c.now > c.was ? "grew" : "shrank",
                          static_cast<unsigned long>(c.was), Bytes(c.now).c_str());
    case ChangeKind::HeapEnd:
        return FormatText("heap end from %04lX to %04lX", static_cast<unsigned long>(c.was),
                          static_cast<unsigned long>(c.now));
    case ChangeKind::HeapSetUp:
        return FormatText("empty heap set up over %04lX-%04lX", static_cast<unsigned long>(c.was),
                          static_cast<unsigned long>(c.now));
    case ChangeKind::HeapUnreadable:
        return "the heap can no longer be walked";
    case ChangeKind::SegmentGone:
        return "segment freed";
    }
    // Each enumerator returns above, so this is reached only by a value outside the enumeration.
    return "?";
}

// The mark stands beside a row of the listing, so kinds that have no row of their own, such as
// Freed or the segment's changes, give an empty string.
std::string ChangeMark(const BlockChange& c)
{
    switch (c.kind) {
    case ChangeKind::Created:
    case ChangeKind::TableAdded:
        return "new";
    case ChangeKind::Moved:
        return FormatText("moved from %04X", c.fromOffset);
    case ChangeKind::Resized:
        return FormatText("was %lu bytes", static_cast<unsigned long>(c.was));
    case ChangeKind::Discarded:
        return FormatText("discarded from %04X", c.fromOffset);
    case ChangeKind::BroughtBack:
        return "brought back";
    case ChangeKind::LockCount:
        return FormatText("lock count was %lu", static_cast<unsigned long>(c.was));
    case ChangeKind::Discardable:
        return c.now ? "now discardable" : "no longer discardable";
    default:
        return "";
    }
}

bool SameHeap(const HeapState& a, const HeapState& b)
{
    // The block counts must be compared before std::equal runs, because it is given no end for the
    // second range and would read past a shorter one.
    if (a.present != b.present || a.segmentSize != b.segmentSize || a.walk.valid != b.walk.valid ||
        a.walk.start != b.walk.start || a.walk.end != b.walk.end ||
        a.walk.discardedHandles != b.walk.discardedHandles || a.walk.blocks.size() != b.walk.blocks.size()) {
        return false;
    }
    return std::equal(a.walk.blocks.begin(), a.walk.blocks.end(), b.walk.blocks.begin(), SameBlock);
}

}  // namespace emu::heapwalk
