/*
 * Makes, re-clips and frees device contexts, which share one handle table with brushes, pens and
 * fonts. A new one starts with stock objects selected.
 */
#include "platform/gdi/dc.h"

#include "platform/gdi/objects.h"
#include "platform/win16/gdi.h"

namespace emu::gdi {

HDC CreateDeviceContext(const DCSetup& setup)
{
    DeviceContext dc;
    dc.originX = setup.originX;
    dc.originY = setup.originY;
    dc.clip = setup.clip;
    dc.brush = StockObject(WHITE_BRUSH);
    dc.pen = StockObject(BLACK_PEN);
    dc.font = StockObject(SYSTEM_FONT);
    return AddGdiObject(std::move(dc));
}

void SetDeviceContextClip(HDC handle, const Region& clip)
{
    if (auto* dc = FindGdi<DeviceContext>(handle)) dc->clip = clip;
}

bool DeleteDeviceContext(HDC handle)
{
    // Without this type check, a brush or pen handle passed by mistake would be removed.
    if (!FindGdi<DeviceContext>(handle)) return false;
    return RemoveGdiObject(handle);
}

bool IsDeviceContext(HDC handle) { return FindGdi<DeviceContext>(handle) != nullptr; }

}  // namespace emu::gdi
