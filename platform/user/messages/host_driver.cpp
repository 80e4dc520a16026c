// The host's hold on the window system: the idle handler, the settle step and injected input.
#include "platform/display/framebuffer.h"
#include "platform/user/messages/queue.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/state.h"

namespace emu {

using namespace emu::user;

// The handler is the booted machine's; with none booted there is nothing to hold it.
void SetIdleHandler(std::function<bool()> handler)
{
    if (IsBooted()) {
        S().idle = std::move(handler);
    }
}

bool SessionInputEnded() { return S().inputEnded; }

// Returns true only when the queue ran dry. False means a quit is pending or the limit was used
// up, which includes a limit of zero.
bool PumpMessages(int limit)
{
    for (int n = 0; n < limit; ++n) {
        if (QueueOf(RunningTask()).quit) {
            return false;
        }
        MSG msg;
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            return true;
        }
        if (msg.message == WM_QUIT) {
            // Leave it for the program's own loop.
            QueueOf(RunningTask()).quit = true;
            // PeekMessage with PM_REMOVE cleared the quit flag, so flag and code are both put
            // back. Narrowing to 16 bits restores negative exit codes, such as -1.
            QueueOf(RunningTask()).quitCode = static_cast<int16_t>(msg.wParam);
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return false;
}

namespace {

// The clock moves before the event is stamped, so the delay is the gap in time before this event.
// Double-click detection works from these stamps.
void Inject(display::InputEvent e, DWORD delayMs)
{
    if (delayMs != 0) {
        display::AdvanceVirtualClock(delayMs);
    }
    e.time = display::Now();
    State& s = S();
    // New input reopens a session whose input had ended; otherwise GetMessage would go on
    // reporting WM_QUIT once the queue is empty.
    s.inputEnded = false;
    s.injected.push_back(e);
}

// A move carries no button, whatever `right` says.
display::InputEvent Mouse(display::InputKind kind, int x, int y, bool right)
{
    display::InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = kind == display::InputKind::MouseMove ? display::MouseButton::None
               : right                               ? display::MouseButton::Right
                                                     : display::MouseButton::Left;
    return e;
}

}  // namespace

// TakeRawInput consumes this event itself and asks for the session to end; it never becomes a
// window message.
void InjectHostClose()
{
    display::InputEvent e;
    e.kind = display::InputKind::Quit;
    Inject(e, 0);
}

void InjectMouseMove(int x, int y, DWORD delayMs)
{
    Inject(Mouse(display::InputKind::MouseMove, x, y, false), delayMs);
}

void InjectMouseButton(int x, int y, bool down, bool right, DWORD delayMs)
{
    Inject(Mouse(down ? display::InputKind::ButtonDown : display::InputKind::ButtonUp, x, y, right), delayMs);
}

// The delay comes before the press; the release follows with no delay of its own.
void InjectClick(int x, int y, bool right, DWORD delayMs)
{
    InjectMouseButton(x, y, true, right, delayMs);
    InjectMouseButton(x, y, false, right, 0);
}

// The modifier flags overwrite the stored state of Shift, Ctrl and Alt, so a held modifier must be
// passed again with each key event.
void InjectKey(WORD vk, bool down, bool shift, bool ctrl, bool alt)
{
    display::InputEvent e;
    e.kind = down ? display::InputKind::KeyDown : display::InputKind::KeyUp;
    e.vk = vk;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    Inject(e, 0);
}

void InjectKeyStroke(WORD vk, bool shift, bool ctrl, bool alt)
{
    InjectKey(vk, true, shift, ctrl, alt);
    InjectKey(vk, false, shift, ctrl, alt);
}

// Goes straight to a character message without a key press, so the key state does not change. A
// zero character is dropped by CharEvent.
void InjectChar(BYTE character)
{
    display::InputEvent e;
    e.kind = display::InputKind::Char;
    e.character = character;
    Inject(e, 0);
}

}  // namespace emu

namespace emu {

void StartHeadlessScreen(int width, int height)
{
    display::InitScreen(width, height);
    display::UseVirtualClock(true);
    // With no source, input comes only from the Inject functions; once those events are used up, a
    // waiting read turns to the idle handler.
    display::SetInputSource(nullptr);
    user::ResizeDesktop();
}

COLORREF ScreenPixel(int x, int y)
{
    // The error value cannot be mistaken for a pixel, since RGB leaves the top byte zero.
    if (!display::HasScreen()) {
        return 0xFFFFFFFF;
    }
    display::Framebuffer& screen = display::Screen();
    if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height()) {
        return 0xFFFFFFFF;
    }
    // The framebuffer keeps red in bits 16 to 23, while a COLORREF keeps it in the low byte:
    // 0x112233 becomes 0x332211.
    uint32_t p = screen.pixel(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace emu
