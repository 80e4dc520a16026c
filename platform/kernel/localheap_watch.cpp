// The watches of local heaps and the callback to their watchers.
#include "platform/kernel/localheap_watch.h"

#include <algorithm>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/kernel_state.h"

namespace emu::localheap {
namespace {

// Keeps the kernel state's list of selector and watcher pairs and reports heap calls to those
// watchers. Watch and Unwatch edit the list. Around a service call, Observed checks AnyWatched and
// Watched, takes a StateOf snapshot, runs the call, then has Tell take the second snapshot and
// call back.
HeapWatches& Watches() { return kernel::Kernel().heapWatches; }

}  // namespace

const char* HeapServiceName(HeapService service)
{
    switch (service) {
    case HeapService::Init:
        return "LocalInit";
    case HeapService::Alloc:
        return "LocalAlloc";
    case HeapService::ReAlloc:
        return "LocalReAlloc";
    case HeapService::Free:
        return "LocalFree";
    case HeapService::Lock:
        return "LocalLock";
    case HeapService::Unlock:
        return "LocalUnlock";
    case HeapService::Compact:
        return "LocalCompact";
    case HeapService::Shrink:
        return "LocalShrink";
    }
    return "?";
}

HeapState StateOf(WORD selector)
{
    HeapState state;
    // A handle that maps to a different selector counts as absent, leaving size 0 and a default
    // walk.
    state.present = kernel::GlobalSelectorOf(selector) == selector;
    if (state.present) {
        state.segmentSize = GlobalSize(selector);
        state.walk = WalkLocalHeap(selector);
    }
    return state;
}

void Watch(WORD selector, HeapWatcher* watcher)
{
    const bool watching = std::any_of(Watches().begin(), Watches().end(), [&](const WatchEntry& w) {
        return w.selector == selector && w.watcher == watcher;
    });
    // A null watcher is dropped here, so Tell can call through each entry unchecked.
    if (watcher != nullptr && !watching) {
        Watches().push_back({selector, watcher});
    }
    kernel::UpdateHeapCallHooks(kernel::Kernel());
}

void Unwatch(WORD selector, HeapWatcher* watcher)
{
    // Must come first: Watches() reaches into the kernel state.
    if (!IsBooted()) {
        return;
    }
    std::erase_if(Watches(), [&](const WatchEntry& w) { return w.selector == selector && w.watcher == watcher; });
    kernel::UpdateHeapCallHooks(kernel::Kernel());
}

namespace detail {

bool AnyWatched() { return !Watches().empty(); }

bool Watched(WORD selector)
{
    return std::any_of(Watches().begin(), Watches().end(), [&](const WatchEntry& w) { return w.selector == selector; });
}

void Tell(WORD selector, const HeapCall& call, const HeapState& before)
{
    // Taken once, before any callback, so the watchers of one call all get the same pair of
    // states.
    const HeapState after = StateOf(selector);
    // A copy: a watcher may stop watching from its callback.
    const HeapWatches watches = Watches();
    // A watcher removed by an earlier callback in this loop is still called, so it must outlive
    // the loop.
    for (const WatchEntry& w : watches) {
        if (w.selector == selector) {
            w.watcher->HeapCalled(selector, call, before, after);
        }
    }
}

}  // namespace detail
}  // namespace emu::localheap
