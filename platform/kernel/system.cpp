// Boot and shutdown of the emulated machine.
#include "platform/kernel/system.h"

#include <utility>
#include <vector>

#include "platform/kernel/globalheap.h"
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

struct Machine {
    bool booted = false;
    SystemOptions options;
};

Machine& machine()
{
    static Machine instance;
    return instance;
}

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

namespace kernel {
uint64_t detail::g_bootGeneration = 0;
bool Booted() { return machine().booted; }
DWORD GlobalHeapLimit() { return machine().options.globalHeapLimit; }
DWORD HeapHistoryLength() { return machine().options.heapHistoryLength; }
}  // namespace kernel

void Boot(const SystemOptions& options)
{
    Shutdown();
    Machine& m = machine();
    ResetKernel();
    memory::ClearFaultLog();
    memory::SetFaultTaskSource(&FaultingTask);
    m.options = options;
    ++kernel::detail::g_bootGeneration;
    m.booted = true;
    // The booting thread is the system's input thread and holds the processor.
    kernel::ResetScheduler();
    kernel::BootMonoDisplay();
    for (const BootHooks& h : hooks()) {
        if (h.onBoot) {
            h.onBoot();
        }
    }
}

void Shutdown()
{
    Machine& m = machine();
    if (!m.booted) {
        return;
    }
    // Tasks still running on threads of their own are unwound while the system is whole.
    kernel::StopTaskThreads();
    for (auto it = hooks().rbegin(); it != hooks().rend(); ++it) {
        if (it->onShutdown) {
            it->onShutdown();
        }
    }
    ResetKernel();
    m.booted = false;
    ++kernel::detail::g_bootGeneration;
}

bool IsBooted() { return machine().booted; }

void AddBootHooks(std::function<void()> onBoot, std::function<void()> onShutdown)
{
    hooks().push_back({std::move(onBoot), std::move(onShutdown)});
}

}  // namespace emu
