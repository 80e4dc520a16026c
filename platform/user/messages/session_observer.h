// What a person's input comes to, told as USER decides it: the raw events as they are taken, the
// menu choice a menu loop ends with, the button whose command goes to its dialog, the character
// an edit takes. A recorder of sessions (platform/script) listens here; USER tells, it never asks.
// One observer at a time; every notice is made on the thread that holds the processor.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/display/input.h"
#include "platform/win16.h"

namespace emu::user {

// The entry a menu loop ended on: the menus from the top (the bar, or a system menu opened by
// itself) down to the chosen entry, each with the index of the entry taken in it.
struct MenuChoice {
    HWND owner = 0;
    std::vector<std::pair<HMENU, size_t>> path;  // empty when the loop ended with no choice
};

class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    // Every raw event as USER takes it from the input source or the injected queue.
    virtual void RawInput(const display::InputEvent& event) = 0;
    // USER is about to wait for input, or to ask the idle handler for some: the system has settled.
    virtual void Settled() = 0;
    // A menu loop runs, its first popup (if any) open; and it ends.
    virtual void MenuLoopStarted() = 0;
    virtual void MenuLoopEnded(const MenuChoice& choice) = 0;
    // A button's command goes to its dialog: clicked, Space, a mnemonic, Enter or Esc.
    virtual void ButtonPressed(HWND button) = 0;
    // A printable character typed into an edit control.
    virtual void TextTyped(HWND edit, BYTE character) = 0;
};

void SetSessionObserver(SessionObserver* observer);
// The observer, or null.
SessionObserver* Observer();

}  // namespace emu::user
