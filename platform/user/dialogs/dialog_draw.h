// Drawing shared by the dialog controls and message boxes: system-colour fills, the dotted focus
// frame, and text with a mnemonic prefix ('&' underlines the next character, "&&" is a plain '&'),
// broken into lines at line breaks and, when asked, at word boundaries.
#pragma once

#include <string>
#include <vector>

#include "platform/win16.h"

namespace emu::user {

// A RECT from host integers (each taken to 16 bits).
RECT MakeRect(int left, int top, int right, int bottom);

void FillSysColor(HDC dc, const RECT& rect, int colorIndex);
// A one-pixel frame of a system colour just inside the rectangle.
void FrameSysColor(HDC dc, const RECT& rect, int colorIndex);
// The dotted frame that marks the control with the focus.
void DrawFocusFrame(HDC dc, const RECT& rect);

// One line of laid-out text: what is shown, and which of its characters is underlined (-1: none).
struct TextLine {
    std::string shown;
    int underline = -1;
    int width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int width = 0;       // of the widest line
    int lineHeight = 0;  // the font's height
    int height() const { return static_cast<int>(lines.size()) * lineHeight; }
};

// Lays out `text` in the font selected into `dc`. With `wrapWidth` > 0, words that would pass it
// go to the next line. With `prefix`, '&' marks the mnemonic.
TextLayout LayOutText(HDC dc, const std::string& text, int wrapWidth, bool prefix);

enum class Align { Left, Center, Right };
// Draws the layout's lines from `top`, each aligned within left..right; the text is drawn
// transparent in the DC's text colour, the mnemonic underlined.
void DrawTextLayout(HDC dc, const TextLayout& layout, int left, int right, int top, Align align);

}  // namespace emu::user
