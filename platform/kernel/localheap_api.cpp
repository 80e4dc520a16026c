// The local heap's entry points: by selector for the platform and its tools, and the Win16 calls,
// which act on the heap of the current data segment. The calls that may change a heap are told to
// its watchers (localheap_watch.h) when it has any.
#include <optional>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/kernel_state.h"
#include "platform/kernel/localheap.h"
#include "platform/kernel/localheap_heap.h"
#include "platform/kernel/localheap_watch.h"
#include "platform/kernel/tasks.h"
#include "platform/win16.h"

namespace emu::localheap {
namespace {

using kernel::FailableHeapService;

// The heap's operation on a heap that must be opened with every check first; out of line, so
// that the usual call, on the heap the call before opened, carries none of it.
template <class Result, class Operation>
[[gnu::noinline]] Result OpenAndCall(WORD selector, Result none, Operation operation)
{
    auto heap = Heap::OpenChecked(selector, kernel::Kernel().openedHeap);
    return heap ? operation(*heap) : none;
}

// The call as Observed makes it, asking fault injection first for a service it may fail.
template <class Result, class Args, class Operation>
[[gnu::noinline]] Result CallHooked(WORD selector, HeapService service, Args args,
                                    std::optional<FailableHeapService> failable, Result none, Operation operation)
{
    return Observed(selector, service, args(), [&]() -> Result {
        if (failable && emu::ShouldFail(kernel::kHeapServiceNames[static_cast<size_t>(*failable)])) return 0;
        auto heap = Heap::Open(selector, kernel::Kernel().openedHeap);
        return heap ? operation(*heap) : none;
    });
}

// A call of the heap on `selector`: `operation` on the heap, or `none` when the segment holds
// none. With a heap watched or a failure pending (the kernel's one flag for both) it goes through
// Observed and ShouldFail (`failable` names the service fault injection may fail; none: a call
// it never fails). Otherwise neither would do more than count a failable call, which the call
// does itself.
template <class Result, class Args, class Operation>
Result Call(WORD selector, HeapService service, Args args, std::optional<FailableHeapService> failable, Result none,
            Operation operation)
{
    kernel::KernelState& k = kernel::Kernel();
    if (k.heapCallHooks != 0) [[unlikely]] {
        return CallHooked(selector, service, args, failable, none, operation);
    }
    if (failable) ++k.faultInjection.calls(*failable);
    if (auto heap = Heap::Recognise(selector, k.openedHeap)) [[likely]] {
        return operation(*heap);
    }
    return OpenAndCall(selector, none, operation);
}

// A call that neither changes the heap nor may be made to fail.
template <class Result, class Operation>
Result Query(WORD selector, Operation operation)
{
    auto heap = Heap::Open(selector, kernel::Kernel().openedHeap);
    return heap ? operation(*heap) : Result{0};
}

}  // namespace

BOOL Init(WORD selector, WORD start, WORD end)
{
    return Observed(selector, HeapService::Init, {selector, start, end}, [&]() -> BOOL {
        // An injected failure is decided before the segment is touched, so a heap already there
        // stays as it was. It lies inside the observed call, as the real failures do.
        if (emu::ShouldFail("LocalInit")) return FALSE;
        if (!Heap::Init(selector, start, end)) return FALSE;
        // Marked only once the heap has been built, so a refused Init does not change what the
        // global heap knows of the segment.
        emu::kernel::SetHoldsLocalHeap(selector, true);
        return TRUE;
    });
}

HLOCAL Alloc(WORD selector, WORD flags, WORD bytes)
{
    return Call<HLOCAL>(
        selector, HeapService::Alloc,
        [=] {
            return HeapCallArgs{flags, bytes};
        },
        FailableHeapService::LocalAlloc, 0, [=](Heap& heap) { return heap.alloc(flags, bytes); });
}

HLOCAL ReAlloc(WORD selector, HLOCAL handle, WORD bytes, WORD flags)
{
    return Call<HLOCAL>(
        selector, HeapService::ReAlloc,
        [=] {
            return HeapCallArgs{handle, bytes, flags};
        },
        FailableHeapService::LocalReAlloc, 0, [=](Heap& heap) { return heap.realloc(handle, bytes, flags); });
}

HLOCAL Free(WORD selector, HLOCAL handle)
{
    return Call<HLOCAL>(
        selector, HeapService::Free, [=] { return HeapCallArgs{handle}; }, std::nullopt,
        handle ? handle : HLOCAL{0xFFFF}, [=](Heap& heap) { return heap.free(handle); });
}

WORD Lock(WORD selector, HLOCAL handle)
{
    return Call<WORD>(
        selector, HeapService::Lock, [=] { return HeapCallArgs{handle}; }, std::nullopt, 0,
        [=](Heap& heap) { return heap.lock(handle); });
}

BOOL Unlock(WORD selector, HLOCAL handle)
{
    return Call<BOOL>(
        selector, HeapService::Unlock, [=] { return HeapCallArgs{handle}; }, std::nullopt, FALSE,
        [=](Heap& heap) { return heap.unlock(handle); });
}

WORD Size(WORD selector, HLOCAL handle)
{
    return Query<WORD>(selector, [=](Heap& heap) { return heap.size(handle); });
}

WORD Flags(WORD selector, HLOCAL handle)
{
    return Query<WORD>(selector, [=](Heap& heap) { return heap.flags(handle); });
}

HLOCAL Handle(WORD selector, WORD offset)
{
    return Query<HLOCAL>(selector, [=](Heap& heap) { return heap.handleOf(offset); });
}

WORD Compact(WORD selector, WORD minFree)
{
    return Call<WORD>(
        selector, HeapService::Compact, [=] { return HeapCallArgs{minFree}; }, std::nullopt, 0,
        [=](Heap& heap) { return heap.compact(minFree); });
}

WORD Shrink(WORD selector, WORD size)
{
    return Call<WORD>(
        selector, HeapService::Shrink,
        [=] {
            return HeapCallArgs{selector, size};
        },
        std::nullopt, 0, [=](Heap& heap) { return heap.shrink(size); });
}

// Opening does all the checking, and may also build the segment's index as a side effect.
bool HasHeap(WORD selector) { return Heap::Open(selector).has_value(); }

}  // namespace emu::localheap

// ---- Win16 -------------------------------------------------------------------------------------

namespace lh = emu::localheap;
using emu::kernel::CurrentDS;

BOOL LocalInit(WORD segment, WORD start, WORD end) { return lh::Init(segment ? segment : CurrentDS(), start, end); }
HLOCAL LocalAlloc(WORD flags, WORD bytes) { return lh::Alloc(CurrentDS(), flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL handle, WORD bytes, WORD flags) { return lh::ReAlloc(CurrentDS(), handle, bytes, flags); }
HLOCAL LocalFree(HLOCAL handle) { return lh::Free(CurrentDS(), handle); }
WORD LocalLock(HLOCAL handle) { return lh::Lock(CurrentDS(), handle); }
BOOL LocalUnlock(HLOCAL handle) { return lh::Unlock(CurrentDS(), handle); }
WORD LocalSize(HLOCAL handle) { return lh::Size(CurrentDS(), handle); }
WORD LocalFlags(HLOCAL handle) { return lh::Flags(CurrentDS(), handle); }
HLOCAL LocalHandle(WORD offset) { return lh::Handle(CurrentDS(), offset); }
WORD LocalCompact(WORD minFree) { return lh::Compact(CurrentDS(), minFree); }
WORD LocalShrink(HLOCAL segment, WORD size) { return lh::Shrink(segment ? segment : CurrentDS(), size); }
