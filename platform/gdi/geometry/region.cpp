/*
 * Does the arithmetic on half-open rectangles and on pixel sets stored as lists of them. Adding
 * and subtracting both rest on one helper that splits a rectangle around a cut, while intersecting
 * clips piece against piece. The stored pieces are non-empty and never overlap, and every
 * operation here relies on that and preserves it. Edits that can leave neighbours with a common
 * edge finish by joining them, so the same pixels may be held as different lists.
 */
#include "platform/gdi/geometry/region.h"

#include <algorithm>
#include <climits>

namespace emu::gdi {

Rect Rect::intersect(const Rect& other) const
{
    Rect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
           std::min(bottom, other.bottom)};
    // Rectangles that don't meet give crossed edges: {0,0,2,2} with {5,5,8,8} makes {5,5,2,2}.
    // Returning the zero rectangle gives every miss the same value.
    return r.empty() ? Rect{} : r;
}

Rect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

RECT ToRECT(const Rect& r)
{
    // A bare cast would wrap 40000 to -25536 and turn the rectangle inside out; clamping gives
    // 32767.
    auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    return {clamp16(r.left), clamp16(r.top), clamp16(r.right), clamp16(r.bottom)};
}

namespace {

// Appends to out the parts of piece that lie outside cut (at most four bands).
void AppendDifference(const Rect& piece, const Rect& cut, std::vector<Rect>& out)
{
    const Rect common = piece.intersect(cut);
    if (common.empty()) {
        out.push_back(piece);
        return;
    }
    // The top and bottom bands take the piece's full width and the side bands only the common
    // height, so no corner is covered twice. Cutting {3,3,6,6} from {0,0,10,10} leaves {0,0,10,3},
    // {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
    if (piece.top < common.top) out.push_back({piece.left, piece.top, piece.right, common.top});
    if (common.bottom < piece.bottom) out.push_back({piece.left, common.bottom, piece.right, piece.bottom});
    if (piece.left < common.left) out.push_back({piece.left, common.top, common.left, common.bottom});
    if (common.right < piece.right) out.push_back({common.right, common.top, piece.right, common.bottom});
}

// Joins rectangles that share a whole edge, so that repeated operations do not splinter a
// region into ever smaller pieces.
void Coalesce(std::vector<Rect>& rects)
{
    bool merged = true;
    while (merged && rects.size() > 1) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                Rect& a = rects[i];
                const Rect& b = rects[j];
                bool joined = false;
                if (a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left)) {
                    a.left = std::min(a.left, b.left);
                    a.right = std::max(a.right, b.right);
                    joined = true;
                } else if (a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top)) {
                    a.top = std::min(a.top, b.top);
                    a.bottom = std::max(a.bottom, b.bottom);
                    joined = true;
                }
                if (joined) {
                    // Erasing invalidates b and shifts the later indexes, so the scan starts over.
                    // The grown rectangle may now also fit one that was passed earlier. Each join
                    // removes an entry, so the loop ends.
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
}

}  // namespace

Region::Region(const Rect& r)
{
    // An empty rectangle is never stored, which lets empty() test just the list.
    if (!r.empty()) rects_.push_back(r);
}

Rect Region::bounds() const
{
    // Without this, an empty region would return the inverted starting values below.
    if (rects_.empty()) return {};
    Rect b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Rect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::contains(int x, int y) const
{
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& r) { return r.contains(x, y); });
}

int Region::area() const
{
    int total = 0;
    // A plain sum is right only because the pieces are disjoint.
    for (const Rect& r : rects_) total += r.width() * r.height();
    return total;
}

void Region::unite(const Rect& r)
{
    if (r.empty()) return;
    // A rectangle already covered by one piece adds nothing (the screen's dirty area, once it is
    // the whole screen, takes every drawing call this way).
    for (const Rect& existing : rects_) {
        if (existing.left <= r.left && existing.top <= r.top && r.right <= existing.right &&
            r.bottom <= existing.bottom) {
            return;
        }
    }
    // Only the parts of r not yet covered are added, which keeps the list disjoint.
    std::vector<Rect> pieces{r};
    std::vector<Rect> next;
    // Each existing rectangle trims what is left of r. With {0,0,10,10} held, adding {5,0,15,10}
    // leaves {10,0,15,10}, which is then joined into {0,0,15,10}.
    for (const Rect& existing : rects_) {
        next.clear();
        for (const Rect& piece : pieces) AppendDifference(piece, existing, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
    Coalesce(rects_);
}

void Region::unite(const Region& other)
{
    if (&other == this) return;
    for (const Rect& r : other.rects_) unite(r);
}

void Region::subtract(const Rect& r)
{
    if (r.empty() || rects_.empty()) return;
    std::vector<Rect> out;
    out.reserve(rects_.size() + 4);
    for (const Rect& piece : rects_) AppendDifference(piece, r, out);
    rects_.swap(out);
    Coalesce(rects_);
}

void Region::subtract(const Region& other)
{
    // The loop below would walk the very list that each subtraction replaces.
    if (&other == this) {
        rects_.clear();
        return;
    }
    for (const Rect& r : other.rects_) subtract(r);
}

void Region::intersect(const Rect& r)
{
    std::vector<Rect> out;
    for (const Rect& piece : rects_) {
        // An empty r meets nothing and so empties the region, whereas uniting or subtracting one
        // changes nothing.
        const Rect common = piece.intersect(r);
        if (!common.empty()) out.push_back(common);
    }
    rects_.swap(out);
}

void Region::intersect(const Region& other)
{
    if (&other == this) return;
    // The pieces of two disjoint lists cut pairwise are disjoint again.
    std::vector<Rect> out;
    for (const Rect& a : rects_) {
        for (const Rect& b : other.rects_) {
            const Rect common = a.intersect(b);
            if (!common.empty()) out.push_back(common);
        }
    }
    rects_.swap(out);
    Coalesce(rects_);
}

void Region::offset(int dx, int dy)
{
    for (Rect& r : rects_) r = r.offset(dx, dy);
}

}  // namespace emu::gdi
