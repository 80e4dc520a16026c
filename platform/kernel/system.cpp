// The kernel's part of booting and shutting down the emulated machine.
#include "platform/kernel/system.h"

#include "platform/kernel/kernel_state.h"
#include "platform/memory/fault.h"
#include "platform/win16.h"

namespace emu {
namespace {

WORD FaultingTask() { return GetCurrentTask(); }

}  // namespace

template <>
void LayerStateDeleter<kernel::KernelState>::operator()(kernel::KernelState* state) const
{
    delete state;
}

namespace kernel {

DWORD HeapHistoryLength() { return TheMachine().options().heapHistoryLength; }

// The booting thread is the system's input thread and holds the processor.
KernelState::KernelState(Machine& machine) : scheduler(MakeScheduler(machine))
{
    memory::SetFaultTaskSource(&FaultingTask);
}

KernelState::~KernelState() { ShutdownMonoDisplay(); }

LayerStatePtr<KernelState> MakeState(Machine& machine)
{
    LayerStatePtr<KernelState> state(new KernelState(machine));
    // The adapter's memory is the first segment the system allocates.
    BootMonoDisplay(*state);
    return state;
}

}  // namespace kernel
}  // namespace emu
