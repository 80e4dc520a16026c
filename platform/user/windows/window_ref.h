// A window held by its handle across calls that may destroy it.
//
// Any call that runs a window procedure (SendMessage, CallProc, a modal loop; with several tasks
// any send, which lets the other tasks run) may destroy windows and free their records, and
// creating a window may move no record but can make a new one with an old handle value. So a
// `Window*` must not be kept across such a call. A WindowRef keeps no pointer: each use looks the
// window up again by its handle, and takes it only when it is still the window the reference was
// made for (a record's creation serial tells a new window that came by the same handle value
// from the old one).
//
//     WindowRef w(FindNonDesktop(hwnd));
//     if (!w) return;
//     SendMessage(hwnd, WM_SIZE, ...);
//     if (!w) return;          // destroyed by its procedure
//     w->style |= ...;         // the live record
//
// `->` and `*` are for a reference just checked; reaching a gone window through them is a fault
// in USER and stops the program at once, never a read of freed memory.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/user/windows/window.h"

namespace emu::user {

class WindowRef {
public:
    WindowRef() = default;
    // The window the record is for; a null record makes a reference that is gone from the start.
    explicit WindowRef(const Window* w) : hwnd_(w != nullptr ? w->hwnd : 0), serial_(w != nullptr ? w->serial : 0) {}
    // The window that has this handle now; when none has, the reference keeps the handle and is
    // gone from the start (serials start at 1, so no window made later passes for it).
    explicit WindowRef(HWND hwnd) : WindowRef(Find(hwnd)) { hwnd_ = hwnd; }

    HWND hwnd() const { return hwnd_; }
    // The live record, or null once the window is gone.
    Window* get() const
    {
        Window* w = Find(hwnd_);
        return w != nullptr && w->serial == serial_ ? w : nullptr;
    }
    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }

    Window* operator->() const { return &**this; }
    Window& operator*() const
    {
        Window* w = get();
        if (w == nullptr) {
            std::fprintf(stderr, "USER: window %04X used after it was destroyed\n", static_cast<unsigned>(hwnd_));
            std::abort();
        }
        return *w;
    }

private:
    HWND hwnd_ = 0;
    DWORD serial_ = 0;
};

}  // namespace emu::user
