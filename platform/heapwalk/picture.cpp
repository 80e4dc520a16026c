// The grid picture of a segment and its legend.
#include "platform/heapwalk/picture.h"

#include <algorithm>

#include "platform/gdi/draw.h"

namespace emu::heapwalk {
namespace {

constexpr DWORD kFirstBytesPerCell = 16;
// The end of the doubling in LayOutPicture. At this scale a segment of up to 64K is a single cell.
constexpr DWORD kLargestBytesPerCell = 0x10000;
constexpr COLORREF kOutline = RGB(0, 0, 0);
constexpr COLORREF kGrid = RGB(192, 192, 192);  // the gaps between cells, so free cells show on white

// Being discardable matters only for a moveable block. The return after the switch catches a value
// outside the enumeration and draws it as no part of the heap.
CellKind KindOf(const LocalRow& row)
{
    switch (row.kind) {
    case LocalBlockKind::Free:
        return CellKind::Free;
    case LocalBlockKind::Moveable:
        return row.discardable ? CellKind::Discardable : CellKind::Moveable;
    case LocalBlockKind::Fixed:
        return CellKind::Fixed;
    case LocalBlockKind::HandleTable:
        return CellKind::HandleTable;
    case LocalBlockKind::Information:
        return CellKind::HeapInfo;
    }
    return CellKind::Outside;
}

bool Pinned(const LocalRow& row) { return row.kind == LocalBlockKind::Fixed || row.lockCount != 0; }

// The marks of a step, inside the outline and around the centre pixel, so that both the block's
// colour and its outline stay readable: a ring for a block the step touched, a cross where one
// lay before it.
void DrawStepMarks(HDC dc, const gdi::Rect& r, const Cell& cell)
{
    if (cell.touched) {
        // A ring three pixels wide, from +2 to +4, around the centre pixel at +3 of the
        // seven-pixel cell.
        gdi::FrameRectColor(dc, {r.left + 2, r.top + 2, r.left + 5, r.top + 5}, kStepMarkColor);
    }
    if (cell.formerPlace) {
        // The second pixel mirrors the first about column 3: d = 1 sets columns 1 and 5. Leaving
        // out 3 spares the centre, and leaving out 0 and 6 spares the outline.
        for (int d : {1, 2, 4, 5}) {
            SetPixel(dc, static_cast<int16_t>(r.left + d), static_cast<int16_t>(r.top + d), kStepMarkColor);
            SetPixel(dc, static_cast<int16_t>(r.left + 6 - d), static_cast<int16_t>(r.top + d), kStepMarkColor);
        }
    }
}

}  // namespace

COLORREF CellColor(CellKind kind)
{
    switch (kind) {
    case CellKind::Outside:
        return RGB(128, 128, 128);
    case CellKind::Free:
        return RGB(255, 255, 255);
    case CellKind::Moveable:
        return RGB(0, 128, 0);
    case CellKind::Discardable:
        return RGB(0, 255, 255);
    case CellKind::Fixed:
        return RGB(255, 0, 0);
    case CellKind::HandleTable:
        return RGB(255, 255, 0);
    case CellKind::HeapInfo:
        return RGB(255, 0, 255);
    }
    return RGB(0, 0, 0);
}

const char* CellKindName(CellKind kind)
{
    switch (kind) {
    case CellKind::Outside:
        return "Not heap";
    case CellKind::Free:
        return "Free";
    case CellKind::Moveable:
        return "Moveable";
    case CellKind::Discardable:
        return "Discardable";
    case CellKind::Fixed:
        return "Fixed";
    case CellKind::HandleTable:
        return "Handle table";
    case CellKind::HeapInfo:
        return "Heap info";
    }
    return "?";
}

const std::vector<CellKind>& AllCellKinds()
{
    static const std::vector<CellKind> kinds = {CellKind::Free,   CellKind::Moveable,    CellKind::Discardable,
                                                CellKind::Fixed,  CellKind::HandleTable, CellKind::HeapInfo,
                                                CellKind::Outside};
    return kinds;
}

// Does not check the index. With 10 columns and left at 4, cell 13 is column 3 of row 1, so x is 4
// + 24 = 28 and its right edge 35, one pixel short of the next cell.
RECT PictureLayout::cellRect(int index) const
{
    const int x = left + (index % columns) * kCellPixels;
    const int y = top + (index / columns) * kCellPixels;
    return RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + kCellPixels - 1),
                static_cast<int16_t>(y + kCellPixels - 1)};
}

