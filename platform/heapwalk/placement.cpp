// Where the walker's windows go on the screen: in a column beside the program's active window
// when the screen has room for one there, otherwise at the screen's right edge, over it.
#include <algorithm>

#include "platform/heapwalk/walker.h"

namespace emu::heapwalk::detail {
namespace {

constexpr int kGap = 4;
constexpr int kPreferredWidth = 640;
constexpr int kMinColumnWidth = 360;
constexpr int kMinGlobalHeight = 120;
constexpr int kMinLocalHeight = 160;

}  // namespace

// Starts from a place at the right edge of the screen and improves on it if the program's window
// leaves room. On a screen 1280 wide with the program ending at 800, 472 pixels remain, so the
// window spans 804 to 1276.
RECT GlobalWindowPlace(HWND beside)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT area{static_cast<int16_t>(std::max(0, screenW - kPreferredWidth - 2 * kGap)), static_cast<int16_t>(2 * kGap),
              static_cast<int16_t>(screenW - 2 * kGap), static_cast<int16_t>(screenH - 2 * kGap)};
    if (beside != 0 && IsWindowVisible(beside)) {
        RECT program;
        GetWindowRect(beside, &program);
        if (screenW - program.right - 2 * kGap >= kMinColumnWidth) {
            area.left = static_cast<int16_t>(program.right + kGap);
            area.right = static_cast<int16_t>(std::min(screenW - kGap, area.left + kPreferredWidth));
        } else if (screenH - program.bottom - 2 * kGap >= kMinGlobalHeight + kMinLocalHeight) {
            // Going below the program needs room for the least height of both walker windows, 120
            // + 160, because the local one is placed under this one.
            area.top = static_cast<int16_t>(program.bottom + kGap);
        }
    }
    // Two fifths of the area's height go to this window; the rest is left for the local walk.
    const int height = std::max(kMinGlobalHeight, (area.bottom - area.top) * 2 / 5);
    return RECT{area.left, area.top, area.right, static_cast<int16_t>(area.top + height)};
}

// Takes its left and right edges from the global window, or from a default strip at the top right
// when there is none.
RECT LocalWindowPlace(HWND global)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT above{static_cast<int16_t>(std::max(0, screenW - kPreferredWidth - 2 * kGap)), 0,
               static_cast<int16_t>(screenW - 2 * kGap), static_cast<int16_t>(2 * kGap)};
    if (global != 0 && IsWindow(global)) {
        GetWindowRect(global, &above);
    }
    // Keeps at least kMinLocalHeight on the screen: when the global window reaches too far down,
    // this one overlaps it.
    const int top = std::clamp<int>(above.bottom + kGap, 0, std::max(0, screenH - kMinLocalHeight));
    return RECT{above.left, static_cast<int16_t>(top), above.right,
                static_cast<int16_t>(std::max(top + kMinLocalHeight, screenH - kGap))};
}

}  // namespace emu::heapwalk::detail
