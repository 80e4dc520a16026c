/*
 * Hands out queued events under a virtual clock that jumps forward to an event's time instead of
 * waiting for it.
 */
#include "platform/display/headless.h"

#include "platform/display/cursor.h"
#include "platform/display/framebuffer.h"

namespace emu::display {

bool QueuedInput::next(InputEvent& event, bool /*wait*/)
{
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    // An event stamped earlier than the clock keeps its stamp, and the clock is not turned back.
    if (event.time == 0) {
        event.time = Now();
    } else if (event.time > Now()) {
        AdvanceVirtualClock(event.time - Now());
    }
    if (event.kind == InputKind::MouseMove || event.kind == InputKind::ButtonDown ||
        event.kind == InputKind::ButtonUp) {
        SetCursorPosition(event.x, event.y);
    }
    return true;
}

void StartHeadless(QueuedInput& input, int width, int height)
{
    InitScreen(width, height);
    UseVirtualClock(true);
    SetInputSource(&input);
}

}  // namespace emu::display
