// Stock and created objects, selection into device contexts, and a device context's colours
// and modes.
#include <algorithm>

#include "platform/gdi/objects.h"
#include "platform/win16/gdi.h"

using namespace emu::gdi;

HGDIOBJ GetStockObject(int16_t object) { return StockObject(object); }

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    DeviceContext* dc = FindGdi<DeviceContext>(handle);
    GdiObject* selected = FindGdiObject(object);
    if (!dc || !selected) return 0;
    HGDIOBJ* slot = nullptr;
    if (std::holds_alternative<BrushObject>(*selected)) slot = &dc->brush;
    if (std::holds_alternative<PenObject>(*selected)) slot = &dc->pen;
    if (std::holds_alternative<FontObject>(*selected)) slot = &dc->font;
    if (!slot) return 0;  // device contexts and icons cannot be selected
    const HGDIOBJ previous = *slot;
    *slot = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* found = FindGdiObject(object);
    if (!found) return FALSE;
    if (!std::holds_alternative<BrushObject>(*found) && !std::holds_alternative<PenObject>(*found) &&
        !std::holds_alternative<FontObject>(*found)) {
        return FALSE;  // device contexts and icons have calls of their own
    }
    if (IsStockGdiObject(object)) return TRUE;  // stock objects are never deleted
    // Deleting what a device context still draws with would leave it a dead handle.
    if (IsSelectedAnywhere(object)) return FALSE;
    return RemoveGdiObject(object) ? TRUE : FALSE;
}

HBRUSH CreateSolidBrush(COLORREF color) { return AddGdiObject(BrushObject{color & 0x00FFFFFF, false}); }

HPEN CreatePen(int16_t style, int16_t width, COLORREF color)
{
    if (style < 0 || style > 6) return 0;  // PS_SOLID .. PS_INSIDEFRAME
    // Wider pens than this have no use on a 640-pixel screen and would only make lines slow.
    const int16_t penWidth = std::clamp<int16_t>(width, 1, 64);
    return AddGdiObject(PenObject{style, penWidth, color & 0x00FFFFFF});
}

COLORREF SetBkColor(HDC handle, COLORREF color)
{
    DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return 0x80000000;  // the failure value of the colour calls
    const COLORREF previous = dc->bkColor;
    dc->bkColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF GetBkColor(HDC handle)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    return dc ? dc->bkColor : 0;
}

COLORREF SetTextColor(HDC handle, COLORREF color)
{
    DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return 0x80000000;
    const COLORREF previous = dc->textColor;
    dc->textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF GetTextColor(HDC handle)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    return dc ? dc->textColor : 0;
}

int16_t SetBkMode(HDC handle, int16_t mode)
{
    DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int16_t previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int16_t GetBkMode(HDC handle)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    return dc ? dc->bkMode : 0;
}
