// The picture of a segment: a grid of cells, each standing for the same number of bytes, row
// after row from offset 0 to the segment's end, each cell in the colour of the block that holds
// its first byte. Cells of fixed and locked blocks carry a dark outline: they cannot move. When
// the walk shows a step of the heap's history, the cells of the blocks it touched carry a small
// blue ring around their centre, and the cells where a block it moved, freed or discarded lay
// before it a blue cross.
#pragma once

#include <optional>
#include <vector>

#include "platform/heapwalk/listing.h"

namespace emu::heapwalk {

enum class CellKind : uint8_t {
    Outside,  // not part of the heap: reserved bytes, static data, stack, past the heap
    Free,
    Moveable,
    Discardable,  // moveable and discardable
    Fixed,
    HandleTable,
    HeapInfo,  // the heap's information block and its end sentinel
};
COLORREF CellColor(CellKind kind);
const char* CellKindName(CellKind kind);
// Every kind, in the order the legend shows them.
const std::vector<CellKind>& AllCellKinds();

struct Cell {
    CellKind kind = CellKind::Outside;
    bool pinned = false;       // fixed or locked: outlined
    int row = -1;              // the local walk's row of the block, -1 for none
    bool touched = false;      // the step shown changed the block that holds it
    bool formerPlace = false;  // a block the step moved, freed or discarded lay here before it
};
inline constexpr COLORREF kStepMarkColor = RGB(0, 0, 255);

// How the grid lies in the window: `area` is where it may go (client coordinates); it takes
// the whole width and at most `maxHeight` pixels, doubling the bytes a cell stands for until the
// segment fits.
struct PictureLayout {
    int left = 0;
    int top = 0;
    int columns = 1;
    int rows = 0;
    DWORD bytesPerCell = 16;
    DWORD segmentSize = 0;

    int height() const { return rows * kCellPixels; }
    int cellCount() const { return rows * columns; }
    // The cell's rectangle, its right and bottom pixel left as a gap.
    RECT cellRect(int index) const;
    // The cell holding a segment offset, or -1 past the segment.
    int cellOf(DWORD offset) const;
    // The cell under a point, or -1.
    int cellAt(int x, int y) const;

    static constexpr int kCellPixels = 8;
};
PictureLayout LayOutPicture(DWORD segmentSize, int left, int top, int width, int maxHeight);

// What each cell of the layout shows for this walk.
std::vector<Cell> CellsOf(const LocalWalkView& view, const PictureLayout& layout);

// Draws the cells into a device context (client coordinates of its window).
void DrawPicture(HDC dc, const PictureLayout& layout, const std::vector<Cell>& cells, int selectedRow);
// Draws the legend: a swatch and the name of each kind, in one line at x, y; returns its height.
int DrawLegend(HDC dc, int x, int y, int lineHeight);

}  // namespace emu::heapwalk
