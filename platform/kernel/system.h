// The machine's life cycle as the kernel's parts see it.
#pragma once

#include <cstdint>

#include "platform/win16/types.h"

namespace emu::kernel {

bool Booted();
// Changes at every Boot, so state kept per host thread can tell that it belongs to a machine
// that is gone.
uint64_t BootGeneration();
DWORD GlobalHeapLimit();
// How many steps of a watched local heap's history a heap walker keeps.
DWORD HeapHistoryLength();

}  // namespace emu::kernel
