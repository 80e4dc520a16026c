/*
 * Looks up a predefined name and gives its value as a 64-bit integer, or nothing when the name is
 * unknown. A lookup goes first to a sorted table, built from the platform header's own macros on
 * first use and then kept, and after that to a rule that works out the letter and digit keys.
 * Names must match exactly, case included.
 */
#include "tools/rc/constants.h"

#include <map>
#include <string>

#include "platform/win16/user.h"

namespace rc {
namespace {

// Makes one table row from a macro name. The # operator takes the name as spelled while the cast
// sees its value, so the two cannot drift apart. Going through uint32_t first keeps a value with
// the top bit set positive: 0x80000000 becomes 2147483648, where a signed 32-bit value widened
// directly would become -2147483648.
#define C(name)                                                     \
    {                                                               \
#name, static_cast < int64_t>(static_cast <uint32_t>(name)) \
    }

// std::less<> lets find() take a string_view without building a std::string for each lookup.
const std::map<std::string, int64_t, std::less<>>& Table()
{
    // Built on the first call and alive to the end of the program, so the reference handed back
    // stays valid. Rows may stand in any order, since the map sorts them by name.
    static const std::map<std::string, int64_t, std::less<>> table = {
        C(BS_3STATE),
        C(BS_AUTO3STATE),
        C(BS_AUTOCHECKBOX),
        C(BS_AUTORADIOBUTTON),
        C(BS_CHECKBOX),
        C(BS_DEFPUSHBUTTON),
        C(BS_GROUPBOX),
        C(BS_LEFTTEXT),
        C(BS_OWNERDRAW),
        C(BS_PUSHBUTTON),
        C(BS_RADIOBUTTON),
        C(BS_USERBUTTON),
        C(DS_ABSALIGN),
        C(DS_LOCALEDIT),
        C(DS_MODALFRAME),
        C(DS_NOIDLEMSG),
        C(DS_SETFONT),
        C(DS_SYSMODAL),
        C(ES_AUTOHSCROLL),
        C(ES_AUTOVSCROLL),
        C(ES_CENTER),
        C(ES_LEFT),
        C(ES_LOWERCASE),
        C(ES_MULTILINE),
        C(ES_NOHIDESEL),
        C(ES_PASSWORD),
        C(ES_RIGHT),
        C(ES_UPPERCASE),
        C(IDABORT),
        C(IDCANCEL),
        C(IDIGNORE),
        C(IDNO),
        C(IDOK),
        C(IDRETRY),
        C(IDYES),
        C(LBS_DISABLENOSCROLL),
        C(LBS_EXTENDEDSEL),
        C(LBS_HASSTRINGS),
        C(LBS_MULTICOLUMN),
        C(LBS_MULTIPLESEL),
        C(LBS_NOINTEGRALHEIGHT),
        C(LBS_NOREDRAW),
        C(LBS_NOTIFY),
        C(LBS_OWNERDRAWFIXED),
        C(LBS_OWNERDRAWVARIABLE),
        C(LBS_SORT),
        C(LBS_STANDARD),
        C(LBS_USETABSTOPS),
        C(LBS_WANTKEYBOARDINPUT),
        C(SBS_BOTTOMALIGN),
        C(SBS_HORZ),
        C(SBS_LEFTALIGN),
        C(SBS_RIGHTALIGN),
        C(SBS_SIZEBOX),
        C(SBS_TOPALIGN),
        C(SBS_VERT),
        C(SS_BLACKRECT),
        C(SS_CENTER),
        C(SS_GRAYRECT),
        C(SS_ICON),
        C(SS_LEFT),
        C(SS_LEFTNOWORDWRAP),
        C(SS_NOPREFIX),
        C(SS_RIGHT),
        C(SS_SIMPLE),
        C(SS_WHITERECT),
        C(VK_ADD),
        C(VK_BACK),
        C(VK_CANCEL),
        C(VK_CAPITAL),
        C(VK_CLEAR),
        C(VK_CONTROL),
        C(VK_DECIMAL),
        C(VK_DELETE),
        C(VK_DIVIDE),
        C(VK_DOWN),
        C(VK_END),
        C(VK_ESCAPE),
        C(VK_F1),
        C(VK_F10),
        C(VK_F11),
        C(VK_F12),
        C(VK_F2),
        C(VK_F3),
        C(VK_F4),
        C(VK_F5),
        C(VK_F6),
        C(VK_F7),
        C(VK_F8),
        C(VK_F9),
        C(VK_HOME),
        C(VK_INSERT),
        C(VK_LBUTTON),
        C(VK_LEFT),
        C(VK_MENU),
        C(VK_MULTIPLY),
        C(VK_NEXT),
        C(VK_NUMLOCK),
        C(VK_NUMPAD0),
        C(VK_OEM_MINUS),
        C(VK_OEM_PLUS),
        C(VK_PAUSE),
        C(VK_PRIOR),
        C(VK_RBUTTON),
        C(VK_RETURN),
        C(VK_RIGHT),
        C(VK_SHIFT),
        C(VK_SPACE),
        C(VK_SUBTRACT),
        C(VK_TAB),
        C(VK_UP),
        C(WS_BORDER),
        C(WS_CAPTION),
        C(WS_CHILD),
        C(WS_CHILDWINDOW),
        C(WS_CLIPCHILDREN),
        C(WS_CLIPSIBLINGS),
        C(WS_DISABLED),
        C(WS_DLGFRAME),
        C(WS_EX_DLGMODALFRAME),
        C(WS_EX_NOPARENTNOTIFY),
        C(WS_EX_TOPMOST),
        C(WS_GROUP),
        C(WS_HSCROLL),
        C(WS_ICONIC),
        C(WS_MAXIMIZE),
        C(WS_MAXIMIZEBOX),
        C(WS_MINIMIZE),
        C(WS_MINIMIZEBOX),
        C(WS_OVERLAPPED),
        C(WS_OVERLAPPEDWINDOW),
        C(WS_POPUP),
        C(WS_POPUPWINDOW),
        C(WS_SIZEBOX),
        C(WS_SYSMENU),
        C(WS_TABSTOP),
        C(WS_THICKFRAME),
        C(WS_TILEDWINDOW),
        C(WS_VISIBLE),
        C(WS_VSCROLL),
    };
    return table;
}

#undef C

}  // namespace

// An unknown name gives nullopt rather than 0, because some entries are themselves 0, such as
// WS_OVERLAPPED.
std::optional<int64_t> BuiltinConstant(std::string_view name)
{
    const auto& table = Table();
    auto found = table.find(name);
    if (found != table.end()) return found->second;
    // Letters and digits are their own virtual keys, as the platform defines them.
    if (name.size() == 4 && name.substr(0, 3) == "VK_") {
        // The character is the value: VK_A gives 65 and VK_0 gives 48. The length test above
        // guarantees that name[3] exists; VK_a matches neither range and ends as unknown.
        char c = name[3];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    return std::nullopt;
}

}  // namespace rc
