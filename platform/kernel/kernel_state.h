// The kernel's part of the machine: everything the kernel keeps, made with the machine and gone
// with it.
#pragma once

#include <vector>

#include "platform/kernel/faultinjection.h"
#include "platform/kernel/globalheap.h"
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
    // Made last and gone first; left behind (never freed) when task threads that could not be
    // unwound still sleep in it (see StopTaskThreads).
    SchedulerPtr scheduler;
};

// This layer's state on the machine booted now.
inline KernelState& Kernel() { return TheMachine().kernel(); }

}  // namespace emu::kernel
