// The script runner's part of the machine.
#pragma once

#include "platform/machine/machine.h"

namespace emu::script {

struct ScriptState {
};

// This layer's state on the machine booted now.
inline ScriptState& Script() { return TheMachine().script(); }

}  // namespace emu::script
