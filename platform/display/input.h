// Raw input as a display delivers it: mouse moves and buttons in screen pixels, keys as the
// platform's virtual-key codes. USER turns these into messages; the display knows no windows.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win16/types.h"

namespace emu::display {

enum class InputKind : uint8_t { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Char, Quit };
enum class MouseButton : uint8_t { None, Left, Right };

struct InputEvent {
    InputKind kind = InputKind::MouseMove;
    int x = 0;  // screen pixels (mouse events)
    int y = 0;
    MouseButton button = MouseButton::None;
    WORD vk = 0;         // virtual-key code (key events)
    BYTE character = 0;  // Char events: a character in the platform's code page (typed text)
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    DWORD time = 0;  // milliseconds on the system clock
};

// Where input comes from: the SDL2 window, a script, or a test. USER asks for the next event
// when its queues are empty; a source may block (the desktop window sleeps until something
// happens) or say that nothing more will come.
class InputSource {
public:
    virtual ~InputSource() = default;
    // The next event; false when there is none now (and, for a source that cannot wait, never).
    virtual bool next(InputEvent& event, bool wait) = 0;
};

void SetInputSource(InputSource* source);
InputSource* CurrentInputSource();

// Milliseconds since boot: real time on the desktop, a virtual clock when headless.
DWORD Now();
void AdvanceVirtualClock(DWORD ms);
void UseVirtualClock(bool virtualClock);

}  // namespace emu::display
