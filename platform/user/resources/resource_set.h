// What a compiled resource looks like to USER: the menus, accelerator tables, strings, dialog
// templates and icons of one module, as the resource compiler hands them over.
//
// Plain data only, so that the build-time resource compiler can produce it and generated
// sources can spell it out. String resource names are kept upper-case; an integer name has an
// empty string.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win16/types.h"

namespace emu::res {

struct ResourceName {
    WORD id = 0;       // the integer name, when `text` is empty
    std::string text;  // the string name, upper-case

    bool IsInteger() const { return text.empty(); }
    bool operator==(const ResourceName&) const = default;
};

// One menu entry. Popups carry their own entries; a separator has MF_SEPARATOR and no text.
struct MenuItem {
    std::string text;
    WORD id = 0;     // command id; 0 for popups and separators
    WORD flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_MENUBREAK, ...
    std::vector<MenuItem> items;
};

struct Menu {
    ResourceName name;
    std::vector<MenuItem> items;
};

// Accelerator flag bits, as the platform stores them in a table entry.
inline constexpr BYTE kAccelVirtKey = 0x01;
inline constexpr BYTE kAccelNoInvert = 0x02;
inline constexpr BYTE kAccelShift = 0x04;
inline constexpr BYTE kAccelControl = 0x08;
inline constexpr BYTE kAccelAlt = 0x10;

struct Accelerator {
    WORD key = 0;  // a virtual key with kAccelVirtKey, else a character code
    WORD id = 0;
    BYTE flags = 0;
};

struct AcceleratorTable {
    ResourceName name;
    std::vector<Accelerator> entries;
};

// A control of a dialog template; position and size in dialog units.
struct DialogControl {
    std::string className;  // "BUTTON", "EDIT", "STATIC", ... as written (upper-case for keywords)
    std::string text;
    WORD textId = 0;  // non-zero when the text names a resource by number (ICON controls)
    int16_t id = 0;
    DWORD style = 0;  // WS_CHILD | WS_VISIBLE and the rest
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
};

struct DialogTemplate {
    ResourceName name;
    DWORD style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    std::string caption;
    std::string className;  // empty: the system's dialog class
    ResourceName menu;      // id 0 and no text: none
    bool hasFont = false;
    WORD fontPointSize = 0;
    std::string fontName;
    std::vector<DialogControl> controls;  // in template order, which is also the tab order
};

// A group icon: the icons it holds, numbered as the compiler met them, and the icon file's bytes.
struct IconGroup {
    ResourceName name;
    std::vector<WORD> iconIds;
    std::vector<BYTE> icoFile;
};

struct ResourceSet {
    std::vector<Menu> menus;
    std::vector<AcceleratorTable> accelerators;
    std::map<WORD, std::string> strings;
    std::vector<DialogTemplate> dialogs;
    std::vector<IconGroup> icons;
};

}  // namespace emu::res
