// The multiple document interface: the "MDIclient" class, the children it keeps, the frame's and
// the children's default procedures. The client keeps its children's records here; everything
// it does to windows and menus goes through the public services.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace emu::user::mdi {

// Bitmap items that a maximised child's frame carries in its menu bar: the child's system menu
// box at the left and the restore button at the right. The menu bar draws them by these ids.
constexpr WORD kChildSysMenuBitmap = 0x7FF0;
constexpr WORD kChildRestoreBitmap = 0x7FF1;

struct Client {
    HWND client = 0;
    HWND frame = 0;
    HMENU windowMenu = 0;  // the popup that lists the children
    WORD firstId = 0;
    std::vector<HWND> children;   // in id order: children[i] has the id firstId + i
    std::map<HWND, HWND> titles;  // icon title of each minimised child
    HWND active = 0;
    HWND maximized = 0;
    std::string frameTitle;  // the frame's own title while a child is maximised
    int listed = 0;          // entries this client put into windowMenu, separator not counted
    bool separator = false;
    bool changingFrameTitle = false;
    HMENU barWithChildItems = 0;  // the menu bar that carries a maximised child's two items
};

// The client's record, or null for a window that is no MDI client.
Client* Find(HWND client);
// The client that keeps this child, or null.
Client* ClientOfChild(HWND child);

// The child's own WS_VISIBLE: a child of a hidden client or of a minimised frame still counts.
bool IsShown(HWND child);

void Activate(Client& c, HWND child);
void Maximize(Client& c, HWND child);
void Minimize(Client& c, HWND child);
void Restore(Client& c, HWND child);
void Destroy(Client& c, HWND child);
void Next(Client& c, HWND from, bool previous);
// A child chosen from the Window popup or the "Select Window" dialog: restored when it is an
// icon, else activated.
void ActivateChosen(Client& c, HWND child);

// The Window popup lists this many children; with more, its last entry is "More Windows...",
// whose command (the id after the ninth child's) opens the "Select Window" dialog.
constexpr int kListedChildren = 9;
void SelectWindow(HWND client);

// The frame's caption while a child is maximised: the frame's own title and the child's in
// brackets, "Frame - [Child]", as Windows 3.1 joins them.
void ShowJoinedTitle(Client& c);

// The "&Window" popup's list of children, rebuilt from the records.
void ListChildren(Client& c);
void UnlistChildren(Client& c);

// Where a maximised child goes: its client area covers the MDI client's, its frame and caption
// lie just outside (in the MDI client's coordinates).
RECT MaximizedPlacement(HWND child);

// Window menu arrangements.
void Tile(Client& c, WORD how);
void Cascade(Client& c);
void ArrangeIcons(Client& c);

// Icon titles of minimised children: windows owned by the child among the client's children.
void ShowIconTitle(Client& c, HWND child);
void DropIconTitle(Client& c, HWND child);
void PlaceIconTitle(Client& c, HWND child);
// A minimised child takes the first free icon spot of its client.
void PlaceIcon(Client& c, HWND child);

// Registers "MDIclient" and the icon title class with the system (done when USER starts).
void RegisterClasses();
void RegisterIconTitleClass();

}  // namespace emu::user::mdi
