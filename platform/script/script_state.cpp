/*
 * Creates the script layer's state with new and pairs it with the delete its owning pointer calls.
 */
#include "platform/script/script_state.h"

namespace emu {

template <>
void LayerStateDeleter<script::ScriptState>::operator()(script::ScriptState* state) const
{
    delete state;
}

namespace script {

LayerStatePtr<ScriptState> MakeState(Machine&) { return LayerStatePtr<ScriptState>(new ScriptState); }

}  // namespace script
}  // namespace emu
