// Message boxes, and the application-error box that USER shows for an emulated fault.
#pragma once

#include <string>

#include "platform/win16.h"

namespace emu::user {

// Makes the application-error box the kernel's fault reporter. While USER is not running (no
// screen), a fault is reported on standard error instead.
void InstallApplicationErrorBox();

// The text of the application-error box for a fault in `module`.
std::string ApplicationErrorText(const std::string& module, WORD selector, DWORD offset);

}  // namespace emu::user
