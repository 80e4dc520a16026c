// The memory layer's part of the machine.
#pragma once

#include "platform/machine/machine.h"
#include "platform/memory/descriptors.h"

namespace emu::memory {

struct MemoryState {
    MemoryState();

    DescriptorTable descriptors;
    // The task a fault is recorded against: the kernel says which runs (null: the system).
    WORD (*faultingTask)() = nullptr;
};

// This layer's state on the machine booted now.
inline MemoryState& Memory() { return TheMachine().memory(); }

}  // namespace emu::memory
