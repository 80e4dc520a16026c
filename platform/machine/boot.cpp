// Boot and shutdown: a new machine, and the end of the one booted now; and the order in which a
// machine makes and destroys its layers' states (here, above every layer, which it calls).
#include <thread>

#include "platform/kernel/scheduler.h"
#include "platform/machine/machine.h"
#include "platform/win16.h"

namespace emu {

Machine::~Machine() { Stop(); }

void Machine::Start()
{
    memory_ = memory::MakeState(*this);
    kernel_ = kernel::MakeState(*this);
    display_ = display::MakeState(*this);
    gdi_ = gdi::MakeState(*this);
    user_ = user::MakeState(*this);
    script_ = script::MakeState(*this);
    heapWalker_ = heapwalk::MakeState(*this);
}

void Machine::Stop()
{
    heapWalker_.reset();
    script_.reset();
    user_.reset();
    gdi_.reset();
    display_.reset();
    kernel_.reset();
    memory_.reset();
}

void Boot(const SystemOptions& options)
{
    Shutdown();
    auto* machine = new Machine(options);
    machine->SetProcessorHolder(std::this_thread::get_id());
    detail::SetBootedMachine(machine);
    machine->Start();
}

void Shutdown()
{
    Machine* machine = BootedMachine();
    if (machine == nullptr) {
        return;
    }
    // Tasks still running on threads of their own are unwound while the system is whole.
    kernel::StopTaskThreads();
    machine->Stop();
    delete machine;
    detail::SetBootedMachine(nullptr);
}

}  // namespace emu
