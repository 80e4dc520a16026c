// The walker's listings: global segments with their purpose and owner, the objects of one local
// heap, and the fixed-width lines that show them.
#include "platform/heapwalk/listing.h"

#include <algorithm>
#include <tuple>

namespace emu::heapwalk {
namespace {

// Gathers the machine's global segments and the blocks of one local heap into plain rows, and
// formats those as fixed-width lines. GlobalRows joins the segment list with task names and far
// heap roles and then sorts it. WalkSegment finds one segment, checks and walks its heap and hands
// the result to AddWalkRows, which can equally be given a walk stored earlier, so live and past
// heaps get their rows and totals the same way. The line functions work on finished rows and
// views; only the global header line asks the machine again.
std::map<HTASK, std::string> ModuleNamesByTask()
{
    std::map<HTASK, std::string> names;
    for (const TaskInfo& task : Tasks()) {
        names[task.task] = task.module;
    }
    return names;
}

// The map is passed in so that a loop over many segments builds it once. An owner that is not
// among the running tasks is shown by number: 0A5F becomes "Task 0A5F".
std::string OwnerName(HTASK owner, const std::map<HTASK, std::string>& names)
{
    if (owner == 0) {
        return "System";
    }
    auto it = names.find(owner);
    return it != names.end() ? it->second : FormatText("Task %04X", owner);
}

SegmentRole RoleOf(const GlobalSegmentInfo& segment, const std::map<WORD, SegmentRole>& farHeaps)
{
    switch (segment.kind) {
    case GlobalKind::InstanceData:
        return SegmentRole::InstanceData;
    case GlobalKind::TaskDatabase:
        return SegmentRole::TaskDatabase;
    case GlobalKind::Thunks:
        return SegmentRole::Thunks;
    case GlobalKind::Display:
        return SegmentRole::MonoDisplay;
    case GlobalKind::Allocated:
        break;
    }
    // Only allocated segments get this far. Whether the segment holds a local heap is asked before
    // the far heap map, so a selector listed there but holding no heap is still a plain global
    // block.
    if (!segment.holdsLocalHeap) {
        return SegmentRole::GlobalBlock;
    }
    auto it = farHeaps.find(segment.selector);
    return it != farHeaps.end() ? it->second : SegmentRole::PrivateHeap;
}

// Lower ranks are listed first. Fixed is tested before discardable, so a row with both flags ranks
// as fixed.
int FlagsRank(const GlobalRow& row)
{
    if (row.fixed) {
        return 0;
    }
    return row.discardable ? 1 : 2;
}

// A block takes the bytes from its header up to the next block's header.
DWORD ExtentOf(const LocalRow& row) { return DWORD{row.end} - row.arena; }

void Count(KindTotal& total, const LocalRow& row)
{
    ++total.objects;
    total.bytes += ExtentOf(row);
}

LocalSummary Summarize(const std::vector<LocalRow>& rows)
{
    LocalSummary s;
    for (const LocalRow& row : rows) {
        // Discarded rows carry the kind Moveable, so they must be taken out before the switch or
        // they would be counted among the moveable blocks in memory.
        if (row.discarded) {
            ++s.discarded;
            continue;
        }
        switch (row.kind) {
        case LocalBlockKind::Free:
            Count(s.free, row);
            // This is the data size without the header, while the byte totals from Count include
            // headers.
            s.largestFree = std::max(s.largestFree, row.size);
            break;
        case LocalBlockKind::Moveable:
            Count(s.moveable, row);
            // Discardable and locked blocks are subsets of the moveable ones already counted, not
            // further objects to add to them.
            s.discardable += row.discardable ? 1 : 0;
            s.locked += row.lockCount != 0 ? 1 : 0;
            break;
        case LocalBlockKind::Fixed:
            Count(s.fixed, row);
            break;
        case LocalBlockKind::HandleTable:
            // A handle table is counted by itself and also as bookkeeping, which it shares with
            // the heap information block.
            ++s.handleTables;
            Count(s.bookkeeping, row);
            break;
        case LocalBlockKind::Information:
            Count(s.bookkeeping, row);
            break;
        }
    }
    return s;
}

std::string Plural(int n, const char* one, const char* many) { return FormatText("%d %s", n, n == 1 ? one : many); }

}  // namespace

const char* RoleText(SegmentRole role)
{
    switch (role) {
    case SegmentRole::InstanceData:
        return "Instance data segment";
    case SegmentRole::PrivateHeap:
        return "Private heap";
    case SegmentRole::FarHeapDirectory:
        return "Far heap directory";
    case SegmentRole::FarHeapData:
        return "Far heap data";
    case SegmentRole::GlobalBlock:
        return "Global block";
    case SegmentRole::MonoDisplay:
        return "Monochrome display memory";
    case SegmentRole::Thunks:
        return "Thunks";
    case SegmentRole::TaskDatabase:
        return "Task database";
    }
    return "?";
}

const char* SortOrderText(SortOrder order)
{
    switch (order) {
    case SortOrder::Address:
        return "address";
    case SortOrder::Size:
        return "size";
    case SortOrder::Flags:
        return "flags";
    }
    return "?";
}

std::vector<GlobalRow> GlobalRows(SortOrder order)
{
    // Both maps are built once, before the loop, and serve every segment in it.
    const std::map<HTASK, std::string> names = ModuleNamesByTask();
    const std::map<WORD, SegmentRole> farHeaps = FarHeapRoles();
    std::vector<GlobalRow> rows;
    for (const GlobalSegmentInfo& segment : GlobalSegments()) {
        GlobalRow row;
        row.selector = segment.selector;
        row.handle = segment.handle;
        row.size = segment.size;
        row.lockCount = segment.lockCount;
        row.fixed = !segment.moveable;
        row.discardable = (segment.flags & GMEM_DISCARDABLE) != 0;
        row.discarded = (segment.flags & GMEM_DISCARDED) != 0;
        row.holdsLocalHeap = segment.holdsLocalHeap;
        row.owner = OwnerName(segment.owner, names);
        row.role = RoleOf(segment, farHeaps);
        rows.push_back(std::move(row));
    }
    auto byAddress = [](const GlobalRow& a, const GlobalRow& b) { return a.selector < b.selector; };
    switch (order) {
    case SortOrder::Address:
        std::sort(rows.begin(), rows.end(), byAddress);
        break;
    case SortOrder::Size:
        std::sort(rows.begin(), rows.end(), [](const GlobalRow& a, const GlobalRow& b) {
            // The sizes are swapped between the two tuples and the selectors are not, which puts
            // larger sizes first and equal sizes by rising selector. Segments 0100 and 0200 of 512
            // bytes and 0300 of 1024 come out as 0300, 0100, 0200.
            return std::tuple(b.size, a.selector) < std::tuple(a.size, b.selector);
        });
        break;
    case SortOrder::Flags:
        std::sort(rows.begin(), rows.end(), [](const GlobalRow& a, const GlobalRow& b) {
            // std::sort may reorder equal elements, so the selector settles the order within each
            // rank.
            return std::tuple(FlagsRank(a), a.selector) < std::tuple(FlagsRank(b), b.selector);
        });
        break;
    }
    return rows;
}

std::string GlobalFlagsText(const GlobalRow& row)
{
    // The order of the tests decides which flag is shown: discarded hides discardable, and
    // discardable hides fixed.
    if (row.discarded) {
        return "DISC'D";
    }
    if (row.discardable) {
        return "DISC";
    }
    return row.fixed ? "FIXED" : "";
}

std::string GlobalHeaderLine()
{
    // Counted from the machine at the time of the call, not from rows a caller may have collected
    // earlier.
    const std::vector<GlobalSegmentInfo> segments = GlobalSegments();
    return FormatText("%s, %lu bytes in use", Plural(static_cast<int>(segments.size()), "segment", "segments").c_str(),
                      static_cast<unsigned long>(GlobalHeapBytesInUse()));
}

// The spacing follows the field widths in FormatGlobalRow; change both together or the headings no
// longer stand over their columns.
std::string GlobalColumnsLine() { return "Address Handle   Size Lock Flags  LH Owner    Type"; }

std::string FormatGlobalRow(const GlobalRow& row)
{
    // The values end up in snprintf, so strings must be passed as c_str() and a DWORD cast to the
    // type that %lu expects. The widths are minimums: a size above 999999 pushes the rest of its
    // line to the right.
    return FormatText("%04X    %04X   %6lu %4u %-6s %-2s %-8s %s", row.selector, row.handle,
                      static_cast<unsigned long>(row.size), row.lockCount, GlobalFlagsText(row).c_str(),
                      row.holdsLocalHeap ? "LH" : "", row.owner.c_str(), RoleText(row.role));
}

std::string LocalFlagsText(const LocalRow& row)
{
    // Tested before the kind, because a discarded row is also of kind Moveable and would otherwise
    // look like a block in memory.
    if (row.discarded) {
        return "Moveable Discarded";
    }
    switch (row.kind) {
    case LocalBlockKind::Information:
        return "Heap info";
    case LocalBlockKind::HandleTable:
        return "Handle table";
    case LocalBlockKind::Free:
        return "Free";
    case LocalBlockKind::Fixed:
        return "Fixed";
    case LocalBlockKind::Moveable:
        return row.discardable ? "Moveable Discardable" : "Moveable";
    }
    return "?";
}

LocalWalkView WalkSegment(WORD selector)
{
    LocalWalkView view;
    view.selector = selector;
    const std::map<HTASK, std::string> names = ModuleNamesByTask();
    const std::map<WORD, SegmentRole> farHeaps = FarHeapRoles();
    for (const GlobalSegmentInfo& segment : GlobalSegments()) {
        if (segment.selector == selector) {
            view.present = true;
            view.segmentSize = segment.size;
            view.role = RoleOf(segment, farHeaps);
            view.owner = OwnerName(segment.owner, names);
        }
    }
    // Without a live segment there is nothing to check or walk; the view goes back with only its
    // selector filled in.
    if (!view.present) {
        return view;
    }
    // The check runs for any live segment, even one whose heap then proves impossible to walk, so
    // that the view can still say what is wrong.
    view.check = CheckLocalHeap(selector);
    AddWalkRows(view, WalkLocalHeap(selector));
    return view;
}

// Rows are appended, not replaced, so the view must come in without rows; filling it twice would
// list each block twice.
void AddWalkRows(LocalWalkView& view, const LocalHeapWalk& walk)
{
    view.valid = walk.valid;
    // After a failed walk the view keeps its empty rows and zero totals, and `valid` tells the
    // line functions not to show them as a heap.
    if (!walk.valid) {
        return;
    }
    view.heapStart = walk.start;
    view.heapEnd = walk.end;
    for (size_t i = 0; i < walk.blocks.size(); ++i) {
        const LocalBlockInfo& block = walk.blocks[i];
        LocalRow row;
        row.offset = block.offset;
        row.handle = block.handle;
        row.size = block.size;
        row.arena = block.arena;
        // The heap's end sentinel is the header after the last block.
        const DWORD next = i + 1 < walk.blocks.size() ? walk.blocks[i + 1].arena : walk.end - 4;
        // The maximum keeps the end from falling below the header, since ExtentOf subtracts
        // unsigned values and would wrap. With headers at 0120 and 0134 the first block takes 20
        // bytes; a last block at 0F00 in a heap ending at 1000 ends at 0FFC and takes 252.
        row.end = static_cast<WORD>(std::max<DWORD>(next, block.arena));
        row.kind = block.kind;
        row.discardable = block.discardable;
        row.lockCount = block.lockCount;
        view.rows.push_back(row);
    }
    // These handles have no block, so offset, size, header and end stay 0. They follow the blocks,
    // which keeps the first part of the list in address order.
    for (WORD handle : walk.discardedHandles) {
        LocalRow row;
        row.handle = handle;
        row.kind = LocalBlockKind::Moveable;
        row.discarded = true;
        row.discardable = true;
        view.rows.push_back(row);
    }
    // Summarize needs the complete list, discarded handles included, so it runs last.
    view.summary = Summarize(view.rows);
}

std::string TaskName(HTASK task) { return OwnerName(task, ModuleNamesByTask()); }

std::string LocalTitleLine(const LocalWalkView& view)
{
    // Role, owner and size mean nothing for a segment that is gone, so only the selector is named.
    if (!view.present) {
        return FormatText("Segment %04X: no longer exists", view.selector);
    }
    std::string line = FormatText("Segment %04X: %s of %s, %lu bytes", view.selector, RoleText(view.role),
                                  view.owner.c_str(), static_cast<unsigned long>(view.segmentSize));
    if (view.valid) {
        // The end is printed from a DWORD because it lies one past the heap, and for a heap that
        // fills 64K that is 10000, more than a WORD holds.
        line += FormatText(", heap %04X-%04lX", view.heapStart, static_cast<unsigned long>(view.heapEnd));
    }
    return line;
}

std::string VerdictLine(const LocalWalkView& view)
{
    if (!view.present) {
        return "No heap to check";
    }
    if (view.check.ok) {
        return "Heap OK";
    }
    std::string line = "Heap check:";
    for (size_t i = 0; i < view.check.problems.size(); ++i) {
        // Problems are appended to the string directly, so a long list is not cut at the 255
        // characters FormatText can hold.
        line += (i == 0 ? " " : "; ") + view.check.problems[i];
    }
    return line;
}

std::vector<std::string> SummaryLines(const LocalWalkView& view)
{
    // One line takes the place of the totals, and it tells a segment without a walkable heap from
    // one that no longer exists.
    if (!view.valid) {
        return {view.present ? "The segment holds no local heap that can be walked" : "Nothing to walk"};
    }
    const LocalSummary& s = view.summary;
    auto kind = [](const char* name, const KindTotal& t) {
        return FormatText("%s %d (%lu bytes)", name, t.objects, static_cast<unsigned long>(t.bytes));
    };
    return {
        kind("Free", s.free) + "  " + kind("Moveable", s.moveable) + "  " + kind("Fixed", s.fixed),
        FormatText("Largest free block %u bytes; %d discardable, %d discarded, %d locked", s.largestFree, s.discardable,
                   s.discarded, s.locked),
        FormatText("Bookkeeping %lu bytes: heap info, %s (sizes include headers)",
                   static_cast<unsigned long>(s.bookkeeping.bytes),
                   Plural(s.handleTables, "handle table", "handle tables").c_str()),
    };
}

std::string LocalColumnsLine() { return "Offset Handle  Size Lock Flags"; }

std::string FormatLocalRow(const LocalRow& row)
{
    // The offset goes by the discarded flag and the handle by its value: a discarded object shows
    // a handle and no offset, a free block an offset and no handle.
    const std::string offset = row.discarded ? "----" : FormatText("%04X", row.offset);
    const std::string handle = row.handle != 0 ? FormatText("%04X", row.handle) : "----";
    return FormatText("%-6s %-6s %5u %4u %s", offset.c_str(), handle.c_str(), row.size, row.lockCount,
                      LocalFlagsText(row).c_str());
}

std::string FormatMarkedLocalRow(const LocalRow& row)
{
    return row.mark.empty() ? FormatLocalRow(row) : FormatLocalRow(row) + "  [" + row.mark + "]";
}

// The order is only named in the heading; the rows are printed as given, so the caller must have
// sorted them by that same order.
std::string GlobalListingText(const std::vector<GlobalRow>& rows, SortOrder order)
{
    std::string text = GlobalHeaderLine() + ", sorted by " + SortOrderText(order) + "\n";
    text += GlobalColumnsLine() + "\n";
    for (const GlobalRow& row : rows) {
        text += FormatGlobalRow(row) + "\n";
    }
    return text;
}

std::string LocalListingText(const LocalWalkView& view)
{
    std::string text = LocalTitleLine(view) + "\n" + VerdictLine(view) + "\n";
    for (const std::string& line : SummaryLines(view)) {
        text += line + "\n";
    }
    // A plain walk has no step lines and no marks, so this one function writes both live walks and
    // history steps.
    for (const std::string& line : view.stepLines) {
        text += line + "\n";
    }
    text += LocalColumnsLine() + "\n";
    for (const LocalRow& row : view.rows) {
        text += FormatMarkedLocalRow(row) + "\n";
    }
    return text;
}

}  // namespace emu::heapwalk
