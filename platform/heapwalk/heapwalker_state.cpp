#include "platform/heapwalk/heapwalker_state.h"

namespace emu {

template <>
void LayerStateDeleter<heapwalk::HeapWalkerState>::operator()(heapwalk::HeapWalkerState* state) const
{
    delete state;
}

namespace heapwalk {

LayerStatePtr<HeapWalkerState> MakeState(Machine&) { return LayerStatePtr<HeapWalkerState>(new HeapWalkerState); }

}  // namespace heapwalk
}  // namespace emu
