// The one machine of the process. The order in which its layers' states are made and go is in
// boot.cpp, above the layers (this file is below them all).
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
    if (!g_bootedMachine->HeldByCallingThread()) {
        std::fputs("tarvel: the platform was used on a thread that does not hold the processor\n", stderr);
        std::abort();
    }
}

void SetBootedMachine(Machine* machine) { g_bootedMachine = machine; }

}  // namespace detail

bool IsBooted() { return BootedMachine() != nullptr; }

}  // namespace emu
