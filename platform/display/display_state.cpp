/*
 * Creates and deletes the display's empty share of a machine, here where the type is complete.
 */
#include "platform/display/display_state.h"

namespace emu {

template <>
void LayerStateDeleter<display::DisplayState>::operator()(display::DisplayState* state) const
{
    delete state;
}

namespace display {

LayerStatePtr<DisplayState> MakeState(Machine&) { return LayerStatePtr<DisplayState>(new DisplayState); }

}  // namespace display
}  // namespace emu
