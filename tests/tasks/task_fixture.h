// The set-up of the tests whose small programs run as tasks on threads of their own: a fresh
// machine with a headless screen, and a bound on every wait for the processor.
#pragma once

#include <gtest/gtest.h>

#include "platform/win16.h"
#include "support/booted_machine.h"
#include "support/message_log.h"

class HeadlessTasks : public testsupport::BootedMachine {
protected:
    HeadlessTasks()
        : BootedMachine({.screen = testsupport::ScreenSize{640, 480}, .module = std::nullopt, .stallLimitMs = 30000})
    {
    }
};

// The WinMain of a small program of the tests: the first instance registers the class, each makes
// one shown window (handed back in `made`, 0 when it could not) and runs its message loop
// (dispatching through the message log) until the quit message, whose code it returns.
inline int OneWindowMain(HINSTANCE previous, const char* className, WNDPROC proc, DWORD style, int x, int width,
                         int height, HWND& made)
{
    const HINSTANCE self = emu::CurrentInstance();
    made = 0;
    if (previous == 0) {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = self;
        wc.lpszClassName = className;
        if (!RegisterClass(&wc)) {
            return 0;
        }
    }
    made = CreateWindow(className, className, style, static_cast<int16_t>(x), 0, static_cast<int16_t>(width),
                        static_cast<int16_t>(height), 0, 0, self, 0);
    if (made == 0) {
        return 0;
    }
    ShowWindow(made, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        testsupport::Log().Dispatch(msg);
    }
    return static_cast<int16_t>(msg.wParam);
}
