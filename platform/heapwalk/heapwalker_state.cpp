#include "platform/heapwalk/heapwalker_state.h"

#include "platform/heapwalk/walker.h"

namespace emu {

template <>
void LayerStateDeleter<heapwalk::HeapWalkerState>::operator()(heapwalk::HeapWalkerState* state) const
{
    delete state;
}

namespace heapwalk {

LayerStatePtr<HeapWalkerState> MakeState(Machine&)
{
    LayerStatePtr<HeapWalkerState> state(new HeapWalkerState);
    // The script runner's state, made before this one, takes the walker's section of the dump.
    detail::AddDumpSection();
    // USER's state, made before this one, keeps the watch.
    detail::WatchQueues();
    return state;
}

}  // namespace heapwalk
}  // namespace emu
