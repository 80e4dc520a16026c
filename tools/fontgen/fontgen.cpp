// Turns scalable fonts into the system's bitmap fonts at build time: each face is rendered with
// FreeType in monochrome mode at a fixed pixel size, every character of its code page is laid
// into a cell of the face's line height, and the cells are written out as C++ data.
//
//   fontgen <output.cpp> <font directory>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class CodePage { Ansi, Oem };

struct FaceSpec {
    const char* enumName;  // FontFace enumerator
    const char* faceName;  // what the system calls it
    const char* file;
    int pixelSize;     // em size handed to FreeType
    int height;        // cell height
    int ascent;        // baseline from the top of the cell
    int fixedAdvance;  // 0 for proportional faces
    int weight;
    CodePage codePage;
    uint8_t pitchAndFamily;
    uint8_t charSet;
};

// tmPitchAndFamily: family in the high nibble (0x20 swiss, 0x30 modern); bit 0 set means
// variable pitch.
// Sizes chosen to match the VGA fonts of the time: a 16-pixel bold system font whose letters
// average 8 pixels (dialog layouts depend on that width), an 8 x 12 terminal font, an 8 x 15
// fixed ANSI font and a 13-pixel light proportional one.
const FaceSpec kFaces[] = {
    {"System", "System", "DejaVuSans-Bold.ttf", 11, 16, 13, 0, 700, CodePage::Ansi, 0x21, 0},
    {"OemFixed", "Terminal", "DejaVuSansMono.ttf", 12, 12, 10, 8, 400, CodePage::Oem, 0x30, 255},
    {"AnsiFixed", "Fixedsys", "DejaVuSansMono.ttf", 13, 15, 12, 8, 400, CodePage::Ansi, 0x30, 0},
    {"AnsiVar", "Helv", "DejaVuSans.ttf", 11, 13, 10, 0, 400, CodePage::Ansi, 0x21, 0},
};

// Code page 437 as Unicode, from 0x00 to 0xFF.
const char* const kCp437 =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

std::vector<uint32_t> DecodeUtf8(const char* text)
{
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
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
        }
        while (more-- > 0 && *s) c = (c << 6) | (*s++ & 0x3F);
        out.push_back(c);
    }
    return out;
}

// Unicode of each code; 0 where the code page has no character.
std::vector<uint32_t> CodePageTable(CodePage page)
{
    std::vector<uint32_t> table(256, 0);
    if (page == CodePage::Oem) {
        const std::vector<uint32_t> chars = DecodeUtf8(kCp437);
        for (size_t i = 0; i < 256 && i < chars.size(); ++i) table[i] = chars[i];
        table[0] = 0x20;  // NUL shows as a blank cell on the text screen
        return table;
    }
    // Windows ANSI: Latin-1 with typographic marks in 0x80..0x9F (0x80 had no character then).
    static const uint32_t k80[32] = {0,      0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0,      0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};
    for (uint32_t c = 0x20; c < 256; ++c) table[c] = c;
    table[0x7F] = 0;
    for (uint32_t c = 0; c < 32; ++c) table[0x80 + c] = k80[c];
    return table;
}

struct Cell {
    int advance = 0;
    std::vector<uint32_t> rows;
};

void Plot(Cell& cell, int x, int y)
{
    if (x >= 0 && x < cell.advance && x < 32 && y >= 0 && y < static_cast<int>(cell.rows.size())) {
        cell.rows[static_cast<size_t>(y)] |= 1u << x;
    }
}

// Box-drawing and block characters are drawn rather than rendered, so that lines meet their
// neighbours' exactly at the cell edges. Each arm: 0 none, 1 single, 2 double.
struct Arms {
    int up, down, left, right;
};

const std::map<uint32_t, Arms>& BoxArms()
{
    static const std::map<uint32_t, Arms> arms = {
        {0x2502, {1, 1, 0, 0}}, {0x2524, {1, 1, 1, 0}}, {0x2561, {1, 1, 2, 0}}, {0x2562, {2, 2, 1, 0}},
        {0x2556, {0, 2, 1, 0}}, {0x2555, {0, 1, 2, 0}}, {0x2563, {2, 2, 2, 0}}, {0x2551, {2, 2, 0, 0}},
        {0x2557, {0, 2, 2, 0}}, {0x255D, {2, 0, 2, 0}}, {0x255C, {2, 0, 1, 0}}, {0x255B, {1, 0, 2, 0}},
        {0x2510, {0, 1, 1, 0}}, {0x2514, {1, 0, 0, 1}}, {0x2534, {1, 0, 1, 1}}, {0x252C, {0, 1, 1, 1}},
        {0x251C, {1, 1, 0, 1}}, {0x2500, {0, 0, 1, 1}}, {0x253C, {1, 1, 1, 1}}, {0x255E, {1, 1, 0, 2}},
        {0x255F, {2, 2, 0, 1}}, {0x255A, {2, 0, 0, 2}}, {0x2554, {0, 2, 0, 2}}, {0x2569, {2, 0, 2, 2}},
        {0x2566, {0, 2, 2, 2}}, {0x2560, {2, 2, 0, 2}}, {0x2550, {0, 0, 2, 2}}, {0x256C, {2, 2, 2, 2}},
        {0x2567, {1, 0, 2, 2}}, {0x2568, {2, 0, 1, 1}}, {0x2564, {0, 1, 2, 2}}, {0x2565, {0, 2, 1, 1}},
        {0x2559, {2, 0, 0, 1}}, {0x2558, {1, 0, 0, 2}}, {0x2552, {0, 1, 0, 2}}, {0x2553, {0, 2, 0, 1}},
        {0x256B, {2, 2, 1, 1}}, {0x256A, {1, 1, 2, 2}}, {0x2518, {1, 0, 1, 0}}, {0x250C, {0, 1, 0, 1}},
    };
    return arms;
}

