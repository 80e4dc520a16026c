// The kernel's part of the machine.
#pragma once

#include "platform/machine/machine.h"

namespace emu::kernel {

struct KernelState {
    KernelState();
    ~KernelState();
    KernelState(const KernelState&) = delete;
    KernelState& operator=(const KernelState&) = delete;
};

// This layer's state on the machine booted now.
inline KernelState& Kernel() { return TheMachine().kernel(); }

}  // namespace emu::kernel
