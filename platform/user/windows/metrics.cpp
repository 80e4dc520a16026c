// System metrics and colours: the sizes of Windows 3.1 on a VGA screen and its default colour
// scheme. The screen's size comes from the framebuffer.
#include "platform/user/windows/metrics.h"
#include "platform/display/framebuffer.h"
#include "platform/user/windows/state.h"

namespace emu::user {

// Before there is a screen, sizes are those of a VGA screen, so layout can run without a
// framebuffer.
int ScreenWidth() { return display::HasScreen() ? display::Screen().width() : 640; }
int ScreenHeight() { return display::HasScreen() ? display::Screen().height() : 480; }

namespace {

// "Windows Default" as the VGA driver sets it.
constexpr COLORREF kDefaultColors[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};
// The table is read by colour index, so its rows must keep the order of the COLOR_ constants. With
// 21 rows the valid indexes are 0 to 20.
constexpr int kColorCount = sizeof kDefaultColors / sizeof kDefaultColors[0];

}  // namespace

// Brushes are made on first use and kept in the State, so a colour has one brush that its users
// share. Deleting the returned handle would leave a dead one in the cache. An index outside the
// table gives the window colour's brush.
HBRUSH SysColorBrush(int index)
{
    if (index < 0 || index >= kColorCount) {
        index = COLOR_WINDOW;
    }
    State& s = S();
    auto it = s.sysBrushes.find(index);
    if (it != s.sysBrushes.end()) {
        return it->second;
    }
    HBRUSH b = CreateSolidBrush(kDefaultColors[index]);
    s.sysBrushes.emplace(index, b);
    return b;
}

// COLOR_WINDOW + 1 is 6 and gives the brush of index 5. Zero is passed through, which
// DefWindowProc takes as no background to erase.
HBRUSH BackgroundBrush(HBRUSH classBackground)
{
    // Values up to the last colour index plus one are colour indexes; brush handles are larger.
    if (classBackground >= 1 && classBackground <= kColorCount) {
        return SysColorBrush(classBackground - 1);
    }
    return classBackground;
}

}  // namespace emu::user

using namespace emu::user;

// Layout, hit testing and painting of the frame read their sizes here, so a changed number moves
// them together. An unknown index gives 0.
int16_t GetSystemMetrics(int16_t index)
{
    const int sw = ScreenWidth(), sh = ScreenHeight();
    switch (index) {
    case SM_CXSCREEN:
        return static_cast<int16_t>(sw);
    case SM_CYSCREEN:
        return static_cast<int16_t>(sh);
    case SM_CXVSCROLL:
        return 17;
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        // This counts the line below the caption; LayoutFrame takes one off to get the 19 rows of
        // the caption itself.
        return 20;
    case SM_CXBORDER:
        return 1;
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
        return 4;
    case SM_CYDLGFRAME:
        return 4;
    case SM_CYVTHUMB:
        return 17;
    case SM_CXHTHUMB:
        return 17;
    case SM_CXICON:
        return 32;
    case SM_CYICON:
        return 32;
    case SM_CXCURSOR:
        return 32;
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 18;
    case SM_CXFULLSCREEN:
        return static_cast<int16_t>(sw);
    case SM_CYFULLSCREEN:
        // The 20 is the caption height and has to change together with SM_CYCAPTION: a screen 480
        // high leaves 460.
        return static_cast<int16_t>(sh - 20);
    case SM_CYKANJIWINDOW:
        return 0;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CYVSCROLL:
        return 17;
    case SM_CXHSCROLL:
        return 17;
    case SM_DEBUG:
        return 0;
    case SM_SWAPBUTTON:
        return 0;
    case SM_CXMIN:
        return 100;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
        return 18;
    case SM_CYSIZE:
        return 18;
    case SM_CXFRAME:
        return 4;
    case SM_CYFRAME:
        return 4;
    case SM_CXMINTRACK:
        return 100;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
        return 4;
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICONSPACING:
        return 72;
    case SM_CYICONSPACING:
        return 72;
    case SM_MENUDROPALIGNMENT:
        return 0;
    default:
        return 0;
    }
}

// An index outside the table gives 0, which is black, while SysColorBrush falls back to the window
// colour for the same index.
COLORREF GetSysColor(int16_t index)
{
    if (index < 0 || index >= kColorCount) {
        return 0;
    }
    return kDefaultColors[index];
}
