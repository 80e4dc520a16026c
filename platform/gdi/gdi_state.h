// GDI's part of the machine.
#pragma once

#include "platform/machine/machine.h"

namespace emu::gdi {

struct GdiState {
};

// This layer's state on the machine booted now.
inline GdiState& Gdi() { return TheMachine().gdi(); }

}  // namespace emu::gdi
