// The machine's life cycle as the kernel's parts see it.
#pragma once

#include "platform/machine/machine.h"
#include "platform/win16/types.h"

namespace emu::kernel {

// Inline, as every global heap service asks them first.
inline bool Booted() { return BootedMachine() != nullptr; }
inline DWORD GlobalHeapLimit() { return TheMachine().options().globalHeapLimit; }
// How many steps of a watched local heap's history a heap walker keeps.
DWORD HeapHistoryLength();

}  // namespace emu::kernel
