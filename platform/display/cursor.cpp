/*
 * Keeps one arrow as rows of text and gives it out either as pixels with alpha or drawn straight
 * into a picture. The pointer's position and visibility live in the shared host state; DrawCursor
 * consults neither and draws wherever its caller says.
 */
#include "platform/display/cursor.h"

#include <array>

#include "platform/display/host_display.h"

namespace emu::display {

namespace {
constexpr std::array<std::string_view, 19> kArrowRows = {
    "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ", "X....X      ", "X.....X     ",
    "X......X    ", "X.......X   ", "X........X  ", "X.....XXXXX ", "X..X..X     ", "X.X X..X    ", "XX  X..X    ",
    "X    X..X   ", "     X..X   ", "      X..X  ", "      X..X  ", "       XX   ",
};
// Width and height must match kArrowRows, since the loops below index the rows by them. The hot
// spot 0, 0 is the arrow's tip.
const CursorImage kArrow{12, 19, 0, 0, kArrowRows.data()};
}  // namespace

const CursorImage& ArrowCursor() { return kArrow; }

std::vector<uint32_t> ArrowCursorPixels()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kArrow.width * kArrow.height), 0);
    for (int y = 0; y < kArrow.height; ++y)
        for (int x = 0; x < kArrow.width; ++x) {
            const char c = kArrow.rows[y][static_cast<size_t>(x)];
            pixels[static_cast<size_t>(y * kArrow.width + x)] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0;
        }
    return pixels;
}

CursorPoint CursorPosition() { return detail::Host().pointer; }
void SetCursorPosition(int x, int y) { detail::Host().pointer = {x, y}; }
bool CursorVisible() { return detail::Host().pointerVisible; }
void SetCursorVisible(bool visible) { detail::Host().pointerVisible = visible; }

void DrawCursor(Framebuffer& picture, int x, int y)
{
    const CursorImage& image = ArrowCursor();
    for (int row = 0; row < image.height; ++row) {
        const int py = y - image.hotY + row;
        // Clipping is done row by row and pixel by pixel, so an arrow partly off the picture still
        // draws the part that is inside.
        if (py < 0 || py >= picture.height()) continue;
        for (int col = 0; col < image.width; ++col) {
            const int px = x - image.hotX + col;
            if (px < 0 || px >= picture.width()) continue;
            const char c = image.rows[row][static_cast<size_t>(col)];
            // A space writes nothing, which leaves the picture showing through.
            if (c == 'X') picture.row(py)[px] = 0x000000;
            if (c == '.') picture.row(py)[px] = 0xFFFFFF;
        }
    }
    // Covers the whole arrow without clipping: at x = -5 it spans -5 to 7.
    picture.markDirty({x - image.hotX, y - image.hotY, x - image.hotX + image.width, y - image.hotY + image.height});
}

}  // namespace emu::display
