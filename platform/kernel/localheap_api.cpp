// The local heap's entry points: by selector for the platform and its tools, and the Win16 calls,
// which act on the heap of the current data segment. The calls that may change a heap are told to
// its watchers (localheap_watch.h) when it has any.
#include <optional>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/kernel_state.h"
#include "platform/kernel/localheap.h"
#include "platform/kernel/localheap_heap.h"
#include "platform/kernel/localheap_watch.h"
#include "platform/win16.h"

namespace emu::localheap {
namespace {

using kernel::FailableHeapService;

// A call of the heap on `selector`. Without a watched heap or a pending failure (the kernel's one
// flag for both), the call counts itself for fault injection, opens the heap and runs `operation`
// on it, else gives `none`: what the path through Observed and ShouldFail does then. With either,
// it takes that path: `observed` makes the call as Observed, and `failable` names the service fault
// injection may fail (none: a call it never fails).
template <class Result, class Operation>
Result Call(WORD selector, HeapService service, std::initializer_list<WORD> args,
            std::optional<FailableHeapService> failable, Result none, Operation operation)
{
    kernel::KernelState& k = kernel::Kernel();
    if (k.heapCallHooks == 0) [[likely]] {
        if (failable) ++k.faultInjection.calls(*failable);
        auto heap = Heap::Open(selector, k.openedHeap);
        return heap ? operation(*heap) : none;
    }
    return Observed(selector, service, args, [&]() -> Result {
        if (failable && emu::ShouldFail(kernel::kHeapServiceNames[static_cast<size_t>(*failable)])) return 0;
        auto heap = Heap::Open(selector, k.openedHeap);
        return heap ? operation(*heap) : none;
    });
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
        if (emu::ShouldFail("LocalInit")) return FALSE;
        if (!Heap::Init(selector, start, end)) return FALSE;
        emu::kernel::SetHoldsLocalHeap(selector, true);
        return TRUE;
    });
}

HLOCAL Alloc(WORD selector, WORD flags, WORD bytes)
{
    return Call<HLOCAL>(selector, HeapService::Alloc, {flags, bytes}, FailableHeapService::LocalAlloc, 0,
                        [&](Heap& heap) { return heap.alloc(flags, bytes); });
}

HLOCAL ReAlloc(WORD selector, HLOCAL handle, WORD bytes, WORD flags)
{
    return Call<HLOCAL>(selector, HeapService::ReAlloc, {handle, bytes, flags}, FailableHeapService::LocalReAlloc, 0,
                        [&](Heap& heap) { return heap.realloc(handle, bytes, flags); });
}

HLOCAL Free(WORD selector, HLOCAL handle)
{
    return Call<HLOCAL>(selector, HeapService::Free, {handle}, std::nullopt, handle ? handle : HLOCAL{0xFFFF},
                        [&](Heap& heap) { return heap.free(handle); });
}

WORD Lock(WORD selector, HLOCAL handle)
{
    return Call<WORD>(selector, HeapService::Lock, {handle}, std::nullopt, 0,
                      [&](Heap& heap) { return heap.lock(handle); });
}

BOOL Unlock(WORD selector, HLOCAL handle)
{
    return Call<BOOL>(selector, HeapService::Unlock, {handle}, std::nullopt, FALSE,
                      [&](Heap& heap) { return heap.unlock(handle); });
}

WORD Size(WORD selector, HLOCAL handle)
{
    return Query<WORD>(selector, [&](Heap& heap) { return heap.size(handle); });
}

WORD Flags(WORD selector, HLOCAL handle)
{
    return Query<WORD>(selector, [&](Heap& heap) { return heap.flags(handle); });
}

HLOCAL Handle(WORD selector, WORD offset)
{
    return Query<HLOCAL>(selector, [&](Heap& heap) { return heap.handleOf(offset); });
}

WORD Compact(WORD selector, WORD minFree)
{
    return Call<WORD>(selector, HeapService::Compact, {minFree}, std::nullopt, 0,
                      [&](Heap& heap) { return heap.compact(minFree); });
}

WORD Shrink(WORD selector, WORD size)
{
    return Call<WORD>(selector, HeapService::Shrink, {selector, size}, std::nullopt, 0,
                      [&](Heap& heap) { return heap.shrink(size); });
}

bool HasHeap(WORD selector) { return Heap::Open(selector).has_value(); }

}  // namespace emu::localheap

// ---- Win16 -------------------------------------------------------------------------------------

namespace lh = emu::localheap;

BOOL LocalInit(WORD segment, WORD start, WORD end) { return lh::Init(segment ? segment : GetCurrentDS(), start, end); }
HLOCAL LocalAlloc(WORD flags, WORD bytes) { return lh::Alloc(GetCurrentDS(), flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL handle, WORD bytes, WORD flags) { return lh::ReAlloc(GetCurrentDS(), handle, bytes, flags); }
HLOCAL LocalFree(HLOCAL handle) { return lh::Free(GetCurrentDS(), handle); }
WORD LocalLock(HLOCAL handle) { return lh::Lock(GetCurrentDS(), handle); }
BOOL LocalUnlock(HLOCAL handle) { return lh::Unlock(GetCurrentDS(), handle); }
WORD LocalSize(HLOCAL handle) { return lh::Size(GetCurrentDS(), handle); }
WORD LocalFlags(HLOCAL handle) { return lh::Flags(GetCurrentDS(), handle); }
HLOCAL LocalHandle(WORD offset) { return lh::Handle(GetCurrentDS(), offset); }
WORD LocalCompact(WORD minFree) { return lh::Compact(GetCurrentDS(), minFree); }
WORD LocalShrink(HLOCAL segment, WORD size) { return lh::Shrink(segment ? segment : GetCurrentDS(), size); }
