// What the heap walker shows, as data: the global list of segments with what each one is for,
// the local walk of one segment with its summary and check, and the text lines of both. The
// windows paint these lines, Save writes them and DumpText returns them, so all three agree.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace emu::heapwalk {

// printf into a string, for the walker's lines (at most 255 characters).
std::string FormatText(const char* format, auto... values)
{
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// What a segment is for, as the walker's Type column names it.
enum class SegmentRole : uint8_t {
    InstanceData,      // an instance's data segment (DGROUP), with its local heap
    PrivateHeap,       // a global block that holds a local heap of its own
    FarHeapDirectory,  // the far local heap's directory heap
    FarHeapData,       // one of the far local heap's data heaps
    GlobalBlock,       // any other global block
    MonoDisplay,       // the monochrome display's text memory
    Thunks,            // procedure instances
    TaskDatabase,      // a task's own record
};
const char* RoleText(SegmentRole role);

// The far local heaps of the running instances: directory heaps and data heaps by selector.
// Read from each instance's static data; a heap that cannot be read is simply not named.
std::map<WORD, SegmentRole> FarHeapRoles();

struct GlobalRow {
    WORD selector = 0;
    WORD handle = 0;
    DWORD size = 0;
    BYTE lockCount = 0;
    bool fixed = false;
    bool discardable = false;
    bool discarded = false;
    bool holdsLocalHeap = false;
    std::string owner;  // the owning task's module name, "System" for the system's own
    SegmentRole role = SegmentRole::GlobalBlock;
};

enum class SortOrder : uint8_t { Address, Size, Flags };
const char* SortOrderText(SortOrder order);

// Every live global segment, in the order asked: by selector; by size, largest first; or by
// flags (fixed, then discardable, then the rest), each group by selector.
std::vector<GlobalRow> GlobalRows(SortOrder order);

std::string GlobalHeaderLine();
std::string GlobalColumnsLine();
std::string FormatGlobalRow(const GlobalRow& row);
// The flags column: "FIXED", "DISC" (discardable), "DISC'D" (discarded) or blank.
std::string GlobalFlagsText(const GlobalRow& row);

// One object of a local heap, as the local walk lists it.
struct LocalRow {
    WORD offset = 0;  // where its data lies (what LocalLock gives); 0 for a discarded block
    WORD handle = 0;  // 0 for free blocks and the heap's own blocks
    WORD size = 0;    // data bytes
    WORD arena = 0;   // its header; the block takes [arena, end)
    WORD end = 0;     // one past its last byte (the next block's header)
    LocalBlockKind kind = LocalBlockKind::Free;
    bool discardable = false;
    bool discarded = false;  // a moveable handle with no block in memory
    BYTE lockCount = 0;
    std::string mark;  // what the step shown did to it ("moved from 0114", ...); empty: nothing
};
std::string LocalFlagsText(const LocalRow& row);

// Objects of each kind and the bytes they take in the segment, headers included.
struct KindTotal {
    int objects = 0;
    DWORD bytes = 0;
};
struct LocalSummary {
    KindTotal free, moveable, fixed, bookkeeping;  // bookkeeping: heap information, handle tables
    int handleTables = 0;
    int discardable = 0;
    int discarded = 0;
    int locked = 0;
    WORD largestFree = 0;
};

struct LocalWalkView {
    WORD selector = 0;
    bool present = false;  // the segment is alive
    bool valid = false;    // it holds a local heap whose chain could be walked
    DWORD segmentSize = 0;
    WORD heapStart = 0;
    DWORD heapEnd = 0;
    SegmentRole role = SegmentRole::GlobalBlock;
    std::string owner;
    std::vector<LocalRow> rows;  // blocks in address order, then the discarded handles
    LocalSummary summary;
    HeapCheckResult check;
    // A step of the heap's history, when the walk shows one: the lines that say what it was, and
    // where the blocks it moved, freed or discarded lay before it ([arena, end)).
    std::vector<std::string> stepLines;
    std::vector<std::pair<WORD, WORD>> formerPlaces;
};
LocalWalkView WalkSegment(WORD selector);
// Fills the view's rows and summary from a walk of its heap (view.valid, heapStart, heapEnd too).
void AddWalkRows(LocalWalkView& view, const LocalHeapWalk& walk);
// The module name of a task, "System" for none, "Task XXXX" for one that has ended.
std::string TaskName(HTASK task);

// The lines of a local walk: title, verdict, summary, column header, one line per object.
std::string LocalTitleLine(const LocalWalkView& view);
std::string VerdictLine(const LocalWalkView& view);
std::vector<std::string> SummaryLines(const LocalWalkView& view);
std::string LocalColumnsLine();
std::string FormatLocalRow(const LocalRow& row);
// The row with its mark after it: "... Moveable  [moved from 0114]".
std::string FormatMarkedLocalRow(const LocalRow& row);

// Whole listings as text, one line each, "\n" after each.
std::string GlobalListingText(const std::vector<GlobalRow>& rows, SortOrder order);
std::string LocalListingText(const LocalWalkView& view);

}  // namespace emu::heapwalk
