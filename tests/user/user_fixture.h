// A booted machine with one task, a headless screen and two window classes: "Rec" records every
// message it receives in the message log; "Paper" fills its client area with the colour in its
// window words.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/win16.h"
#include "support/booted_machine.h"
#include "support/message_log.h"
#include "support/message_order.h"

using testsupport::Log;
using testsupport::Received;

// Number of WM_PAINT messages PaperProc has finished, keyed by window. The static inside an inline
// function gives one map to all files that include this header. SetUp empties it, because a later
// test may get the same handle values.
inline std::map<HWND, int>& Paints()
{
    static std::map<HWND, int> paints;
    return paints;
}

// Lets a test react inside a window procedure.
inline std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool&)>& Hook()
{
    static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool&)> hook;
    return hook;
}

// The message is logged before the hook runs, so it is in the log even when the hook destroys the
// window. The hook's result counts only if it sets handled; otherwise it is dropped and
// DefWindowProc answers.
inline LRESULT RecProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().Record(hwnd, message, wParam, lParam);
    if (Hook()) {
        bool handled = false;
        LRESULT r = Hook()(hwnd, message, wParam, lParam, handled);
        if (handled) {
            return r;
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// WM_PAINT is answered here and never reaches RecProc, so neither the log nor the hook sees it;
// count it through Paints() instead.
inline LRESULT PaperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // Low word at offset 0, high word at offset 2, as Paper() stores them: 0x00563412 is kept
        // as 0x3412 and 0x0056.
        COLORREF color = MAKELONG(GetWindowWord(hwnd, 0), GetWindowWord(hwnd, 2));
        HBRUSH brush = CreateSolidBrush(color);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        ++Paints()[hwnd];
        return 0;
    }
    return RecProc(hwnd, message, wParam, lParam);
}

class UserTest : public testsupport::BootedMachine {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    UserTest()
        : BootedMachine({.screen = testsupport::ScreenSize{kWidth, kHeight}, .module = testsupport::Module("USERTEST")})
    {
    }

    void SetUp() override
    {
        BootedMachine::SetUp();
        Paints().clear();
        Hook() = nullptr;
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecProc;
        // Room for two words, at offsets 0 and 2, which is just what a COLORREF needs.
        wc.cbWndExtra = 4;
        wc.hInstance = instance;
        // A system colour stands in for a brush as its index plus one, so that index 0 is not
        // taken for no brush.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "Rec";
        ASSERT_NE(RegisterClass(&wc), 0);
        // The same structure is registered again, so Paper keeps the four extra bytes and the
        // background, but without CS_DBLCLKS it gets no double-click messages.
        wc.style = 0;
        wc.lpfnWndProc = PaperProc;
        wc.lpszClassName = "Paper";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override
    {
        // A hook may hold references to locals of the test body, which are gone by now, so it must
        // be dropped before the base class shuts the machine down.
        Hook() = nullptr;
        BootedMachine::TearDown();
    }

    HWND Top(const char* cls, int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
    {
        return CreateWindow(cls, "Window", style, static_cast<int16_t>(x), static_cast<int16_t>(y),
                            static_cast<int16_t>(w), static_cast<int16_t>(h), 0, 0, instance, 0);
    }
    HWND Child(const char* cls, HWND parent, int x, int y, int w, int h, WORD id = 1,
               DWORD style = WS_CHILD | WS_VISIBLE)
    {
        return CreateWindow(cls, "", style, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                            static_cast<int16_t>(h), parent, id, instance, 0);
    }
    // The window is created before its colour words are set, and they start at zero, which is
    // black. Invalidating it afterwards makes sure that it is painted with the colour asked for.
    HWND Paper(int x, int y, int w, int h, COLORREF color)
    {
        HWND hwnd = Top("Paper", x, y, w, h);
        SetWindowWord(hwnd, 0, LOWORD(color));
        SetWindowWord(hwnd, 2, HIWORD(color));
        InvalidateRect(hwnd, nullptr, TRUE);
        return hwnd;
    }
    // The messages of one window among `wanted`, in the order received.
    static std::vector<UINT> MessagesOf(HWND hwnd, const std::vector<UINT>& wanted)
    {
        std::vector<UINT> out;
        for (const Received& r : Log().Of(hwnd, wanted)) {
            out.push_back(r.message);
        }
        return out;
    }
    static RECT WindowRectOf(HWND hwnd)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        return r;
    }
};
