/*
 * Takes typed text apart one code point at a time and reduces each to a single Windows ANSI byte.
 * The two functions are independent, and 0 means the end of the text from one but no such
 * character from the other.
 */
#include "platform/display/codepage.h"

#include <array>

namespace emu::display {

namespace {
// Windows ANSI 0x80..0x9F (0 where the code page has no character).
constexpr std::array<uint16_t, 32> kAnsi80 = {
    0, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0, 0x0178};
}  // namespace

BYTE UnicodeToAnsi(uint32_t c)
{
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<BYTE>(c);
    for (size_t i = 0; i < kAnsi80.size(); ++i) {
        // Without the zero test, c == 0 would match the first gap and come back as 0x80.
        if (kAnsi80[i] != 0 && kAnsi80[i] == c) return static_cast<BYTE>(0x80 + i);
    }
    return 0;
}

uint32_t NextUtf8(const char*& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (*s == 0) return 0;
    uint32_t c = *s++;
    int more = 0;
    if (c >= 0xF0) {
        c &= 0x07;
        more = 3;
    } else if (c >= 0xE0) {
        c &= 0x0F;
        more = 2;
    } else if (c >= 0xC0) {
        c &= 0x1F;
        more = 1;
    } else if (c >= 0x80) {
        c = 0xFFFD;  // a stray continuation byte
    }
    while (more-- > 0) {
        // Tested before the byte is consumed, so a cut-off sequence never runs past the
        // terminating zero, and the byte that broke it starts the next call.
        if ((*s & 0xC0) != 0x80) {
            c = 0xFFFD;
            break;
        }
        c = (c << 6) | (*s++ & 0x3F);
    }
    text = reinterpret_cast<const char*>(s);
    return c;
}

}  // namespace emu::display
