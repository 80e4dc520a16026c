// Device contexts as USER hands them out: a DC draws in screen pixels shifted by its origin
// and clipped to its clip region (the window's visible region, further cut by a paint's update
// region). GDI never looks at windows; USER tells it where and what may be drawn.
#pragma once

#include "platform/gdi/geometry/region.h"
#include "platform/win16/types.h"

namespace emu::gdi {

struct DCSetup {
    int originX = 0;  // screen position of logical (0, 0)
    int originY = 0;
    Region clip;  // in screen coordinates
};

// Makes a device context with the default objects selected (system font, white brush, black pen,
// black text on a white opaque background). 0 when none can be made.
HDC CreateDeviceContext(const DCSetup& setup);
// Changes where an existing device context may draw (USER does so when windows move).
void SetDeviceContextClip(HDC dc, const Region& clip);
// Frees the device context; objects it had selected are not deleted.
bool DeleteDeviceContext(HDC dc);
bool IsDeviceContext(HDC dc);

}  // namespace emu::gdi
