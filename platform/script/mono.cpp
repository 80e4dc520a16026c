#include "platform/script/mono.h"

#include "platform/display/screenshot.h"
#include "platform/gdi/font.h"
#include "platform/win16.h"

namespace emu::script {

bool SaveMonoScreenshot(const std::string& path)
{
    // Green on black, attribute 0x70 in reverse video, drawn with the OEM font's cells.
    constexpr uint32_t kGreen = 0x0033FF33;
    constexpr uint32_t kBlack = 0x00000000;
    const gdi::FontData& font = gdi::FontDataFor(gdi::FontFace::OemFixed);
    int cw = font.aveCharWidth > 0 ? font.aveCharWidth : 8;
    int ch = font.height;
    display::Framebuffer picture(kMonoColumns * cw, kMonoRows * ch);
    std::vector<BYTE> bytes = MonoDisplayBytes();
    for (int row = 0; row < kMonoRows; ++row) {
        for (int col = 0; col < kMonoColumns; ++col) {
            size_t at = static_cast<size_t>((row * kMonoColumns + col) * 2);
            BYTE code = at < bytes.size() ? bytes[at] : 0;
            BYTE attr = at + 1 < bytes.size() ? bytes[at + 1] : 0;
            bool reverse = (attr & 0x77) == 0x70;
            bool hidden = (attr & 0x77) == 0x00;
            uint32_t fg = reverse ? kBlack : kGreen;
            uint32_t bg = reverse ? kGreen : kBlack;
            const gdi::FontGlyph& g = font.glyphs[code];
            for (int y = 0; y < ch; ++y) {
                uint32_t bits = hidden ? 0 : font.rows[g.firstRow + static_cast<uint32_t>(y)];
                uint32_t* line = picture.row(row * ch + y);
                for (int x = 0; x < cw; ++x) {
                    line[col * cw + x] = (x < 32 && (bits >> x) & 1u) ? fg : bg;
                }
            }
        }
    }
    return display::SavePng(picture, path);
}

}  // namespace emu::script
