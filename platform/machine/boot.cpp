// Boot and shutdown: a new machine, and the end of the one booted now.
#include "platform/kernel/system.h"
#include "platform/kernel/scheduler.h"
#include "platform/machine/machine.h"
#include "platform/win16.h"

namespace emu {
void Boot(const SystemOptions& options)
{
    Shutdown();
    auto* machine = new Machine(options);
    detail::SetBootedMachine(machine);
    machine->Start();
    kernel::RunBootHooks();
}

void Shutdown()
{
    Machine* machine = BootedMachine();
    if (machine == nullptr) {
        return;
    }
    // Tasks still running on threads of their own are unwound while the system is whole.
    kernel::StopTaskThreads();
    kernel::RunShutdownHooks();
    machine->Stop();
    delete machine;
    detail::SetBootedMachine(nullptr);
    kernel::MachineGone();
}

bool IsBooted() { return BootedMachine() != nullptr; }

}  // namespace emu
