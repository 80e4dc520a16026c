// Boot-time set-up of the kernel's outputs and fault hooks.
#pragma once

namespace emu::kernel {

void ResetDebugTerminal();
void ResetFaultReporter();
void BootMonoDisplay();
void ShutdownMonoDisplay();

}  // namespace emu::kernel
