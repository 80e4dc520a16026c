// The kernel's part of booting and shutting down the emulated machine.
#include "platform/kernel/system.h"

#include <utility>
#include <vector>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/kernel_state.h"
#include "platform/kernel/localheap_watch.h"
#include "platform/kernel/outputs.h"
#include "platform/kernel/procinstance.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/tasks.h"
#include "platform/memory/descriptors.h"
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

// Everything the kernel keeps, back to a clean machine (the fault log survives a shutdown so a
// test can still read it; the next boot clears it).
void ResetKernel()
{
    kernel::ResetProcInstances();
    kernel::ResetTasks();
    kernel::ResetGlobalHeap();
    localheap::ResetWatches();
    kernel::ShutdownMonoDisplay();
    memory::FreeAllSegments();
    ClearInjectedFailures();
    kernel::ResetDebugTerminal();
    kernel::ResetFaultReporter();
}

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

KernelState::KernelState()
{
    ResetKernel();
    memory::ClearFaultLog();
    memory::SetFaultTaskSource(&FaultingTask);
    ++detail::g_bootGeneration;
    // The booting thread is the system's input thread and holds the processor.
    ResetScheduler();
    BootMonoDisplay();
}

KernelState::~KernelState() { ResetKernel(); }

LayerStatePtr<KernelState> MakeState(Machine&) { return LayerStatePtr<KernelState>(new KernelState); }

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