bool DrawSynthetic(uint32_t code, Cell& cell)
{
    const int w = cell.advance;
    const int h = static_cast<int>(cell.rows.size());
    const int cx = (w - 1) / 2;
    const int cy = (h - 1) / 2;
    if (auto it = BoxArms().find(code); it != BoxArms().end()) {
        const Arms a = it->second;
        const bool doubleV = a.up == 2 || a.down == 2;
        const bool doubleH = a.left == 2 || a.right == 2;
        // Vertical arms: one line at cx, or two at cx-1 and cx+1; they reach the horizontal
        // line(s) so that corners and tees close.
        auto vertical = [&](int weight, int fromY, int toY) {
            if (weight == 1)
                for (int y = fromY; y <= toY; ++y) Plot(cell, cx, y);
            if (weight == 2)
                for (int y = fromY; y <= toY; ++y) {
                    Plot(cell, cx - 1, y);
                    Plot(cell, cx + 1, y);
                }
        };
        auto horizontal = [&](int weight, int fromX, int toX) {
            if (weight == 1)
                for (int x = fromX; x <= toX; ++x) Plot(cell, x, cy);
            if (weight == 2)
                for (int x = fromX; x <= toX; ++x) {
                    Plot(cell, x, cy - 1);
                    Plot(cell, x, cy + 1);
                }
        };
        const int reachDown = doubleH ? cy + 1 : cy;
        const int reachUp = doubleH ? cy - 1 : cy;
        const int reachRight = doubleV ? cx + 1 : cx;
        const int reachLeft = doubleV ? cx - 1 : cx;
        if (a.up) vertical(a.up, 0, reachDown);
        if (a.down) vertical(a.down, reachUp, h - 1);
        if (a.left) horizontal(a.left, 0, reachRight);
        if (a.right) horizontal(a.right, reachLeft, w - 1);
        return true;
    }
    auto fill = [&](int x0, int y0, int x1, int y1, auto pattern) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pattern(x, y)) Plot(cell, x, y);
    };
    auto all = [](int, int) { return true; };
    switch (code) {
    case 0x2591:
        fill(0, 0, w, h, [](int x, int y) { return y % 2 == 0 ? x % 4 == 0 : x % 4 == 2; });
        return true;
    case 0x2592:
        fill(0, 0, w, h, [](int x, int y) { return (x + y) % 2 == 0; });
        return true;
    case 0x2593:
        fill(0, 0, w, h, [](int x, int y) { return !(x % 2 == 0 && y % 2 == 0); });
        return true;
    case 0x2588:
        fill(0, 0, w, h, all);
        return true;
    case 0x2584:
        fill(0, h / 2, w, h, all);
        return true;
    case 0x258C:
        fill(0, 0, w / 2, h, all);
        return true;
    case 0x2590:
        fill(w / 2, 0, w, h, all);
        return true;
    case 0x2580:
        fill(0, 0, w, h / 2, all);
        return true;
    default:
        return false;
    }
}

