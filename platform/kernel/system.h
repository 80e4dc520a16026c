// The machine's life cycle as the kernel's parts see it.
#pragma once

#include <cstdint>

#include "platform/win16/types.h"

namespace emu::kernel {

bool Booted();

namespace detail {
// Constant-initialised, so that reading it needs no guard: every read of the data segment
// register checks it.
extern uint64_t g_bootGeneration;
}  // namespace detail
// Changes at every Boot, so state kept per host thread can tell that it belongs to a machine
// that is gone.
inline uint64_t BootGeneration() { return detail::g_bootGeneration; }
DWORD GlobalHeapLimit();
// The other layers' boot and shutdown hooks, run by Boot and Shutdown.
void RunBootHooks();
void RunShutdownHooks();
// The machine is gone: state kept per host thread can tell.
void MachineGone();
// How many steps of a watched local heap's history a heap walker keeps.
DWORD HeapHistoryLength();

}  // namespace emu::kernel
