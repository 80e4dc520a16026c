// The display's part of the machine.
#pragma once

#include "platform/machine/machine.h"

namespace emu::display {

// Empty: what the display keeps is the host's and outlives machines (host_display.h).
struct DisplayState {};

// This layer's state on the machine booted now.
inline DisplayState& Display() { return TheMachine().display(); }

}  // namespace emu::display
