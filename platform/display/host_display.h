// What the display keeps: the host's side of every machine, held outside them.
//
// The screen that the host's window (or a test) shows, the arrow over it where the host's pointer
// is, where input comes from and the clock that stamps it are set up by the start-up or a test
// around a machine, before or after its boot, and stay as they are across boots; the display's
// own tests use them with no machine at all. So they are the process's, not a machine's: the
// display has no part of the machine to keep (display_state.h).
#pragma once

#include <chrono>
#include <memory>

#include "platform/display/cursor.h"
#include "platform/display/framebuffer.h"
#include "platform/display/input.h"

namespace emu::display::detail {

struct HostDisplay {
    std::unique_ptr<Framebuffer> screen;  // from InitScreen until ShutdownScreen
    CursorPoint pointer;
    bool pointerVisible = true;
    InputSource* input = nullptr;
    // Real milliseconds count from the first use of the display; virtual ones only when told.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool virtualClock = false;
    DWORD virtualNow = 0;
};

// The one of the process.
HostDisplay& Host();

}  // namespace emu::display::detail
