// The heap walker's part of the machine.
#pragma once

#include "platform/machine/machine.h"

namespace emu::heapwalk {

struct HeapWalkerState {
};

// This layer's state on the machine booted now.
inline HeapWalkerState& HeapWalker() { return TheMachine().heapWalker(); }

}  // namespace emu::heapwalk
