// A booted machine with one task, dialogs run through DialogBox with a test dialog procedure,
// and a script of steps that run whenever the system waits for input (so a step can look at a
// dialog while it is up and inject the next keys or clicks).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/dialogs/dialog.h"
#include "platform/user/resources/resource_set.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

using DialogHook = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;

inline DialogHook& CurrentDialogHook()
{
    static DialogHook hook;
    return hook;
}

// The dialog procedure every test dialog runs; it hands each message to the test's hook.
inline BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogHook& hook = CurrentDialogHook();
    return hook ? hook(dialog, message, wParam, lParam) : FALSE;
}

inline emu::res::DialogControl Control(const char* cls, const char* text, int16_t id, DWORD style, int16_t x, int16_t y,
                                       int16_t cx, int16_t cy)
{
    return emu::user::TemplateControl(cls, text, id, style, x, y, cx, cy);
}

class DialogTest : public testsupport::BootedMachine {
protected:
    DialogTest() : BootedMachine({.screen = testsupport::ScreenSize{}}) {}  // 640 x 480 and the virtual clock

    void TearDown() override
    {
        emu::SetIdleHandler(nullptr);
        CurrentDialogHook() = nullptr;
        emu::DetachResources(instance);
        BootedMachine::TearDown();
    }

    // A dialog of our own under `name`; the set lives as long as the test.
    void AddTemplate(const std::string& name, std::vector<emu::res::DialogControl> controls,
                     DWORD style = WS_POPUP | WS_CAPTION, const std::string& caption = "Test")
    {
        emu::res::DialogTemplate t;
        t.name.text = name;
        t.style = style;
        t.x = 10;
        t.y = 10;
        t.cx = 160;
        t.cy = 100;
        t.caption = caption;
        t.controls = std::move(controls);
        resources.dialogs.push_back(std::move(t));
        emu::AttachResources(instance, resources);
    }

    // Each step runs when the system next waits for input; after the last one the input ends
    // (and a dialog still open ends as cancelled).
    void Script(std::vector<std::function<void()>> steps)
    {
        script = std::move(steps);
        nextStep = 0;
        emu::SetIdleHandler([this]() {
            if (nextStep >= script.size()) {
                return false;
            }
            script[nextStep++]();
            return true;
        });
    }

    int16_t RunDialog(LPCSTR name, DialogHook hook, HWND owner = 0)
    {
        CurrentDialogHook() = std::move(hook);
        FARPROC proc = MakeProcInstance(TestDialogProc, instance);
        int16_t result = DialogBox(instance, name, owner, proc);
        FreeProcInstance(proc);
        return result;
    }

    static POINT CentreOf(HWND hwnd)
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return POINT{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
    }

    static std::string TextOf(HWND hwnd)
    {
        char buffer[512] = {};
        GetWindowText(hwnd, buffer, sizeof buffer);
        return buffer;
    }

    emu::res::ResourceSet resources;
    std::vector<std::function<void()>> script;
    size_t nextStep = 0;
};
