// The fault log's wiring: the kernel tells it which task is running.
#pragma once

#include "platform/win16/types.h"

namespace emu::memory {
void SetFaultTaskSource(WORD (*currentTask)());
void ClearFaultLog();
}  // namespace emu::memory
