// The machine's life cycle as the kernel's parts see it.
#pragma once

#include "platform/win16/types.h"

namespace emu::kernel {

bool Booted();
DWORD GlobalHeapLimit();
// How many steps of a watched local heap's history a heap walker keeps.
DWORD HeapHistoryLength();

}  // namespace emu::kernel