int PictureLayout::cellOf(DWORD offset) const
{
    if (offset >= segmentSize) {
        return -1;
    }
    return static_cast<int>(offset / bytesPerCell);
}

// A gap pixel counts for the cell to its left or above. There is no check against the bottom:
// places past the last cell fail the size test instead. For 1000 bytes at 16 a cell, index 62
// starts at 992 and is valid, while 63 would start at 1008 and gives -1.
int PictureLayout::cellAt(int x, int y) const
{
    if (x < left || y < top || x >= left + columns * kCellPixels) {
        return -1;
    }
    const int index = ((y - top) / kCellPixels) * columns + (x - left) / kCellPixels;
    return DWORD(index) * bytesPerCell < segmentSize ? index : -1;
}

PictureLayout LayOutPicture(DWORD segmentSize, int left, int top, int width, int maxHeight)
{
    PictureLayout layout;
    layout.left = left;
    layout.top = top;
    layout.segmentSize = segmentSize;
    layout.columns = std::max(1, width / PictureLayout::kCellPixels);
    const int maxRows = std::max(1, maxHeight / PictureLayout::kCellPixels);
    // Takes the finest scale that fits. A 64K segment in 80 columns and at most 16 rows needs 52
    // rows at 16 bytes, 26 at 32 and 13 at 64, where it stops. At the largest scale the loop ends
    // whether the rows fit or not.
    for (layout.bytesPerCell = kFirstBytesPerCell;; layout.bytesPerCell *= 2) {
        const DWORD cells = (segmentSize + layout.bytesPerCell - 1) / layout.bytesPerCell;
        layout.rows = static_cast<int>((cells + layout.columns - 1) / layout.columns);
        if (layout.rows <= maxRows || layout.bytesPerCell >= kLargestBytesPerCell) {
            break;
        }
    }
    return layout;
}

// Works in passes, each over the result of the last: the heap's range, then the blocks, then the
// former places. An invalid view leaves every cell as Outside.
std::vector<Cell> CellsOf(const LocalWalkView& view, const PictureLayout& layout)
{
    const DWORD size = layout.segmentSize;
    // Rounded up, so a last cell only partly inside the segment still counts, as it does in
    // cellAt.
    const int count = static_cast<int>((size + layout.bytesPerCell - 1) / layout.bytesPerCell);
    std::vector<Cell> cells(static_cast<size_t>(count));
    if (!view.valid) {
        return cells;
    }
    // Bytes of the heap that no block holds (its end sentinel) are the heap's own.
    for (int i = 0; i < count; ++i) {
        const DWORD first = DWORD(i) * layout.bytesPerCell;
        if (first >= view.heapStart && first < view.heapEnd) {
            cells[static_cast<size_t>(i)].kind = CellKind::HeapInfo;
        }
    }
    // Blocks are in address order, so each cell is set by the block that holds its first byte.
    for (size_t r = 0; r < view.rows.size(); ++r) {
        const LocalRow& row = view.rows[r];
        // Such a row claims no cells, so whatever lies at its addresses keeps its own colour.
        if (row.discarded || row.end <= row.arena) {
            continue;
        }
        // Rounds up to the first cell that starts inside the block. At 16 bytes a cell, a block
        // from 100 to 150 gets cells 7 to 9, which start at 112, 128 and 144. One from 100 to 110
        // gets none, so a small block may be missing from the picture.
        const DWORD firstCell = (DWORD{row.arena} + layout.bytesPerCell - 1) / layout.bytesPerCell;
        for (DWORD c = firstCell; c < DWORD(count) && c * layout.bytesPerCell < row.end; ++c) {
            Cell& cell = cells[c];
            cell.kind = KindOf(row);
            cell.pinned = Pinned(row);
            cell.row = static_cast<int>(r);
            cell.touched = !row.mark.empty();
        }
    }
    for (const auto& [arena, end] : view.formerPlaces) {
        const DWORD firstCell = (DWORD{arena} + layout.bytesPerCell - 1) / layout.bytesPerCell;
        for (DWORD c = firstCell; c < DWORD(count) && c * layout.bytesPerCell < end; ++c) {
            // Only the flag is set: kind and row still belong to the block that lies there in the
            // step shown.
            cells[c].formerPlace = true;
        }
    }
    return cells;
}

