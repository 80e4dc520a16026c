// Bitmap fonts as the font generator leaves them: one cell per character (the whole line
// height by the character's advance), one bit per pixel. Every metric the system reports about
// text comes from here.
#pragma once

#include <cstdint>

#include "platform/gdi/objects.h"

namespace emu::gdi {

struct FontGlyph {
    uint8_t advance = 0;    // cell width in pixels (at most 32)
    uint32_t firstRow = 0;  // index of the cell's top row in FontData::rows
};

struct FontData {
    const char* faceName;
    int16_t height;  // ascent + descent: the cell height
    int16_t ascent;
    int16_t descent;
    int16_t internalLeading;
    int16_t externalLeading;
    int16_t aveCharWidth;
    int16_t maxCharWidth;
    int16_t weight;
    uint8_t firstChar;
    uint8_t lastChar;
    uint8_t defaultChar;
    uint8_t breakChar;
    uint8_t pitchAndFamily;
    uint8_t charSet;
    bool fixedPitch;
    const FontGlyph* glyphs;  // 256 entries, one per code
    const uint32_t* rows;     // height rows per glyph; bit c is column c
};

// Generated at build time from the font files.
const FontData& FontDataFor(FontFace face);
// The character of a code of the OEM code page (437) in Unicode; NUL is a space.
uint32_t OemToUnicode(uint8_t code);

}  // namespace emu::gdi
