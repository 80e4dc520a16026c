#include "platform/gdi/objects.h"

#include "platform/gdi/gdi_state.h"

namespace emu::gdi {

namespace {

// Handles are spaced by 4 and start above the small numbers users type by habit, so that a
// stray 1 or 2 is never a valid object.
constexpr WORD kFirstHandle = 0x0100;
constexpr WORD kHandleStep = 4;
constexpr size_t kMaxObjects = (0xFFFF - kFirstHandle) / kHandleStep;

GdiObjectTable& TheTable() { return Gdi().objects; }

std::optional<size_t> SlotOf(WORD handle)
{
    if (handle < kFirstHandle || (handle - kFirstHandle) % kHandleStep != 0) return std::nullopt;
    const size_t index = (handle - kFirstHandle) / kHandleStep;
    if (index >= TheTable().slots.size()) return std::nullopt;
    return index;
}

}  // namespace

WORD AddGdiObject(GdiObject object, bool stock)
{
    GdiObjectTable& table = TheTable();
    size_t index;
    // Keep a reserve of free slots before reusing any, so freed handles are not handed out at once.
    if (table.freeSlots.size() > 64 || (table.slots.size() >= kMaxObjects && !table.freeSlots.empty())) {
        index = table.freeSlots.front();
        table.freeSlots.pop_front();
    } else if (table.slots.size() < kMaxObjects) {
        index = table.slots.size();
        table.slots.emplace_back();
    } else {
        return 0;
    }
    table.slots[index].object = std::move(object);
    table.slots[index].stock = stock;
    return static_cast<WORD>(kFirstHandle + index * kHandleStep);
}

GdiObject* FindGdiObject(WORD handle)
{
    const auto index = SlotOf(handle);
    if (!index) return nullptr;
    auto& slot = TheTable().slots[*index];
    return slot.object ? &*slot.object : nullptr;
}

bool IsStockGdiObject(WORD handle)
{
    const auto index = SlotOf(handle);
    return index && TheTable().slots[*index].object && TheTable().slots[*index].stock;
}

bool RemoveGdiObject(WORD handle)
{
    const auto index = SlotOf(handle);
    if (!index) return false;
    GdiObjectTable::Slot& slot = TheTable().slots[*index];
    if (!slot.object || slot.stock) return false;
    slot.object.reset();
    TheTable().freeSlots.push_back(*index);
    return true;
}

bool IsSelectedAnywhere(WORD handle)
{
    for (const GdiObjectTable::Slot& slot : TheTable().slots) {
        if (!slot.object) continue;
        if (const auto* dc = std::get_if<DeviceContext>(&*slot.object)) {
            if (dc->brush == handle || dc->pen == handle || dc->font == handle) return true;
        }
    }
    return false;
}

HGDIOBJ StockObject(int index)
{
    std::array<HGDIOBJ, 17>& stock = Gdi().stock;
    if (index < 0 || index >= static_cast<int>(stock.size())) return 0;
    if (stock[static_cast<size_t>(index)] != 0) return stock[static_cast<size_t>(index)];
    // Each case adds its object directly: an optional<variant> here trips the optimiser's
    // maybe-uninitialized warning.
    HGDIOBJ made = 0;
    switch (index) {
    case 0:
        made = AddGdiObject(BrushObject{0x00FFFFFF, false}, true);
        break;  // WHITE_BRUSH
    case 1:
        made = AddGdiObject(BrushObject{0x00C0C0C0, false}, true);
        break;  // LTGRAY_BRUSH
    case 2:
        made = AddGdiObject(BrushObject{0x00808080, false}, true);
        break;  // GRAY_BRUSH
    case 3:
        made = AddGdiObject(BrushObject{0x00404040, false}, true);
        break;  // DKGRAY_BRUSH
    case 4:
        made = AddGdiObject(BrushObject{0x00000000, false}, true);
        break;  // BLACK_BRUSH
    case 5:
        made = AddGdiObject(BrushObject{0, true}, true);
        break;  // NULL_BRUSH
    case 6:
        made = AddGdiObject(PenObject{0, 1, 0x00FFFFFF}, true);
        break;  // WHITE_PEN
    case 7:
        made = AddGdiObject(PenObject{0, 1, 0x00000000}, true);
        break;  // BLACK_PEN
    case 8:
        made = AddGdiObject(PenObject{5, 1, 0}, true);
        break;  // NULL_PEN
    case 10:
        made = AddGdiObject(FontObject{FontFace::OemFixed}, true);
        break;
    case 11:
        made = AddGdiObject(FontObject{FontFace::AnsiFixed}, true);
        break;
    case 12:
        made = AddGdiObject(FontObject{FontFace::AnsiVar}, true);
        break;
    case 13:
        made = AddGdiObject(FontObject{FontFace::System}, true);
        break;
    case 14:
        return StockObject(13);  // DEVICE_DEFAULT_FONT: the display's own font is the system font
    case 16:
        made = AddGdiObject(FontObject{FontFace::AnsiFixed}, true);
        break;  // SYSTEM_FIXED_FONT
    default:
        return 0;  // 9 is unused; no palettes on this display
    }
    stock[static_cast<size_t>(index)] = made;
    return stock[static_cast<size_t>(index)];
}

}  // namespace emu::gdi
