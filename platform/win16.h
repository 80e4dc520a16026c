// The face of the emulated Windows 3.x system toward programs: the Win16 types, constants and
// services by their platform names, and (in host.h) what a host needs to boot and drive it.
// Programs and tests include this header and nothing else of the platform.
#pragma once

#include "platform/win16/gdi.h"
#include "platform/win16/host.h"
#include "platform/win16/kernel.h"
#include "platform/win16/types.h"
#include "platform/win16/user.h"
