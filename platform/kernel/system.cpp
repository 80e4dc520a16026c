// The kernel's part of booting and shutting down the emulated machine.
#include "platform/kernel/system.h"

#include <utility>
#include <vector>

#include "platform/kernel/kernel_state.h"
#include "platform/memory/fault.h"
#include "platform/win16.h"

namespace emu {
namespace {

struct BootHooks {
    std::function<void()> onBoot;
    std::function<void()> onShutdown;
};

std::vector<BootHooks>& hooks()
{
    static std::vector<BootHooks> list;
    return list;
}

WORD FaultingTask() { return GetCurrentTask(); }

}  // namespace

template <>
void LayerStateDeleter<kernel::KernelState>::operator()(kernel::KernelState* state) const
{
    delete state;
}

namespace kernel {

uint64_t detail::g_bootGeneration = 0;
bool Booted() { return BootedMachine() != nullptr; }
DWORD GlobalHeapLimit() { return TheMachine().options().globalHeapLimit; }
DWORD HeapHistoryLength() { return TheMachine().options().heapHistoryLength; }

// The booting thread is the system's input thread and holds the processor.
KernelState::KernelState(Machine& machine) : scheduler(MakeScheduler(machine))
{
    memory::SetFaultTaskSource(&FaultingTask);
    ++detail::g_bootGeneration;
}

KernelState::~KernelState() { ShutdownMonoDisplay(); }

LayerStatePtr<KernelState> MakeState(Machine& machine)
{
    LayerStatePtr<KernelState> state(new KernelState(machine));
    // The adapter's memory is the first segment the system allocates.
    BootMonoDisplay(*state);
    return state;
}

void RunBootHooks()
{
    for (const BootHooks& h : hooks()) {
        if (h.onBoot) {
            h.onBoot();
        }
    }
}

void RunShutdownHooks()
{
    for (auto it = hooks().rbegin(); it != hooks().rend(); ++it) {
        if (it->onShutdown) {
            it->onShutdown();
        }
    }
}

void MachineGone() { ++detail::g_bootGeneration; }

}  // namespace kernel

void AddBootHooks(std::function<void()> onBoot, std::function<void()> onShutdown)
{
    hooks().push_back({std::move(onBoot), std::move(onShutdown)});
}

}  // namespace emu
