/*
 * Draws the 80 x 25 character and attribute cells as pixels in the OEM font, or turns them into
 * UTF-8 text. Both take each cell through At and Hidden, so short input and hidden attributes are
 * treated alike. The PNG writer renders into a picture of its own, while the refresher keeps the
 * last bytes it drew and renders on its first call and whenever newly read display memory differs.
 */
#include "platform/gdi/mono_screen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/display/screenshot.h"
#include "platform/gdi/font.h"
#include "platform/win16/host.h"

namespace emu::gdi {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Colours {
    uint32_t normal;
    uint32_t bright;
};

Colours ColoursOf(Phosphor phosphor)
{
    return phosphor == Phosphor::Green ? Colours{0x00B000u, 0x40FF40u} : Colours{0xC08000u, 0xFFC040u};
}

BYTE At(std::span<const BYTE> cells, size_t i) { return i < cells.size() ? cells[i] : 0; }

// Leaves the bright and blink bits out of the test: 0x88 is hidden, while 0x70 still has a
// background and shows in reverse.
bool Hidden(BYTE attribute) { return (attribute & 0x77) == 0; }

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Three bytes reach up to 0xFFFF, so c must not exceed it: 0x2588 becomes E2 96 88.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

int MonoScreenWidth()
{
    const FontData& font = FontDataFor(FontFace::OemFixed);
    return kColumns * font.aveCharWidth;
}

int MonoScreenHeight() { return kRows * FontDataFor(FontFace::OemFixed).height; }

void RenderMonoScreen(std::span<const BYTE> cells, display::Framebuffer& picture, Phosphor phosphor)
{
    const FontData& font = FontDataFor(FontFace::OemFixed);
    const Colours colours = ColoursOf(phosphor);
    const int cellWidth = font.aveCharWidth;
    // The minimum keeps the underline inside the cell for a font with few rows below its ascent.
    const int underlineRow = std::min<int>(font.height - 1, font.ascent + 1);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const size_t i = static_cast<size_t>(row * kColumns + column) * 2;
            const BYTE code = At(cells, i);
            const BYTE attribute = At(cells, i + 1);
            const int foreground = attribute & 0x07;
            const int background = (attribute >> 4) & 0x07;
            const bool reverse = background == 7 && foreground == 0;
            const uint32_t lit = (attribute & 0x08) ? colours.bright : colours.normal;
            const uint32_t ink = reverse ? 0 : lit;
            // Only 0x70, with or without the bright and blink bits, lights the paper; other
            // backgrounds stay black.
            const uint32_t paper = reverse ? colours.normal : 0;
            const bool hidden = Hidden(attribute);
            const bool underline = foreground == 1 && !reverse;
            const FontGlyph& glyph = font.glyphs[code];
            for (int y = 0; y < font.height; ++y) {
                const int py = row * font.height + y;
                if (py >= picture.height()) return;
                uint32_t bits = hidden ? 0 : font.rows[glyph.firstRow + static_cast<uint32_t>(y)];
                // All bits set, so the line crosses the full cell width and joins the next cell's
                // underline.
                if (underline && y == underlineRow) bits = ~0u;
                uint32_t* out = picture.row(py);
                for (int x = 0; x < cellWidth; ++x) {
                    const int px = column * cellWidth + x;
                    // Bit 0 is the leftmost pixel of the row.
                    if (px < picture.width()) out[px] = (bits >> x & 1u) ? ink : paper;
                }
            }
        }
    }
    picture.markDirty({0, 0, MonoScreenWidth(), MonoScreenHeight()});
}

std::string MonoScreenText(std::span<const BYTE> cells)
{
    std::string text;
    // Counts one byte per character; the string grows further when characters need two or three.
    text.reserve(kRows * (kColumns + 1));
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const size_t i = static_cast<size_t>(row * kColumns + column) * 2;
            AppendUtf8(text, Hidden(At(cells, i + 1)) ? 0x20 : OemToUnicode(At(cells, i)));
        }
        text.push_back('\n');
    }
    return text;
}

bool SaveMonoScreenPng(std::span<const BYTE> cells, const std::string& path, Phosphor phosphor)
{
    display::Framebuffer picture(MonoScreenWidth(), MonoScreenHeight());
    RenderMonoScreen(cells, picture, phosphor);
    return display::SavePng(picture, path);
}

std::function<bool(display::Framebuffer&)> MonoScreenRefresher(Phosphor phosphor)
{
    // A std::function can be copied; shared pointers let the copies share one record of what was
    // drawn.
    auto last = std::make_shared<std::vector<BYTE>>();
    // Without this flag, an empty first read would equal the empty record and the picture would
    // not be drawn.
    auto first = std::make_shared<bool>(true);
    return [phosphor, last, first](display::Framebuffer& picture) {
        std::vector<BYTE> now = MonoDisplayBytes();
        if (!*first && now == *last) return false;
        *first = false;
        RenderMonoScreen(now, picture, phosphor);
        *last = std::move(now);
        return true;
    };
}

}  // namespace emu::gdi
