// USER's drawing calls: FillRect, FrameRect, InvertRect and DrawText, on GDI's pixel work.
#include <algorithm>
#include <string>

#include "platform/gdi/draw.h"
#include "platform/user/windows/metrics.h"

// The brush may also be a colour index plus one, which BackgroundBrush turns into a real brush.
// FrameRect and the erasing of backgrounds fill through here, so they accept the same values.
int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (rect == nullptr || brush == 0) {
        return 0;
    }
    HBRUSH b = emu::user::BackgroundBrush(brush);
    HGDIOBJ old = SelectObject(dc, b);
    // A DC that takes no brush gives 0, and nothing is painted.
    if (old == 0) {
        return 0;
    }
    // Right and bottom are exclusive: left 10 and right 30 fill 20 pixels.
    PatBlt(dc, rect->left, rect->top, static_cast<int16_t>(rect->right - rect->left),
           static_cast<int16_t>(rect->bottom - rect->top), PATCOPY);
    // The caller's brush goes back, so the DC leaves as it came.
    SelectObject(dc, old);
    return 1;
}

// The sides lie inside the rectangle, one pixel thick. For {0, 0, 10, 5} the top is row 0 and the
// bottom row 4. Corners are filled twice, which changes nothing with a plain copy of the brush. An
// empty rectangle gives 0.
int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) {
        return 0;
    }
    const RECT& r = *rect;
    RECT sides[4] = {{r.left, r.top, r.right, static_cast<int16_t>(r.top + 1)},
                     {r.left, static_cast<int16_t>(r.bottom - 1), r.right, r.bottom},
                     {r.left, r.top, static_cast<int16_t>(r.left + 1), r.bottom},
                     {static_cast<int16_t>(r.right - 1), r.top, r.right, r.bottom}};
    for (const RECT& s : sides) {
        if (FillRect(dc, &s, brush) == 0) {
            return 0;
        }
    }
    return 1;
}

void InvertRect(HDC dc, const RECT* rect)
{
    if (rect != nullptr) {
        emu::gdi::InvertRectArea(dc, emu::gdi::FromRECT(*rect));
    }
}

int16_t DrawText(HDC dc, LPCSTR text, int16_t length, LPRECT rect, UINT format)
{
    if (text == nullptr || rect == nullptr) {
        return 0;
    }
    // A negative length means the text ends at its NUL; otherwise exactly that many bytes are
    // taken.
    std::string line = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    // One line: the text stops at the first line break.
    if (auto cut = line.find_first_of("\r\n"); cut != std::string::npos && (format & DT_SINGLELINE) == 0) {
        line.resize(cut);
    }
    // The same setting goes to measuring and drawing, so the width used for placing matches what
    // is drawn.
    bool mnemonics = (format & DT_NOPREFIX) == 0;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int width = emu::gdi::TextLineWidth(dc, line, mnemonics);
    int height = tm.tmHeight;
    // Left and top stay, right and bottom are set from the text, and nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->right = static_cast<int16_t>(rect->left + width);
        rect->bottom = static_cast<int16_t>(rect->top + height);
        return static_cast<int16_t>(height);
    }
    int x = rect->left;
    if (format & DT_CENTER) {
        // In a rectangle from 100 to 200 a text 40 wide starts at 130. One that is 140 wide starts
        // at 80, left of the rectangle.
        x = rect->left + (rect->right - rect->left - width) / 2;
    } else if (format & DT_RIGHT) {
        x = rect->right - width;
    }
    int y = rect->top;
    // Vertical placing needs DT_SINGLELINE; without it the text stays at the top.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) {
        y = rect->top + (rect->bottom - rect->top - height) / 2;
    } else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) {
        y = rect->bottom - height;
    }
    COLORREF color = GetTextColor(dc);
    if (GetBkMode(dc) == OPAQUE) {
        // The background is filled first, as it would cover the characters otherwise.
        emu::gdi::FillRectColor(dc, {x, y, x + width, y + height}, GetBkColor(dc));
    }
    if (format & DT_NOCLIP) {
        emu::gdi::DrawTextLine(dc, x, y, line, color, mnemonics);
    } else {
        // Clipped to the rectangle: draw only the characters that fit wholly inside it.
        std::string shown = line;
        int left = rect->left, right = rect->right;
        while (!shown.empty() && (x < left || x + emu::gdi::TextLineWidth(dc, shown, mnemonics) > right) &&
               (format & (DT_CENTER | DT_RIGHT)) == 0) {
            shown.pop_back();
        }
        emu::gdi::DrawTextLine(dc, x, y, shown, color, mnemonics);
    }
    return static_cast<int16_t>(height);
}
