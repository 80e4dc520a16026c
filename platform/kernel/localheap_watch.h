// Watching a local heap: a tool (the heap walker) asks to be told of every call of the local
// heap's services that may change one segment's heap, with the heap's blocks before and after
// the call. The services look once at whether anyone watches the segment; when nobody watches
// any heap and no failure is pending, they read the kernel's flag for both and nothing else
// (localheap_api.cpp).
//
// Calls go one way: the watcher subscribes here and is called back with plain data; it must not
// call the local heap's services from the callback (it may inspect, as WalkLocalHeap does).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/win16.h"

namespace emu::localheap {

// The services that may change a heap, as they are told to a watcher.
enum class HeapService : uint8_t { Init, Alloc, ReAlloc, Free, Lock, Unlock, Compact, Shrink };
const char* HeapServiceName(HeapService service);  // "LocalAlloc", ...

// One call as its caller made it: the arguments in the order of the Win16 call (LocalInit and
// LocalShrink name their segment first), what it returned, and the task current at the call.
struct HeapCall {
    HeapService service = HeapService::Alloc;
    WORD args[3] = {};
    int argCount = 0;
    WORD result = 0;
    HTASK task = 0;
};

// A heap as a watcher sees it at one moment.
struct HeapState {
    bool present = false;  // the segment is alive
    DWORD segmentSize = 0;
    LocalHeapWalk walk;  // not valid when the segment holds no heap that can be walked
};
HeapState StateOf(WORD selector);

class HeapWatcher {
public:
    virtual ~HeapWatcher() = default;
    // After a call on a watched segment, on the thread that made it.
    virtual void HeapCalled(WORD selector, const HeapCall& call, const HeapState& before, const HeapState& after) = 0;
};

// A watcher watches any number of segments; watching one twice is watching it once. The watches
// are the machine's: a new machine has none, and unwatching with none booted does nothing.
void Watch(WORD selector, HeapWatcher* watcher);
void Unwatch(WORD selector, HeapWatcher* watcher);

struct WatchEntry {
    WORD selector = 0;
    HeapWatcher* watcher = nullptr;
};
// Every watch of the machine; the kernel's state owns it.
using HeapWatches = std::vector<WatchEntry>;

namespace detail {
bool AnyWatched();
bool Watched(WORD selector);
void Tell(WORD selector, const HeapCall& call, const HeapState& before);
}  // namespace detail

// A call's arguments as its watchers are told them (at most 3), held as a value, so that a caller
// passes them in registers to a path it seldom takes.
struct HeapCallArgs {
    HeapCallArgs(std::initializer_list<WORD> list)
    {
        for (WORD arg : list) {
            if (count < values.size()) {
                values[count++] = arg;
            }
        }
    }
    std::array<WORD, 3> values{};
    uint16_t count = 0;
};

// Runs `service` (a call of the heap on `selector`); when the segment is watched, its watchers are
// told of the call with the heap before and after it. The one check when nothing is watched is
// whether any heap is.
template <class Call>
auto Observed(WORD selector, HeapService service, HeapCallArgs args, Call call)
{
    if (!detail::AnyWatched() || !detail::Watched(selector)) {
        return call();
    }
    const HeapState before = StateOf(selector);
    const auto result = call();
    HeapCall record;
    record.service = service;
    for (uint16_t i = 0; i < args.count; ++i) {
        record.args[i] = args.values[i];
    }
    record.argCount = static_cast<int>(args.count);
    record.result = static_cast<WORD>(result);
    record.task = GetCurrentTask();
    detail::Tell(selector, record, before);
    return result;
}

}  // namespace emu::localheap
