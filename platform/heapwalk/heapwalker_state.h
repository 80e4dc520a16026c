// The heap walker's part of the machine.
#pragma once

#include "platform/heapwalk/walker.h"
#include "platform/machine/machine.h"

namespace emu::heapwalk {

// The walker's windows and what they show: windows die with the machine, and so does what the
// walker knew about them.
struct HeapWalkerState {
    detail::WalkerState walker;
};

// This layer's state on the machine booted now.
inline HeapWalkerState& HeapWalker() { return TheMachine().heapWalker(); }

}  // namespace emu::heapwalk
