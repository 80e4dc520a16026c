// Drawing helpers of the dialog controls and message boxes, built on the public GDI calls.
#include "platform/user/dialogs/dialog_draw.h"

#include <algorithm>

#include "platform/user/windows/metrics.h"

namespace emu::user {

// Splits text into measured lines and paints them later, next to small fills and frames in system
// colours. LayOutText cuts the text at line breaks and hands each paragraph to WrapParagraph,
// which stores every line with its '&' marks removed and its pixel width. DrawTextLayout places
// the lines by those stored widths but measures the underline afresh, so the font selected into
// the DC must be the same in both calls. Coordinates are host integers until they are narrowed to
// 16 bits for GDI.
RECT MakeRect(int left, int top, int right, int bottom)
{
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                static_cast<int16_t>(bottom)};
}

void FillSysColor(HDC dc, const RECT& rect, int colorIndex)
{
    // An empty or inverted rectangle draws nothing. The brush comes from SysColorBrush and is not
    // deleted here, unlike the one DrawTextLayout creates for itself.
    if (rect.right > rect.left && rect.bottom > rect.top) {
        FillRect(dc, &rect, SysColorBrush(colorIndex));
    }
}

void FrameSysColor(HDC dc, const RECT& rect, int colorIndex)
{
    if (rect.right > rect.left && rect.bottom > rect.top) {
        FrameRect(dc, &rect, SysColorBrush(colorIndex));
    }
}

void DrawFocusFrame(HDC dc, const RECT& rect)
{
    // Every other pixel of the outline, inverted, so that the frame shows on any background.
    if (rect.right - rect.left < 2 || rect.bottom - rect.top < 2) {
        // In a rectangle one pixel high or wide, opposite edges would be the same pixels;
        // inverting them twice would wipe the frame out again.
        return;
    }
    auto dot = [dc](int x, int y) {
        if ((x + y) % 2 != 0) {
            return;
        }
        RECT one{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
                 static_cast<int16_t>(y + 1)};
        InvertRect(dc, &one);
    };
    for (int x = rect.left; x < rect.right; ++x) {
        dot(x, rect.top);
        dot(x, rect.bottom - 1);
    }
    // The rows above already covered the corners. Starting one pixel in keeps each corner from
    // being inverted a second time.
    for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
        dot(rect.left, y);
        dot(rect.right - 1, y);
    }
}

namespace {

// Removes the prefix marks of one line, noting which shown character is the mnemonic.
TextLine StripPrefix(const std::string& raw, bool prefix)
{
    TextLine line;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (prefix && raw[i] == '&' && i + 1 < raw.size()) {
            ++i;
            // Only the first mark sets the underline, and "&&" sets none. "Save &As" becomes "Save
            // As" with underline 5, an index into the shown text and not into the raw one.
            if (raw[i] != '&' && line.underline < 0) {
                line.underline = static_cast<int>(line.shown.size());
            }
        } else if (prefix && raw[i] == '&') {
            continue;  // a lone '&' at the end shows nothing
        }
        line.shown.push_back(raw[i]);
    }
    return line;
}

int Width(HDC dc, const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    // GDI takes a 16-bit count, so a longer text is measured by its first 32767 characters.
    int length = static_cast<int>(std::min<size_t>(text.size(), 0x7FFF));
    return LOWORD(GetTextExtent(dc, text.data(), static_cast<int16_t>(length)));
}

// Breaks one paragraph (no line breaks inside) into lines no wider than wrapWidth, at blanks.
void WrapParagraph(HDC dc, const std::string& raw, int wrapWidth, bool prefix, TextLayout& out)
{
    auto push = [&](const std::string& part) {
        TextLine line = StripPrefix(part, prefix);
        line.width = Width(dc, line.shown);
        out.lines.push_back(std::move(line));
    };
    if (wrapWidth <= 0) {
        push(raw);
        return;
    }
    size_t start = 0;
    while (true) {
        // Take words while the line fits; a single word too wide for a line stands alone.
        size_t end = start;
        size_t lastFit = std::string::npos;
        while (end <= raw.size()) {
            size_t next = raw.find(' ', end);
            if (next == std::string::npos) {
                next = raw.size();
            }
            std::string candidate = raw.substr(start, next - start);
            // Marks are stripped before measuring, so an '&' takes no room. With 8-pixel
            // characters and a wrapWidth of 40, "aa bb cc" gives "aa bb" (exactly 40) and then
            // "cc". Until lastFit is set, any width is accepted, which lets an overlong first word
            // through.
            if (Width(dc, StripPrefix(candidate, prefix).shown) > wrapWidth && lastFit != std::string::npos) {
                break;
            }
            lastFit = next;
            if (next >= raw.size()) {
                break;
            }
            end = next + 1;
        }
        push(raw.substr(start, lastFit - start));
        if (lastFit >= raw.size()) {
            return;
        }
        start = lastFit;
        // The blanks at the break belong to neither line. Left in place, a blank before a word
        // that is too wide would make an empty first candidate, and start would never move on.
        while (start < raw.size() && raw[start] == ' ') {
            ++start;
        }
        if (start >= raw.size()) {
            return;
        }
    }
}

}  // namespace

TextLayout LayOutText(HDC dc, const std::string& text, int wrapWidth, bool prefix)
{
    TextLayout layout;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    layout.lineHeight = tm.tmHeight;
    size_t start = 0;
    while (true) {
        size_t brk = text.find('\n', start);
        std::string paragraph = text.substr(start, brk == std::string::npos ? std::string::npos : brk - start);
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.pop_back();
        }
        // An empty paragraph still yields one empty line, so blank lines, and the one after a
        // final '\n', count in the height.
        WrapParagraph(dc, paragraph, wrapWidth, prefix, layout);
        if (brk == std::string::npos) {
            break;
        }
        start = brk + 1;
    }
    for (const TextLine& line : layout.lines) {
        layout.width = std::max(layout.width, line.width);
    }
    return layout;
}

void DrawTextLayout(HDC dc, const TextLayout& layout, int left, int right, int top, Align align)
{
    int oldMode = SetBkMode(dc, TRANSPARENT);
    int y = top;
    for (const TextLine& line : layout.lines) {
        int x = left;
        if (align == Align::Center) {
            x = left + (right - left - line.width) / 2;
        } else if (align == Align::Right) {
            x = right - line.width;
        }
        if (!line.shown.empty()) {
            TextOut(dc, static_cast<int16_t>(x), static_cast<int16_t>(y), line.shown.data(),
                    static_cast<int16_t>(std::min<size_t>(line.shown.size(), 0x7FFF)));
        }
        if (line.underline >= 0) {
            // The widths up to and including the marked character give the bar's two ends, which
            // suits proportional fonts too.
            int from = Width(dc, line.shown.substr(0, static_cast<size_t>(line.underline)));
            int to = Width(dc, line.shown.substr(0, static_cast<size_t>(line.underline) + 1));
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            int underlineY = y + tm.tmAscent + 1;
            HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
            RECT bar{static_cast<int16_t>(x + from), static_cast<int16_t>(underlineY), static_cast<int16_t>(x + to),
                     static_cast<int16_t>(underlineY + 1)};
            FillRect(dc, &bar, brush);
            DeleteObject(brush);
        }
        y += layout.lineHeight;
    }
    SetBkMode(dc, oldMode);
}

}  // namespace emu::user
