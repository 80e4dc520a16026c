// Region operations against a bitmap model: every pixel of a small field is tracked as a bool.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gdi/geometry/region.h"

namespace {

using emu::gdi::Rect;
using emu::gdi::Region;

// Applies the same random operations to a Region and to a plain grid of bools, then compares them
// pixel by pixel after each step. The grid is slow but simple enough to serve as the reference.
// Operands are cut to the field before use, since the grid can't record anything beyond it. Two
// further tests check fixed cases: moving, combining a region with itself, and converting to
// 16-bit rectangles.
constexpr int kField = 40;  // coordinates run a little outside it to catch edge cases

struct Bitmap {
    std::vector<bool> bits = std::vector<bool>(kField * kField, false);
    // Row by row, so (3, 2) is bit 83. There is no range check: callers must test the coordinates
    // first.
    bool at(int x, int y) const { return bits[static_cast<size_t>(y * kField + x)]; }
    // Visits the whole field, not just the rectangle, because intersecting must also clear the
    // pixels outside it.
    void apply(const Rect& r, int op)
    {  // 0 unite, 1 subtract, 2 intersect
        for (int y = 0; y < kField; ++y) {
            for (int x = 0; x < kField; ++x) {
                const bool in = r.contains(x, y);
                const size_t i = static_cast<size_t>(y * kField + x);
                if (op == 0) bits[i] = bits[i] || in;
                if (op == 1) bits[i] = bits[i] && !in;
                if (op == 2) bits[i] = bits[i] && in;
            }
        }
    }
};

// Sorts each pair of coordinates so that left <= right and top <= bottom. Equal ones give an empty
// rectangle, which the operations must cope with.
Rect RandomRect(std::mt19937& rng)
{
    std::uniform_int_distribution<int> coord(-3, kField + 3);
    int a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

void ExpectSame(const Region& region, const Bitmap& model)
{
    // Disjointness: the area equals the number of covered pixels.
    int covered = 0;
    // Scans four pixels beyond the field on each side, where the region must contain nothing.
    for (int y = -4; y < kField + 4; ++y) {
        for (int x = -4; x < kField + 4; ++x) {
            const bool inField = x >= 0 && y >= 0 && x < kField && y < kField;
            const bool expected = inField && model.at(x, y);
            if (region.contains(x, y) != expected) {
                // FAIL leaves only this function, so the caller has to look for the failure
                // itself.
                FAIL() << "pixel " << x << "," << y << " should be " << (expected ? "in" : "out");
            }
            covered += expected;
        }
    }
    EXPECT_EQ(region.area(), covered);
    for (const Rect& r : region.rects()) EXPECT_FALSE(r.empty());
}

TEST(Region, RandomOperationsMatchBitmapModel)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        Region region;
        Bitmap model;
        for (int step = 0; step < 25; ++step) {
            Rect r = RandomRect(rng);
            // Rectangles are kept within the field so the model can hold them.
            r = r.intersect({0, 0, kField, kField});
            // Three of the four values apply a single rectangle; 3 combines two whole regions.
            const int op = static_cast<int>(rng() % 4);
            if (op == 3) {
                // Region against region: build a second one from a few rectangles.
                Region other;
                Bitmap otherModel;
                for (int k = 0; k < 3; ++k) {
                    const Rect o = RandomRect(rng).intersect({0, 0, kField, kField});
                    other.unite(o);
                    otherModel.apply(o, 0);
                }
                const int regionOp = static_cast<int>(rng() % 3);
                if (regionOp == 0) region.unite(other);
                if (regionOp == 1) region.subtract(other);
                if (regionOp == 2) region.intersect(other);
                // Both grids have the same layout, so combining them bit by bit matches the region
                // operation.
                for (size_t i = 0; i < model.bits.size(); ++i) {
                    if (regionOp == 0) model.bits[i] = model.bits[i] || otherModel.bits[i];
                    if (regionOp == 1) model.bits[i] = model.bits[i] && !otherModel.bits[i];
                    if (regionOp == 2) model.bits[i] = model.bits[i] && otherModel.bits[i];
                }
            } else {
                if (op == 0) region.unite(r);
                if (op == 1) region.subtract(r);
                if (op == 2) region.intersect(r);
                model.apply(r, op);
            }
            // Checking after each step makes the first wrong operation the one reported.
            ExpectSame(region, model);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(Region, OffsetBoundsAndSelfOperations)
{
    Region region(Rect{0, 0, 10, 10});
    region.subtract(Rect{2, 2, 4, 4});
    region.offset(5, -3);
    EXPECT_EQ(region.bounds(), (Rect{5, -3, 15, 7}));
    // The hole's corner (2, 2) moved by (5, -3) to (7, -1).
    EXPECT_FALSE(region.contains(7, -1));
    EXPECT_TRUE(region.contains(5, -3));
    // 10 x 10 less the 2 x 2 hole; moving doesn't change it.
    EXPECT_EQ(region.area(), 96);

    Region copy = region;
    // The operand is the region being changed, so the operation must not lose its input while
    // writing the result.
    region.unite(region);
    EXPECT_EQ(region.area(), 96);
    region.intersect(region);
    EXPECT_EQ(region.area(), 96);
    region.subtract(region);
    EXPECT_TRUE(region.empty());
    // The copy has its own contents and survives the emptying of the original.
    EXPECT_EQ(copy.area(), 96);
    EXPECT_TRUE(Region(Rect{3, 3, 3, 9}).empty());
}

TEST(Region, RectConversionClampsToSixteenBits)
{
    // Plain truncation would turn -40000 into 25536 and 40000 into -25536, swapping left and
    // right.
    const RECT r = emu::gdi::ToRECT({-40000, 1, 40000, 2});
    EXPECT_EQ(r.left, -32768);
    EXPECT_EQ(r.right, 32767);
    EXPECT_EQ(emu::gdi::FromRECT(RECT{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
}

}  // namespace
