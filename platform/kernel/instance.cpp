// Starting an instance of a module: its task database, its data segment and its local heap.
//
// The data segment is laid out as the platform's loader does it:
//   0x00..0x0F  reserved; the local heap puts the offset of its information block at 0x06, and
//               the words at 0x0A, 0x0C and 0x0E tell the stack's top limit, its lowest point so
//               far and its bottom
//   0x10..      the instance data blocks (DefineInstanceData), each from its image or zero
//   ..          the stack (stackSize bytes, word-aligned)
//   ..          the local heap (at least heapSize bytes, from a multiple of 4, to the end of the
//               segment), set up by LocalInit
// It is a moveable segment, so the local heap may grow it up to 64 KB.
#include "platform/kernel/globalheap.h"
#include "platform/kernel/system.h"
#include "platform/kernel/tasks.h"
#include "platform/memory/descriptors.h"

namespace emu {
namespace {

constexpr DWORD kTaskDatabaseSize = 0x200;
constexpr WORD kStackTopWord = 0x0A;
constexpr WORD kStackMinWord = 0x0C;
constexpr WORD kStackBottomWord = 0x0E;

void WriteWord(BYTE* at, WORD value)
{
    at[0] = LOBYTE(value);
    at[1] = HIBYTE(value);
}

DWORD Align(DWORD value, DWORD to) { return (value + to - 1) & ~(to - 1); }

// Where each part goes; segmentSize 0 when it does not fit in one segment.
InstanceLayout PlanLayout(const ModuleDefinition& module)
{
    InstanceLayout layout;
    layout.dataEnd = kernel::InstanceDataEnd();
    const DWORD stackStart = Align(layout.dataEnd, 2);
    const DWORD stackEnd = stackStart + module.stackSize;
    const DWORD heapStart = Align(stackEnd, 4);
    // The segment is a whole number of paragraphs, and the heap runs to its end (so it can grow
    // the segment): it may get up to 15 bytes more than asked.
    const DWORD end = Align(module.heapSize != 0 ? heapStart + module.heapSize : stackEnd, 16);
    if (end > memory::kMaxSegmentSize || stackEnd > 0xFFFF) {
        return InstanceLayout{};
    }
    layout.stackStart = static_cast<WORD>(stackStart);
    layout.stackEnd = static_cast<WORD>(stackEnd);
    if (module.heapSize != 0) {
        layout.heapStart = static_cast<WORD>(heapStart);
        layout.heapEnd = static_cast<WORD>(end - 1);
    }
    layout.segmentSize = end;
    return layout;
}

}  // namespace

HINSTANCE CreateInstance(const ModuleDefinition& module)
{
    using namespace kernel;
    if (!Booted()) {
        return 0;
    }
    if (!module.multipleInstances && FindOtherInstance(module.name, 0) != 0) {
        return 0;
    }
    const InstanceLayout layout = PlanLayout(module);
    if (layout.segmentSize == 0) {
        return 0;
    }
    // The task database's selector is the task handle; the task owns it, so it goes with the task.
    const HTASK task = AllocateGlobal(GMEM_FIXED, kTaskDatabaseSize, GlobalKind::TaskDatabase, 0);
    if (task == 0) {
        return 0;
    }
    SetGlobalOwner(task, task);
    const HGLOBAL data = AllocateGlobal(GMEM_MOVEABLE, layout.segmentSize, GlobalKind::InstanceData, task);
    if (data == 0) {
        ReleaseGlobalsOwnedBy(task);
        return 0;
    }
    const WORD ds = GlobalSelectorOf(data);
    BYTE* bytes = memory::Resolve(ds, 0, layout.segmentSize);
    CopyInstanceDataImages(bytes);
    WriteWord(bytes + kStackTopWord, layout.stackStart);
    WriteWord(bytes + kStackMinWord, layout.stackEnd);
    WriteWord(bytes + kStackBottomWord, layout.stackEnd);

    AddTask(task, ds, module, layout);
    MakeCurrentTask(ds);
    if (module.heapSize != 0) {
        if (!LocalInit(ds, layout.heapStart, layout.heapEnd)) {
            EndTask(task);
            return 0;
        }
        SetHoldsLocalHeap(ds, true);
    }
    return ds;
}

}  // namespace emu
