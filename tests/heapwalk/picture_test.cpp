// The picture's layout: the finest scale that fits, and cells that map back to their offsets.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/heapwalk/picture.h"

namespace {

using emu::heapwalk::LayOutPicture;
using emu::heapwalk::PictureLayout;

// Each case is laid out at left 4, top 50, then checked for fit, for scale and for the round trip
// from offset to cell to pixels and back.
TEST(PictureLayout, TakesTheFinestScaleThatFitsAndMapsCellsBack)
{
    struct Case {
        DWORD segmentSize;
        int width, maxHeight;
    };
    const Case cases[] = {
        {16, 600, 160}, {4096, 600, 160}, {8192, 600, 40}, {0x10000, 600, 160}, {0x10000, 100, 16}, {3000, 8, 8},
    };
    for (const Case& c : cases) {
        const PictureLayout layout = LayOutPicture(c.segmentSize, 4, 50, c.width, c.maxHeight);
        // Rounded up so a partly filled last cell counts: at 16 bytes a cell, 3000 bytes need 188
        // cells, the last holding 8.
        const DWORD cells = (c.segmentSize + layout.bytesPerCell - 1) / layout.bytesPerCell;
        EXPECT_GE(static_cast<DWORD>(layout.cellCount()), cells) << c.segmentSize;
        // One row of cells is the least a picture can have, so a limit lower than that gives way
        // to it.
        EXPECT_LE(layout.height(), std::max(c.maxHeight, PictureLayout::kCellPixels)) << c.segmentSize;
        // 16 bytes a cell is the finest scale, so only coarser layouts have to justify themselves.
        if (layout.bytesPerCell > 16) {
            // Half as many bytes a cell would not have fitted (the width fixes the columns).
            const DWORD finerCells = (c.segmentSize + layout.bytesPerCell / 2 - 1) / (layout.bytesPerCell / 2);
            const int finerRows = static_cast<int>((finerCells + layout.columns - 1) / layout.columns);
            EXPECT_GT(finerRows * PictureLayout::kCellPixels, c.maxHeight) << c.segmentSize;
        }
        for (DWORD offset : {DWORD{0}, c.segmentSize / 2, c.segmentSize - 1}) {
            const int index = layout.cellOf(offset);
            ASSERT_GE(index, 0);
            const RECT r = layout.cellRect(index);
            EXPECT_EQ(layout.cellAt(r.left, r.top), index) << offset;
            // A RECT's right and bottom are exclusive, so the last pixel inside is one less each
            // way.
            EXPECT_EQ(layout.cellAt(r.right - 1, r.bottom - 1), index) << offset;
            EXPECT_LE(DWORD(index) * layout.bytesPerCell, offset);
            EXPECT_LT(offset, DWORD(index + 1) * layout.bytesPerCell);
        }
        // One past the end belongs to no cell, even when the last cell has room to spare.
        EXPECT_EQ(layout.cellOf(c.segmentSize), -1);
        EXPECT_EQ(layout.cellAt(3, 50), -1);  // left of the grid
    }
}

}  // namespace
