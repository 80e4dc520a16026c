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
struct MenuStore;            // menus/menu.cpp
struct AcceleratorStore;     // menus/accel.cpp
struct SystemMenus;          // menus/sysmenu.cpp
struct PaintTextRuns;        // windows/painttext.cpp
struct StaticIcons;          // controls/static.cpp
struct ButtonRecords;        // controls/button.cpp
struct EditRecords;          // controls/edit.cpp
struct ListBoxRecords;       // controls/listbox.cpp
struct ScrollBarRecords;     // controls/scrollbar_control.cpp
struct DialogRecords;        // dialogs/dialog.cpp
struct ResourceAttachments;  // resources/resource.cpp
struct IconCache;            // resources/resource_icon.cpp
struct Sends;                // messages/taskswitch.cpp
struct DesktopHotKeys;       // messages/input.cpp
namespace mdi {
struct Clients;  // mdi/mdi_client.cpp
}
namespace menubar {
struct MenuLoopState;  // menus/menubar_track.cpp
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

    // Told when a task's queue has emptied (messages/messages.cpp), and whether they run now.
    std::vector<std::function<void()>> queueIdleWatchers;
    bool queueIdleWatchersRunning = false;
    // A recorder of sessions that listens to this machine's input, or null.
    SessionObserver* sessionObserver = nullptr;
    // The Task List is open (dialogs/tasklist.cpp): Ctrl+Esc does not open another.
    bool taskListOpen = false;

    StatePart<DesktopHotKeys> desktopHotKeys;
    StatePart<Sends> sends;
    StatePart<MenuStore> menus;
    StatePart<AcceleratorStore> accelerators;
    StatePart<SystemMenus> systemMenus;
    StatePart<menubar::MenuLoopState> menuLoop;
    StatePart<mdi::Clients> mdiClients;
    StatePart<DialogRecords> dialogs;
    StatePart<ButtonRecords> buttons;
    StatePart<EditRecords> edits;
    StatePart<ListBoxRecords> listBoxes;
    StatePart<ScrollBarRecords> scrollBars;
    StatePart<StaticIcons> staticIcons;
    StatePart<PaintTextRuns> lastPaintText;
    StatePart<ResourceAttachments> resources;
    StatePart<IconCache> icons;
};

// This layer's state on the machine booted now.
inline UserState& User() { return TheMachine().user(); }

}  // namespace emu::user
