// Where tiled and cascaded windows go (see arrange.h).
#include "platform/user/windows/arrange.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/user/windows/window.h"
#include "platform/win16.h"

namespace emu::user {

std::vector<gdi::Rect> TiledPlaces(int n, const gdi::Rect& area, bool horizontal)
{
    std::vector<gdi::Rect> places;
    if (n <= 0) {
        return places;
    }
    const int width = area.width(), height = area.height();
    int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    int cols = (n + rows - 1) / rows;
    if (horizontal) {
        std::swap(rows, cols);
    }
    const int lines = horizontal ? rows : cols;
    for (int line = 0; line < lines; ++line) {
        const int inLine = n / lines + (line >= lines - n % lines ? 1 : 0);
        // A line is a column (a row when horizontal): `across` is its extent over the lines,
        // `along` the extent its windows share.
        const int across = horizontal ? height : width, along = horizontal ? width : height;
        const int a0 = across * line / lines, a1 = across * (line + 1) / lines;
        for (int j = 0; j < inLine && static_cast<int>(places.size()) < n; ++j) {
            const int b0 = along * j / inLine, b1 = along * (j + 1) / inLine;
            gdi::Rect r = horizontal ? gdi::Rect{b0, a0, b1, a1} : gdi::Rect{a0, b0, a1, b1};
            places.push_back(r.offset(area.left, area.top));
        }
    }
    return places;
}

std::vector<gdi::Rect> CascadedPlaces(int n, const gdi::Rect& area)
{
    std::vector<gdi::Rect> places;
    if (n <= 0) {
        return places;
    }
    const int step = std::max(GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1, 1);
    const int maxSteps = std::max(1, std::min(area.width(), area.height()) / 2 / step);
    const int steps = std::min(n - 1, maxSteps);
    const int cx = area.width() - steps * step;
    const int cy = area.height() - steps * step;
    // The bottom window takes the first place, so that the topmost ends at the last one.
    for (int k = 0; k < n; ++k) {
        const int at = (n - 1 - k) % (maxSteps + 1);
        places.push_back(gdi::Rect{at * step, at * step, at * step + cx, at * step + cy}.offset(area.left, area.top));
    }
    return places;
}

}  // namespace emu::user