void DrawPicture(HDC dc, const PictureLayout& layout, const std::vector<Cell>& cells, int selectedRow)
{
    if (cells.empty() || layout.rows == 0) {
        return;
    }
    // With 1024 cells in 13 rows of 80, the last row holds 1024 - 960 = 64.
    const int lastRowCells = static_cast<int>(cells.size()) - (layout.rows - 1) * layout.columns;
    const int right = layout.left + layout.columns * PictureLayout::kCellPixels;
    const int bottom = layout.top + layout.height();
    // The grid colour goes down in two pieces, the full rows and then the last row only as far as
    // its cells reach, so no grey shows beside a short last row. Starting one pixel early gives
    // the left and top edges a line like the gaps between cells.
    gdi::FillRectColor(dc, {layout.left - 1, layout.top - 1, right, bottom - PictureLayout::kCellPixels}, kGrid);
    gdi::FillRectColor(dc,
                       {layout.left - 1, bottom - PictureLayout::kCellPixels - 1,
                        layout.left + std::max(0, lastRowCells) * PictureLayout::kCellPixels, bottom},
                       kGrid);
    for (size_t i = 0; i < cells.size(); ++i) {
        const gdi::Rect r = gdi::FromRECT(layout.cellRect(static_cast<int>(i)));
        const Cell& cell = cells[i];
        // The order matters from here on: the fill would wipe out the outline, marks and dots if
        // it came after them.
        gdi::FillRectColor(dc, r, CellColor(cell.kind));
        if (cell.pinned) {
            gdi::FrameRectColor(dc, r, kOutline);
        }
        DrawStepMarks(dc, r, cell);
        // Every cell of the selected block is ringed, as they share its row. The test for 0 or
        // more keeps a selection of -1 from matching all the cells without a block.
        if (selectedRow >= 0 && cell.row == selectedRow) {
            // The selected block: a dotted ring, inside any outline, so its colour stays readable.
            gdi::DrawFocusDots(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
        }
    }
}

int DrawLegend(HDC dc, int x, int y, int lineHeight)
{
    // Leaves two pixels above and below the box on a usual line: a height of 16 gives a swatch of
    // 12. The minimum of 4 keeps the colour visible with a tiny font.
    const int swatch = std::max(4, lineHeight - 4);
    for (CellKind kind : AllCellKinds()) {
        const gdi::Rect box{x, y + (lineHeight - swatch) / 2, x + swatch, y + (lineHeight - swatch) / 2 + swatch};
        gdi::FillRectColor(dc, box, CellColor(kind));
        gdi::FrameRectColor(dc, box, kOutline);
        x += swatch + 3;
        x += gdi::DrawTextLine(dc, x, y, CellKindName(kind), GetSysColor(COLOR_WINDOWTEXT), false) + 8;
    }
    return lineHeight;
}

}  // namespace emu::heapwalk
