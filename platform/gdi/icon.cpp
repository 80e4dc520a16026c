/*
 * Turns the bytes of a .ico file into a 32 x 32 icon, either as a GDI object that DrawIcon can
 * paint or as pixels with alpha for a host. Both ways go through DecodeIcoFile, which picks a
 * directory entry, and DecodeDib, which unpacks its palette, colour rows and mask into one colour
 * and one mask bit per pixel, top row first. Data that fails a check gives nullopt, which callers
 * see as 0 or an empty vector.
 */
#include "platform/gdi/icon.h"

#include <optional>

#include "platform/gdi/objects.h"
#include "platform/gdi/paint.h"
#include "platform/win16/gdi.h"

namespace emu::gdi {

namespace {

// Little-endian reads that refuse to run past the data.
struct Reader {
    std::span<const BYTE> bytes;
    // Compares by subtraction because offset + length could wrap and let a huge offset pass. The
    // reads below check nothing themselves, so a has() covering their bytes must come first.
    bool has(size_t offset, size_t length) const { return offset <= bytes.size() && length <= bytes.size() - offset; }
    uint32_t u8(size_t o) const { return bytes[o]; }
    uint32_t u16(size_t o) const { return bytes[o] | (uint32_t{bytes[o + 1]} << 8); }
    uint32_t u32(size_t o) const { return u16(o) | (u16(o + 2) << 16); }
};

struct DirEntry {
    int width, height, bitCount;
    size_t offset, size;
};

std::optional<IconObject> DecodeDib(const Reader& file, const DirEntry& entry)
{
    if (!file.has(entry.offset, 40)) return std::nullopt;
    // An entry size that runs past the end of the file is cut to what is there. It may also be too
    // small, so the header is checked again against this narrower view.
    const Reader dib{file.bytes.subspan(entry.offset, std::min(entry.size, file.bytes.size() - entry.offset))};
    if (!dib.has(0, 40) || dib.u32(0) < 40) return std::nullopt;
    const int width = static_cast<int>(dib.u32(4));
    const int height = static_cast<int>(dib.u32(8)) / 2;  // colour image and mask, stacked
    const int bitCount = static_cast<int>(dib.u16(14));
    const uint32_t compression = dib.u32(16);
    if (width != 32 || height != 32 || compression != 0) return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return std::nullopt;
    size_t colours = 0;
    if (bitCount <= 8) {
        // A zero count means the full palette for the depth, such as 16 entries at 4 bits.
        colours = dib.u32(32) ? dib.u32(32) : (size_t{1} << bitCount);
        if (colours > (size_t{1} << bitCount)) return std::nullopt;
    }
    const size_t paletteAt = dib.u32(0);
    const size_t xorAt = paletteAt + colours * 4;
    // Rows are padded to 4 bytes. With a 40-byte header, 4 bits and 16 colours, the palette starts
    // at 40, the colour rows at 40 + 64 = 104 with stride 16, and the mask at 104 + 512 = 616 with
    // stride 4.
    const size_t xorStride = ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
    const size_t andAt = xorAt + xorStride * static_cast<size_t>(height);
    const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    // The mask comes last, so this one check, up to byte 744 in that example, also covers the
    // palette and colour reads in the loop.
    if (!dib.has(andAt, andStride * static_cast<size_t>(height))) return std::nullopt;

    auto paletteColour = [&](size_t index) -> uint32_t {
        // A file may list fewer colours than the depth allows; a pixel beyond them becomes black
        // instead of reading into the colour rows.
        if (index >= colours) return 0;
        const size_t o = paletteAt + index * 4;  // blue, green, red, reserved
        return (dib.u8(o + 2) << 16) | (dib.u8(o + 1) << 8) | dib.u8(o);
    };
    IconObject icon;
    icon.width = width;
    icon.height = height;
    icon.color.resize(static_cast<size_t>(width * height));
    icon.andMask.resize(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const size_t xorRow = xorAt + xorStride * static_cast<size_t>(height - 1 - y);
        const size_t andRow = andAt + andStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const size_t ux = static_cast<size_t>(x);
            uint32_t pixel = 0;
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the top bit: x = 10 reads byte 1, bit 5.
                pixel = paletteColour((dib.u8(xorRow + ux / 8) >> (7 - ux % 8)) & 1);
                break;
            case 4:
                pixel = paletteColour((dib.u8(xorRow + ux / 2) >> (ux % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                pixel = paletteColour(dib.u8(xorRow + ux));
                break;
            default: {
                // Three or four bytes per pixel, blue first; the fourth is ignored, and the mask
                // alone decides transparency.
                const size_t o = xorRow + ux * static_cast<size_t>(bitCount / 8);
                pixel = (dib.u8(o + 2) << 16) | (dib.u8(o + 1) << 8) | dib.u8(o);
            }
            }
            const size_t i = static_cast<size_t>(y * width + x);
            icon.color[i] = pixel;
            icon.andMask[i] = (dib.u8(andRow + ux / 8) >> (7 - ux % 8)) & 1;
        }
    }
    return icon;
}

// The 32 x 32 image of a .ico file (4-bit colour preferred), decoded.
std::optional<IconObject> DecodeIcoFile(std::span<const BYTE> bytes)
{
    const Reader file{bytes};
    if (!file.has(0, 6) || file.u16(0) != 0 || file.u16(2) != 1) return std::nullopt;
    const size_t count = file.u16(4);
    std::optional<DirEntry> best;
    for (size_t i = 0; i < count; ++i) {
        const size_t o = 6 + i * 16;
        if (!file.has(o, 16)) return std::nullopt;
        // The file stores the size at byte 8 and the offset at byte 12, while DirEntry holds the
        // offset first.
        const DirEntry entry{static_cast<int>(file.u8(o)), static_cast<int>(file.u8(o + 1)),
                             static_cast<int>(file.u16(o + 6)), file.u32(o + 12), file.u32(o + 8)};
        if (entry.width != 32 || entry.height != 32) continue;
        // The 16-colour image is the one made for this display; take it when there is one.
        if (!best || (entry.bitCount == 4 && best->bitCount != 4)) best = entry;
    }
    if (!best) return std::nullopt;
    return DecodeDib(file, *best);
}

}  // namespace

HICON CreateIconFromIcoFile(std::span<const BYTE> bytes)
{
    std::optional<IconObject> icon = DecodeIcoFile(bytes);
    return icon ? AddGdiObject(std::move(*icon)) : 0;
}

std::vector<uint32_t> IconPixels(std::span<const BYTE> bytes)
{
    const std::optional<IconObject> icon = DecodeIcoFile(bytes);
    if (!icon) return {};
    std::vector<uint32_t> pixels(icon->color.size());
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = icon->andMask[i] ? 0u : (0xFF000000u | icon->color[i]);
    return pixels;
}

// The type check keeps the handle of a brush or pen from being removed through this call.
bool DestroyIconObject(HICON icon) { return FindGdi<IconObject>(icon) && RemoveGdiObject(icon); }

bool IsIcon(HICON icon) { return FindGdi<IconObject>(icon) != nullptr; }

}  // namespace emu::gdi

using namespace emu::gdi;

BOOL DrawIcon(HDC handle, int16_t x, int16_t y, HICON iconHandle)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    const IconObject* icon = FindGdi<IconObject>(iconHandle);
    if (!dc || !icon) return FALSE;
    emu::display::Framebuffer& screen = emu::display::Screen();
    // Pieces arrive in screen coordinates, so the icon's corner is moved there too; with left =
    // -5, screen column 0 reads icon column 5.
    const int left = x + dc->originX, top = y + dc->originY;
    ForEachDrawablePiece(*dc, {x, y, x + icon->width, y + icon->height}, [&](const Rect& piece) {
        for (int sy = piece.top; sy < piece.bottom; ++sy) {
            uint32_t* row = screen.row(sy);
            for (int sx = piece.left; sx < piece.right; ++sx) {
                const size_t i = static_cast<size_t>((sy - top) * icon->width + (sx - left));
                // Screen AND mask, then XOR colour: mask 0 shows the colour, mask 1 keeps the
                // screen (inverted where the colour is not black).
                row[sx] = icon->andMask[i] ? (row[sx] ^ icon->color[i]) : icon->color[i];
            }
        }
    });
    return TRUE;
}
