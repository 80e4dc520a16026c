// Resources inside USER: which compiled resource set an instance has, and lookups by name for
// the parts of USER that build on them (the dialog manager, menus, icons, accelerators).
//
// Invariants: a lookup with an unknown instance or name gives null (or 0) and changes nothing;
// names compare as the platform does: integers by value, strings without regard to case, and
// "#123" as the integer 123.
#pragma once

#include <optional>
#include <vector>

#include "platform/user/resources/resource_set.h"
#include "platform/win16.h"

namespace emu::user {

// The set attached to an instance (emu::AttachResources); null when none.
const res::ResourceSet* ResourcesOf(HINSTANCE instance);

// The platform's own resources: the system icons (IDI_ numbers).
const res::ResourceSet& SystemResources();

// True when a compiled resource's name is the one a program asks for (an LPCSTR that is a
// string or MAKEINTRESOURCE).
bool ResourceNameMatches(const res::ResourceName& name, LPCSTR requested);

// The dialog template that DialogBox(instance, name, ...) shows; null when the instance has none
// of that name.
const res::DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name);
const res::Menu* FindMenuResource(HINSTANCE instance, LPCSTR name);
const res::AcceleratorTable* FindAcceleratorResource(HINSTANCE instance, LPCSTR name);
const res::IconGroup* FindIconResource(HINSTANCE instance, LPCSTR name);

// Builds a fresh menu bar from a compiled menu, each popup its own HMENU; 0 when the handles run
// out (nothing is left behind then).
HMENU BuildMenu(const res::Menu& menu);

// The entries of an accelerator table handle; null when the handle names no table.
const std::vector<res::Accelerator>* AcceleratorEntries(HACCEL table);

// Keyboard state for matching an accelerator.
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};
// The command id of the entry that a key message matches (WM_KEYDOWN and WM_SYSKEYDOWN for
// virtual-key entries, WM_CHAR and WM_SYSCHAR for character entries); nullopt when none does.
std::optional<WORD> MatchAccelerator(const std::vector<res::Accelerator>& entries, const MSG& msg,
                                     KeyModifiers modifiers);

// Called when a set is detached: later loads make new handles instead of looking up ones made
// from the set's address.
void ForgetLoadedAccelerators(const res::ResourceSet& set);
void ForgetLoadedIcons(const res::ResourceSet& set);

// System cursors: a system cursor's handle is its IDC_ number (IDC_ARROW is 32512), so the
// display knows which shape to draw from the handle alone.
bool IsSystemCursor(HCURSOR cursor);

}  // namespace emu::user
