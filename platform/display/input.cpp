#include "platform/display/input.h"

#include <chrono>

namespace emu::display {

namespace {
InputSource* g_source = nullptr;
bool g_virtualClock = false;
DWORD g_virtualNow = 0;

DWORD RealMilliseconds() {
    using namespace std::chrono;
    static const auto boot = steady_clock::now();
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - boot).count());
}
}  // namespace

void SetInputSource(InputSource* source) { g_source = source; }
InputSource* CurrentInputSource() { return g_source; }

DWORD Now() { return g_virtualClock ? g_virtualNow : RealMilliseconds(); }

void AdvanceVirtualClock(DWORD ms) { g_virtualNow += ms; }

void UseVirtualClock(bool virtualClock) {
    if (virtualClock && !g_virtualClock) g_virtualNow = RealMilliseconds();
    g_virtualClock = virtualClock;
}

}  // namespace emu::display
