#include "platform/memory/memory_state.h"

#include "platform/memory/fault.h"

namespace emu {

template <>
void LayerStateDeleter<memory::MemoryState>::operator()(memory::MemoryState* state) const
{
    delete state;
}

namespace memory {

// The fault log outlives a machine (a test reads it after Shutdown); a new one starts it afresh.
MemoryState::MemoryState() { ClearFaultLog(); }

LayerStatePtr<MemoryState> MakeState(Machine&) { return LayerStatePtr<MemoryState>(new MemoryState); }

}  // namespace memory
}  // namespace emu
