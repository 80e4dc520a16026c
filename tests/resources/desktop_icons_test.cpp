// The icons installed for the desktop: the program's own icon (its first icon resource) at 16,
// 32 and 48 pixels, as tools/iconpng made them at build time.
#include <gtest/gtest.h>

#include <string>

#include "platform/display/screenshot.h"
#include "platform/gdi/icon.h"
#include "platform/user/resources/resource_set.h"
#include "platform/win16.h"

namespace {

TEST(DesktopIcons, AreTheProgramsIconAtEachSize)
{
    const auto& groups = emu::ProgramResources().icons;
    ASSERT_FALSE(groups.empty());
    const std::vector<uint32_t> icon = emu::gdi::IconPixels(groups.front().icoFile);
    ASSERT_EQ(icon.size(), 32u * 32u);
    // The PNGs read back as RGB: a transparent pixel is black there.
    auto rgb = [](uint32_t argb) { return (argb >> 24) ? (argb & 0xFFFFFF) : 0u; };
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const auto png = emu::display::LoadPng(std::string(TARVEL_ICON_DIR) + "/" + dir + "/tarvel.png");
        ASSERT_TRUE(png.has_value());
        ASSERT_EQ(png->width(), size);
        ASSERT_EQ(png->height(), size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Where the icon is one opaque colour under the whole new pixel, the PNG has it.
                const int x0 = x * 32 / size, x1 = ((x + 1) * 32 - 1) / size;
                const int y0 = y * 32 / size, y1 = ((y + 1) * 32 - 1) / size;
                const uint32_t first = icon[static_cast<size_t>(y0 * 32 + x0)];
                bool uniform = (first >> 24) != 0;
                for (int sy = y0; sy <= y1; ++sy) {
                    for (int sx = x0; sx <= x1; ++sx) {
                        uniform = uniform && icon[static_cast<size_t>(sy * 32 + sx)] == first;
                    }
                }
                if (size == 32 || uniform) {
                    ASSERT_EQ(png->pixel(x, y), rgb(size == 32 ? icon[static_cast<size_t>(y * 32 + x)] : first))
                        << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
