// Regions: sets of pixels kept as a list of non-overlapping rectangles. USER builds visible and
// update regions with them; device contexts clip to them.
#pragma once

#include <vector>

#include "platform/win16/types.h"

namespace emu::gdi {

// A half-open rectangle: left <= x < right, top <= y < bottom. Host ints, so arithmetic on
// screen coordinates never wraps.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect intersect(const Rect& other) const;
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

Rect FromRECT(const RECT& r);
RECT ToRECT(const Rect& r);

class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);

    bool empty() const { return rects_.empty(); }
    // The rectangles, disjoint, in no promised order.
    const std::vector<Rect>& rects() const { return rects_; }
    Rect bounds() const;
    bool contains(int x, int y) const;
    int area() const;

    void unite(const Rect& r);
    void unite(const Region& other);
    void subtract(const Rect& r);
    void subtract(const Region& other);
    void intersect(const Rect& r);
    void intersect(const Region& other);
    void offset(int dx, int dy);
    void clear() { rects_.clear(); }

private:
    std::vector<Rect> rects_;
};

}  // namespace emu::gdi
