// Where tiled and cascaded windows go in an area: shared by the MDI client's Window menu and the
// Task List's arrangements of the desktop's windows.
#pragma once

#include <vector>

#include "platform/gdi/geometry/region.h"

namespace emu::user {

// n windows tiled over `area`: side by side in columns (in rows when `horizontal`), with as many
// rows as the square root of n allows; the last columns take one window more when they do not
// come out even. The places are in the order of the windows given.
std::vector<gdi::Rect> TiledPlaces(int n, const gdi::Rect& area, bool horizontal);

// n windows cascaded over `area`, topmost first: each a caption's step down and right of the one
// below it, as many steps as leave each window half the area, then the cascade starts over. The
// caller stacks them so that the first ends on top.
std::vector<gdi::Rect> CascadedPlaces(int n, const gdi::Rect& area);

}  // namespace emu::user
