// The script runner's part of the machine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace emu::script {

struct ScriptState {
    // The sections that tools above the runner added to the dump (dump.h), in the order added.
    std::vector<std::function<std::string()>> dumpSections;
};

// This layer's state on the machine booted now.
inline ScriptState& Script() { return TheMachine().script(); }

}  // namespace emu::script
