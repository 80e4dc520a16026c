// USER's part of the machine: everything the window system and its parts keep, made with the
// machine and gone with it, so a new machine is USER's one way back to a clean state.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/win16.h"

namespace emu::user {

struct State;
class SessionObserver;
// The parts below are defined by the files that keep them.
struct Sends;                  // messages/taskswitch.cpp
namespace menubar {
struct MenuLoopState;          // menus/menubar_track.cpp
}

// A part of USER's state whose type only the file that keeps it knows: made on its first use on
// a machine, destroyed with the machine.
template <class Part>
class StatePart {
public:
    Part& get()
    {
        if (part_ == nullptr) {
            part_ = Owned(new Part, [](Part* part) { delete part; });
        }
        return *part_;
    }

private:
    using Owned = std::unique_ptr<Part, void (*)(Part*)>;
    Owned part_{nullptr, nullptr};
};

struct UserState {
    UserState();
    ~UserState();
    UserState(const UserState&) = delete;
    UserState& operator=(const UserState&) = delete;

    // The window system (windows/state.h): started by its first use, S(), as the desktop, the
    // scratch segment and the system classes come then.
    std::unique_ptr<State> windowSystem;

    // The queue idle watchers run now (messages/messages.cpp).
    bool queueIdleWatchersRunning = false;
    // A recorder of sessions that listens to this machine's input, or null.
    SessionObserver* sessionObserver = nullptr;
    // The Task List is open (dialogs/tasklist.cpp): Ctrl+Esc does not open another.
    bool taskListOpen = false;

    StatePart<Sends> sends;
    StatePart<menubar::MenuLoopState> menuLoop;
};

// This layer's state on the machine booted now.
inline UserState& User() { return TheMachine().user(); }

}  // namespace emu::user
