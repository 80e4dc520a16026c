// USER's part of the machine.
#pragma once

#include "platform/machine/machine.h"

namespace emu::user {

struct UserState {
};

// This layer's state on the machine booted now.
inline UserState& User() { return TheMachine().user(); }

}  // namespace emu::user
