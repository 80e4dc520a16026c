// The one machine of the process, and the order in which its layers' states are made and go.
#include "platform/machine/machine.h"

#include <cstdio>
#include <cstdlib>

namespace emu {

namespace detail {

Machine* g_bootedMachine = nullptr;

void CheckMachineAccess()
{
    if (g_bootedMachine == nullptr) {
        std::fputs("tarvel: the platform was used with no machine booted\n", stderr);
        std::abort();
    }
}

void SetBootedMachine(Machine* machine) { g_bootedMachine = machine; }

}  // namespace detail

Machine::~Machine() { Stop(); }

void Machine::Start()
{
    memory_ = memory::MakeState(*this);
    kernel_ = kernel::MakeState(*this);
    gdi_ = gdi::MakeState(*this);
    display_ = display::MakeState(*this);
    user_ = user::MakeState(*this);
    heapWalker_ = heapwalk::MakeState(*this);
    script_ = script::MakeState(*this);
}

void Machine::Stop()
{
    script_.reset();
    heapWalker_.reset();
    user_.reset();
    display_.reset();
    gdi_.reset();
    kernel_.reset();
    memory_.reset();
}

}  // namespace emu
