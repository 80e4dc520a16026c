// The memory layer's part of the machine.
#pragma once

#include "platform/machine/machine.h"

namespace emu::memory {

struct MemoryState {
};

// This layer's state on the machine booted now.
inline MemoryState& Memory() { return TheMachine().memory(); }

}  // namespace emu::memory
