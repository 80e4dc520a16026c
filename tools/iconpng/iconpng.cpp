// iconpng ICO SIZE OUT.png: the 32 x 32 image of a .ico file as a square RGBA PNG of SIZE pixels,
// for the desktop's icon themes. Sizes other than 32 are resampled by area (each new pixel is the
// average of the part of the icon it covers, weighted by how opaque each part is).
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display/screenshot.h"
#include "platform/gdi/icon.h"

namespace {

std::vector<uint32_t> Resample(const std::vector<uint32_t>& from, int fromSize, int size)
{
    std::vector<uint32_t> to(static_cast<size_t>(size) * static_cast<size_t>(size));
    // In units of 1/(fromSize*size) of a pixel, so that every edge falls on a whole number.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double a = 0, r = 0, g = 0, b = 0, area = 0;
            const int left = x * fromSize, right = (x + 1) * fromSize;
            const int top = y * fromSize, bottom = (y + 1) * fromSize;
            for (int sy = top / size; sy * size < bottom; ++sy) {
                const int h = std::min(bottom, (sy + 1) * size) - std::max(top, sy * size);
                for (int sx = left / size; sx * size < right; ++sx) {
                    const int w = std::min(right, (sx + 1) * size) - std::max(left, sx * size);
                    const uint32_t p = from[static_cast<size_t>(sy * fromSize + sx)];
                    const double weight = static_cast<double>(w) * h;
                    const double alpha = (p >> 24) / 255.0;
                    a += alpha * weight;
                    r += ((p >> 16) & 0xFF) * alpha * weight;
                    g += ((p >> 8) & 0xFF) * alpha * weight;
                    b += (p & 0xFF) * alpha * weight;
                    area += weight;
                }
            }
            auto channel = [](double v) { return static_cast<uint32_t>(std::min(255.0, v + 0.5)); };
            const uint32_t alpha = channel(255.0 * a / area);
            const uint32_t pixel = a > 0 ? (channel(r / a) << 16) | (channel(g / a) << 8) | channel(b / a) : 0;
            to[static_cast<size_t>(y * size + x)] = (alpha << 24) | (alpha ? pixel : 0);
        }
    }
    return to;
}

}  // namespace

int main(int argc, char** argv)
{
    int size = 0;
    const std::string sizeText = argc == 4 ? argv[2] : "";
    const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (argc != 4 || ec != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 || size > 512) {
        std::fprintf(stderr, "usage: iconpng ICO SIZE OUT.png (SIZE 1 to 512)\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<uint32_t> icon = emu::gdi::IconPixels(bytes);
    if (icon.empty()) {
        std::fprintf(stderr, "iconpng: %s holds no 32 x 32 icon\n", argv[1]);
        return 1;
    }
    const int from = emu::gdi::kIconSize;
    const std::vector<uint32_t> picture = size == from ? icon : Resample(icon, from, size);
    if (!emu::display::SavePngWithAlpha(size, size, picture, argv[3])) {
        std::fprintf(stderr, "iconpng: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