struct RenderedFace {
    const FaceSpec* spec;
    std::vector<Cell> cells;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

bool RenderFace(FT_Library library, const std::string& dir, const FaceSpec& spec, RenderedFace& out)
{
    FT_Face face = nullptr;
    const std::string path = dir + "/" + spec.file;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(spec.pixelSize));
    const std::vector<uint32_t> table = CodePageTable(spec.codePage);
    out.spec = &spec;
    out.cells.assign(256, Cell{});
    // The width of a missing character's box: that of a capital letter.
    int boxAdvance = spec.fixedAdvance;
    if (boxAdvance == 0 && FT_Load_Char(face, 'N', FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
        boxAdvance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    for (int code = 0; code < 256; ++code) {
        Cell& cell = out.cells[static_cast<size_t>(code)];
        cell.rows.assign(static_cast<size_t>(spec.height), 0);
        const uint32_t uc = table[static_cast<size_t>(code)];
        const FT_UInt index = uc ? FT_Get_Char_Index(face, uc) : 0;
        cell.advance = spec.fixedAdvance ? spec.fixedAdvance : boxAdvance;
        if (uc && DrawSynthetic(uc, cell)) continue;
        if (uc == 0x20 || uc == 0xA0) {
            if (!spec.fixedAdvance && FT_Load_Char(face, 0x20, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
                cell.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            }
            continue;
        }
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
            // No such character: an empty box, as the system shows one.
            const int top = spec.ascent - spec.ascent * 3 / 4;
            for (int y = top; y < spec.ascent; ++y) {
                Plot(cell, 1, y);
                Plot(cell, cell.advance - 2, y);
            }
            for (int x = 1; x < cell.advance - 1; ++x) {
                Plot(cell, x, top);
                Plot(cell, x, spec.ascent - 1);
            }
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        int left = g->bitmap_left;
        if (spec.fixedAdvance) {
            const int natural = static_cast<int>((g->advance.x + 32) >> 6);
            left += (spec.fixedAdvance - natural) / 2;
            // Keep the ink inside the cell when a wide character would spill over.
            if (left + static_cast<int>(bm.width) > spec.fixedAdvance)
                left = spec.fixedAdvance - static_cast<int>(bm.width);
            left = std::max(left, 0);
        } else {
            left = std::max(left, 0);
            cell.advance = std::max(static_cast<int>((g->advance.x + 32) >> 6), left + static_cast<int>(bm.width));
            cell.advance = std::min(cell.advance, 32);
        }
        for (unsigned by = 0; by < bm.rows; ++by) {
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(by) * bm.pitch;
            for (unsigned bx = 0; bx < bm.width; ++bx) {
                if (row[bx / 8] & (0x80 >> (bx % 8))) {
                    Plot(cell, left + static_cast<int>(bx), spec.ascent - g->bitmap_top + static_cast<int>(by));
                }
            }
        }
    }
    FT_Done_Face(face);

    int letters = 0;
    int sum = 0;
    for (int c = 0; c < 256; ++c) {
        out.maxCharWidth = std::max(out.maxCharWidth, out.cells[static_cast<size_t>(c)].advance);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            sum += out.cells[static_cast<size_t>(c)].advance;
            ++letters;
        }
    }
    out.aveCharWidth = spec.fixedAdvance ? spec.fixedAdvance : (sum + letters / 2) / letters;
    return true;
}

void WriteFace(std::ostream& os, const RenderedFace& face)
{
    const FaceSpec& s = *face.spec;
    os << "const uint32_t k" << s.enumName << "Rows[] = {";
    size_t n = 0;
    for (const Cell& cell : face.cells) {
        for (uint32_t row : cell.rows) {
            os << (n++ % 12 == 0 ? "\n    " : " ") << "0x" << std::hex << row << std::dec << "u,";
        }
    }
    os << "\n};\n";
    os << "const FontGlyph k" << s.enumName << "Glyphs[256] = {";
    for (size_t c = 0; c < face.cells.size(); ++c) {
        os << (c % 8 == 0 ? "\n    " : " ") << "{" << face.cells[c].advance << ", " << c * static_cast<size_t>(s.height)
           << "},";
    }
    os << "\n};\n";
    const bool oem = s.codePage == CodePage::Oem;
    os << "const FontData k" << s.enumName << "Font = {\"" << s.faceName << "\", " << s.height << ", " << s.ascent
       << ", " << (s.height - s.ascent) << ", " << std::max(0, s.height - s.pixelSize) << ", 0, " << face.aveCharWidth
       << ", " << face.maxCharWidth << ", " << s.weight << ", " << (oem ? 0 : 0x20) << ", 255, " << (oem ? 0x20 : 0x80)
       << ", 0x20, " << static_cast<int>(s.pitchAndFamily) << ", " << static_cast<int>(s.charSet) << ", "
       << (s.fixedAdvance ? "true" : "false") << ", k" << s.enumName << "Glyphs, k" << s.enumName << "Rows};\n\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen <output.cpp> <font directory>\n");
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: cannot start FreeType\n");
        return 1;
    }
    std::ostringstream os;
    os << "// Generated by tools/fontgen from the DejaVu fonts (Bitstream Vera licence). Do not edit.\n"
          "#include \"platform/gdi/font.h\"\n\nnamespace emu::gdi {\nnamespace {\n\n";
    for (const FaceSpec& spec : kFaces) {
        RenderedFace face;
        if (!RenderFace(library, argv[2], spec, face)) return 1;
        WriteFace(os, face);
    }
    os << "}  // namespace\n\nconst FontData& FontDataFor(FontFace face) {\n    switch (face) {\n";
    for (const FaceSpec& spec : kFaces) {
        os << "        case FontFace::" << spec.enumName << ": return k" << spec.enumName << "Font;\n";
    }
    os << "    }\n    return kSystemFont;\n}\n\n";
    // The OEM code page as Unicode, for text dumps of the monochrome screen.
    const std::vector<uint32_t> oem = CodePageTable(CodePage::Oem);
    os << "uint32_t OemToUnicode(uint8_t code) {\n    static const uint32_t table[256] = {";
    for (size_t c = 0; c < 256; ++c)
        os << (c % 12 == 0 ? "\n        " : " ") << "0x" << std::hex << oem[c] << std::dec << ",";
    os << "\n    };\n    return table[code];\n}\n\n}  // namespace emu::gdi\n";
    FT_Done_FreeType(library);
    std::ofstream file(argv[1]);
    file << os.str();
    return file ? 0 : 1;
}
