// The GDI handle table: device contexts and drawing objects (brushes, pens, fonts, icons) live
// here under 16-bit handles. Every handle a caller gives is looked up before use; one that
// names nothing, or names an object of another kind, is simply not found.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "platform/gdi/geometry/region.h"
#include "platform/win16/types.h"

namespace emu::gdi {

// The faces the system carries; their glyphs and metrics live in the generated font data.
enum class FontFace : uint8_t { System, OemFixed, AnsiFixed, AnsiVar };

struct BrushObject {
    COLORREF color = 0;
    bool hollow = false;
};

struct PenObject {
    int16_t style = 0;  // PS_SOLID, PS_DASH, PS_DOT, PS_NULL
    int16_t width = 1;
    COLORREF color = 0;
};

struct FontObject {
    FontFace face = FontFace::System;
};

// A 32 x 32 icon: colour pixels (0x00RRGGBB) and the AND mask (true where the screen shows
// through).
struct IconObject {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> color;
    std::vector<bool> andMask;
};

struct DeviceContext {
    int originX = 0;
    int originY = 0;
    Region clip;
    HBRUSH brush = 0;
    HPEN pen = 0;
    HFONT font = 0;
    COLORREF bkColor = 0x00FFFFFF;
    COLORREF textColor = 0;
    int16_t bkMode = 2;  // OPAQUE
    int penX = 0;        // current position, logical coordinates
    int penY = 0;
};

using GdiObject = std::variant<DeviceContext, BrushObject, PenObject, FontObject, IconObject>;

// Adds an object; 0 when the table is full.
WORD AddGdiObject(GdiObject object, bool stock = false);
GdiObject* FindGdiObject(WORD handle);
bool IsStockGdiObject(WORD handle);
// Removes a non-stock object; false when the handle names nothing or a stock object.
bool RemoveGdiObject(WORD handle);
// Is the object selected into any device context?
bool IsSelectedAnywhere(WORD handle);

template <class T>
T* FindGdi(WORD handle)
{
    GdiObject* object = FindGdiObject(handle);
    return object ? std::get_if<T>(object) : nullptr;
}

// The stock objects of the machine booted now, each made on first use; index is a GetStockObject
// number.
HGDIOBJ StockObject(int index);

}  // namespace emu::gdi
