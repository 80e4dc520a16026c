// The local heap's entry points: by selector for the platform and its tools, and the Win16 calls,
// which act on the heap of the current data segment. The calls that may change a heap are told to
// its watchers (localheap_watch.h) when it has any.
#include "platform/kernel/globalheap.h"
#include "platform/kernel/localheap.h"
#include "platform/kernel/localheap_heap.h"
#include "platform/kernel/localheap_watch.h"
#include "platform/win16.h"

namespace emu::localheap {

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
    return Observed(selector, HeapService::Alloc, {flags, bytes}, [&]() -> HLOCAL {
        if (emu::ShouldFail("LocalAlloc")) return 0;
        // The heap is opened anew for each call, so its information block is checked every time. A
        // segment without a sound one gives 0, the same result as a full heap.
        auto heap = Heap::Open(selector);
        return heap ? heap->alloc(flags, bytes) : 0;
    });
}

HLOCAL ReAlloc(WORD selector, HLOCAL handle, WORD bytes, WORD flags)
{
    return Observed(selector, HeapService::ReAlloc, {handle, bytes, flags}, [&]() -> HLOCAL {
        if (emu::ShouldFail("LocalReAlloc")) return 0;
        // The handle is not checked here; Heap::realloc resolves it and returns 0 if it names no
        // live block.
        auto heap = Heap::Open(selector);
        return heap ? heap->realloc(handle, bytes, flags) : 0;
    });
}

HLOCAL Free(WORD selector, HLOCAL handle)
{
    return Observed(selector, HeapService::Free, {handle}, [&]() -> HLOCAL {
        auto heap = Heap::Open(selector);
        // Gives the same failure results as Heap::free, so callers need not tell a missing heap
        // from a bad handle: the handle comes back, or 0xFFFF for handle 0.
        if (!heap) return handle ? handle : 0xFFFF;
        return heap->free(handle);
    });
}

WORD Lock(WORD selector, HLOCAL handle)
{
    return Observed(selector, HeapService::Lock, {handle}, [&]() -> WORD {
        auto heap = Heap::Open(selector);
        // 0 can only mean failure, since no block's data starts at offset 0.
        return heap ? heap->lock(handle) : 0;
    });
}

BOOL Unlock(WORD selector, HLOCAL handle)
{
    return Observed(selector, HeapService::Unlock, {handle}, [&]() -> BOOL {
        auto heap = Heap::Open(selector);
        return heap ? heap->unlock(handle) : FALSE;
    });
}

WORD Size(WORD selector, HLOCAL handle)
{
    // Size, Flags and Handle only read the segment, so they go straight to the heap and are not
    // reported to the watchers.
    auto heap = Heap::Open(selector);
    return heap ? heap->size(handle) : 0;
}

WORD Flags(WORD selector, HLOCAL handle)
{
    auto heap = Heap::Open(selector);
    return heap ? heap->flags(handle) : 0;
}

HLOCAL Handle(WORD selector, WORD offset)
{
    auto heap = Heap::Open(selector);
    return heap ? heap->handleOf(offset) : 0;
}

WORD Compact(WORD selector, WORD minFree)
{
    return Observed(selector, HeapService::Compact, {minFree}, [&]() -> WORD {
        auto heap = Heap::Open(selector);
        return heap ? heap->compact(minFree) : 0;
    });
}

WORD Shrink(WORD selector, WORD size)
{
    return Observed(selector, HeapService::Shrink, {selector, size}, [&]() -> WORD {
        auto heap = Heap::Open(selector);
        return heap ? heap->shrink(size) : 0;
    });
}

// Opening does all the checking, and may also build the segment's index as a side effect.
bool HasHeap(WORD selector) { return Heap::Open(selector).has_value(); }

}  // namespace emu::localheap

// ---- Win16 -------------------------------------------------------------------------------------

namespace lh = emu::localheap;

// A segment of 0 stands for the current data segment, as it does in LocalShrink; the other calls
// take no segment at all.
BOOL LocalInit(WORD segment, WORD start, WORD end) { return lh::Init(segment ? segment : GetCurrentDS(), start, end); }
// The data segment is looked up at each call. A local handle is just a 16-bit number within one
// segment, so it must be used while the segment it came from is current; in another it may name
// nothing or a different block.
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
