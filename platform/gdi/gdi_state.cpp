/*
 * Creates and deletes GDI's state where its full type is known.
 */
#include "platform/gdi/gdi_state.h"

namespace emu {

template <>
void LayerStateDeleter<gdi::GdiState>::operator()(gdi::GdiState* state) const
{
    delete state;
}

namespace gdi {

LayerStatePtr<GdiState> MakeState(Machine&) { return LayerStatePtr<GdiState>(new GdiState); }

}  // namespace gdi
}  // namespace emu
