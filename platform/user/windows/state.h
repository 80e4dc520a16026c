// USER's state for the machine booted now: the window table, the queues, input and the rest of
// what the window system keeps.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/display/input.h"
#include "platform/user/messages/queue.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/window.h"
#include "platform/win16.h"

namespace emu::user {

// The windows by handle: owned in handle order, and found without a search through 256 pages of
// 256 handles each, a page made when a handle in it is first used.
class WindowTable {
public:
    Window* find(HWND hwnd) const
    {
        const std::unique_ptr<Page>& page = pages_[hwnd >> 8];
        return page != nullptr ? (*page)[hwnd & 0xFF] : nullptr;
    }
    void add(std::unique_ptr<Window> w);
    void erase(HWND hwnd);
    auto begin() { return owned_.begin(); }
    auto end() { return owned_.end(); }

private:
    using Page = std::array<Window*, 256>;
    std::map<HWND, std::unique_ptr<Window>> owned_;
    std::array<std::unique_ptr<Page>, 256> pages_;
};

struct State {
    WindowTable windows;
    std::vector<std::unique_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    WORD nextHandle = 0x1C24;
    DWORD lastSerial = 0;  // the creation serial of the newest window
    HWND desktop = 0;
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;
    HCURSOR cursor = 0;
    std::map<HINSTANCE, TaskQueue> queues;
    std::deque<display::InputEvent> injected;
    bool inputEnded = false;
    int16_t inputEndCode = kInputEndedExitCode;
    // The person closed the desktop window: the top-level windows are being asked to close.
    bool sessionEnding = false;
    std::vector<HWND> askedToClose;
    std::function<bool()> idle;
    BYTE keys[256] = {};
    POINT cursorPos{0, 0};
    MSG lastMessage{};
    int sendDepth = 0;
    bool altAlone = false;  // Alt (or F10) went down and nothing else since: its release opens the menu
    WORD altKey = 0;
    int cascade = 0;
    MenuBarHooks menuHooks;
    std::map<int, HBRUSH> sysBrushes;
    // Double-click tracking: the last button press.
    struct Click {
        HWND hwnd = 0;
        UINT message = 0;
        int hit = 0;
        int x = 0, y = 0;
        DWORD time = 0;
        bool valid = false;
    } lastClick;
    WORD scratch = 0;  // USER's scratch segment
    WORD scratchTop = 16;
};
// The window system's state on the machine booted now (user_state.h keeps it); the first call on
// a machine starts the window system.
State& S();
// True when the window system has started on the machine booted now (S() would not start it).
bool WindowSystemStarted();

}  // namespace emu::user
