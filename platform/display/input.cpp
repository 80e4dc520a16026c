/*
 * Keeps the current input source and the clock in Host(), and lets Now() read either real or
 * virtual milliseconds.
 */
#include "platform/display/input.h"

#include "platform/display/host_display.h"

namespace emu::display {

using detail::Host;

namespace {
DWORD RealMilliseconds()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - Host().started).count());
}
}  // namespace

void SetInputSource(InputSource* source) { Host().input = source; }
InputSource* CurrentInputSource() { return Host().input; }

DWORD Now() { return Host().virtualClock ? Host().virtualNow : RealMilliseconds(); }

void AdvanceVirtualClock(DWORD ms) { Host().virtualNow += ms; }

void UseVirtualClock(bool virtualClock)
{
    detail::HostDisplay& host = Host();
    // Virtual time carries on from the real time, so Now() does not jump back; switching on twice
    // keeps the virtual time reached.
    if (virtualClock && !host.virtualClock) host.virtualNow = RealMilliseconds();
    host.virtualClock = virtualClock;
}

}  // namespace emu::display
