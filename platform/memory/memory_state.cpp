#include "platform/memory/memory_state.h"

namespace emu {

template <>
void LayerStateDeleter<memory::MemoryState>::operator()(memory::MemoryState* state) const
{
    delete state;
}

namespace memory {

LayerStatePtr<MemoryState> MakeState(Machine&) { return LayerStatePtr<MemoryState>(new MemoryState); }

}  // namespace memory
}  // namespace emu
