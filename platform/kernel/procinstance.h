// Procedure instances as the task manager sees them.
#pragma once

#include "platform/win16/types.h"

namespace emu::kernel {

// Frees every procedure instance made for the instance (when its task ends).
void FreeProcInstancesOf(HINSTANCE instance);
void ResetProcInstances();

}  // namespace emu::kernel
