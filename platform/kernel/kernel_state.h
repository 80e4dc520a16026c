// The kernel's part of the machine: everything the kernel keeps, made with the machine and gone
// with it.
#pragma once

#include <vector>

#include "platform/kernel/faultinjection.h"
#include "platform/kernel/globalheap.h"
#include "platform/kernel/localheap_heap.h"
#include "platform/kernel/localheap_watch.h"
#include "platform/kernel/outputs.h"
#include "platform/kernel/procinstance.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/tasks.h"
#include "platform/machine/machine.h"

namespace emu::kernel {

struct KernelState {
    explicit KernelState(Machine& machine);
    ~KernelState();
    KernelState(const KernelState&) = delete;
    KernelState& operator=(const KernelState&) = delete;

    GlobalHeap globalHeap;
    TaskTable tasks;
    ThunkTable thunks;
    FaultInjection faultInjection;
    DebugTerminal debugTerminal;
    FaultReporter faultReporter;
    localheap::HeapWatches heapWatches;
    // Where a local heap's moveable block keeps its bytes while it moves to a block the heap
    // makes room for (LocalReAlloc); its storage stays from one move to the next.
    std::vector<BYTE> localHeapMoveBuffer;
    // The free blocks a local heap's compaction leaves, gathered during its pass; the storage
    // stays from one pass to the next.
    std::vector<localheap::HeapIndex::FreeBlock> localHeapCompactBlocks;
    // The local heap the last open found, for the next call on the same heap to recognise.
    localheap::OpenedHeap openedHeap;
    // Not 0 while any local heap is watched or any failure is pending: the local heap's calls then
    // tell watchers and ask fault injection; otherwise they only count themselves (see
    // localheap_api.cpp). Set by UpdateHeapCallHooks wherever the watches or the pending failures
    // change.
    uint32_t heapCallHooks = 0;
    // Made last and gone first; left behind (never freed) when task threads that could not be
    // unwound still sleep in it (see StopTaskThreads).
    SchedulerPtr scheduler;
};

// This layer's state on the machine booted now.
inline KernelState& Kernel() { return TheMachine().kernel(); }

inline void UpdateHeapCallHooks(KernelState& k)
{
    k.heapCallHooks = static_cast<uint32_t>(!k.heapWatches.empty() || !k.faultInjection.pending.empty());
}

}  // namespace emu::kernel
