// Random input for Tarvel, as a person might give it: an entry of the open popup, a control of
// the open dialog, an entry of the menu bar, or keys, clicks, double clicks and drags anywhere,
// from a seeded source. Shared by the random session tests.
#pragma once

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/tarvel.h"
#include "platform/script/script.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menu.h"
#include "platform/user/menus/menubar.h"
#include "platform/user/windows/window.h"

namespace random_input {

// The sanitizers make everything several times slower: their runs make fewer moves.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Keys that reach every part of the program; no Alt+F4, so that sessions last, and no F (the
// FarLocal Test's mnemonic).
inline const char* const kKeys[] = {"enter", "esc",   "tab", "shift+tab", "space",   "alt",       "alt+h", "alt+a",
                                    "alt+w", "alt+-", "f5",  "f6",        "ctrl+f4", "ctrl+f6",   "up",    "down",
                                    "left",  "right", "n",   "a",         "c",       "d",         "l",     "r",
                                    "s",     "u",     "t",   "i",         "x",       "backspace", "home"};
// Services made to fail now and then. Not GlobalFree: a heap whose free failed stays by design
// ("Cannot Free Heap"), which the failure-path script shows.
inline const char* const kFailing[] = {"GlobalAlloc", "GlobalReAlloc", "GlobalLock",  "LocalInit",
                                       "LocalAlloc",  "LocalReAlloc",  "CreateWindow"};
inline constexpr WORD kExit = 259;
inline constexpr WORD kFarLocalTest = 260;
// Numbers as the dialogs take them: sizes, handles, nonsense.
inline const char* const kNumbers[] = {"4",    "1",     "0",     "63", "64", "66", "70",
                                       "1024", "65535", "99999", "x",  "16", "42", "46"};

inline void ClickAt(int x, int y, bool right = false)
{
    emu::InjectMouseMove(x, y, 30);
    emu::InjectClick(x, y, right, 30);
}

inline void ClickInside(std::mt19937& random, const RECT& r)
{
    int w = std::max(1, r.right - r.left);
    int h = std::max(1, r.bottom - r.top);
    ClickAt(r.left + static_cast<int>(random() % static_cast<unsigned>(w)),
            r.top + static_cast<int>(random() % static_cast<unsigned>(h)));
}

inline bool IsDialog(HWND hwnd)
{
    emu::user::Window* w = emu::user::Find(hwnd);
    return w != nullptr && w->cls != nullptr && w->cls->name == emu::user::kDialogClassName;
}

inline void Anywhere(std::mt19937& random)
{
    auto x = [&] { return static_cast<int>(random() % 100 < 85 ? random() % 480 : random() % kScreenWidth); };
    auto y = [&] { return static_cast<int>(random() % 100 < 85 ? random() % 360 : random() % kScreenHeight); };
    unsigned kind = random() % 100;
    if (kind < 45) {
        emu::script::KeySpec key;
        std::string reason;
        emu::script::ParseKeySpec(kKeys[random() % std::size(kKeys)], key, reason);
        emu::InjectKeyStroke(key.vk, key.shift, key.ctrl, key.alt);
    } else if (kind < 80) {
        ClickAt(x(), y(), random() % 10 == 0);
    } else if (kind < 88) {
        int px = x(), py = y();
        ClickAt(px, py);
        emu::InjectClick(px, py, false, 30);
    } else {
        int x1 = x(), y1 = y(), x2 = x(), y2 = y();
        emu::InjectMouseMove(x1, y1, 30);
        emu::InjectMouseButton(x1, y1, true, false, 30);
        for (int i = 1; i <= 4; ++i) {
            emu::InjectMouseMove(x1 + (x2 - x1) * i / 4, y1 + (y2 - y1) * i / 4, 10);
        }
        emu::InjectMouseButton(x2, y2, false, false, 30);
    }
}

// One person's move, aimed at what the screen shows: an entry of the open popup, a control of
// the open dialog, an entry of the menu bar, or anything anywhere.
inline void RandomInput(std::mt19937& random)
{
    unsigned roll = random() % 100;
    const auto& tracking = emu::user::menubar::Tracking();
    if (tracking.active && !tracking.popups.empty() && roll < 80) {
        const auto& popup = tracking.popups.back();
        const emu::user::MenuObject* menu = emu::user::FindMenu(popup.menu);
        if (!popup.items.empty() && menu != nullptr && roll < 70) {
            const auto& item = popup.items[random() % popup.items.size()];
            WORD id = item.index < menu->entries.size() ? menu->entries[item.index].id : 0;
            // The FarLocal Test is left to its own scripts (a run takes seconds); Exit is
            // taken only now and then, so that sessions last.
            if (id == kFarLocalTest || (id == kExit && random() % 10 != 0)) {
                emu::InjectKeyStroke(VK_ESCAPE);
                return;
            }
            ClickAt((item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2);
        } else {
            emu::InjectKeyStroke(VK_ESCAPE);
        }
        return;
    }
    HWND active = GetActiveWindow();
    if (active != 0 && IsDialog(active) && roll < 85) {
        std::vector<HWND> controls;
        for (HWND h = GetWindow(active, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
            controls.push_back(h);
        }
        if (roll < 45 && !controls.empty()) {
            RECT r;
            GetWindowRect(controls[random() % controls.size()], &r);
            ClickInside(random, r);
        } else if (roll < 65) {
            for (const char* c = kNumbers[random() % std::size(kNumbers)]; *c != 0; ++c) {
                emu::InjectChar(static_cast<BYTE>(*c));
            }
        } else if (roll < 78) {
            emu::InjectKeyStroke(VK_RETURN);
        } else {
            emu::InjectKeyStroke(random() % 2 ? VK_ESCAPE : VK_TAB);
        }
        return;
    }
    if (roll < 35 && hwndFrame != 0 && IsWindow(hwndFrame)) {
        int entries = GetMenuItemCount(GetMenu(hwndFrame));
        if (entries > 0) {
            auto box = emu::user::menubar::BarItemOnScreen(hwndFrame, random() % static_cast<unsigned>(entries));
            if (box) {
                ClickAt((box->left + box->right) / 2, (box->top + box->bottom) / 2);
                return;
            }
        }
    }
    Anywhere(random);
}

}  // namespace random_input
