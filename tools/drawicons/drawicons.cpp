// drawicons: draws Tarvel's two class icons and the system's message-box and application icons,
// and writes each as a 32 x 32, 16-colour .ico file.
//
//   drawicons OUTDIR    writes frame.ico, heap.ico and system/{hand,exclamation,asterisk,
//                       question,application}.ico under OUTDIR
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kClear = -1;  // transparent: the AND mask shows the screen through

// The sixteen colours of the standard VGA palette, in palette order.
enum Colour {
    Black,
    DarkRed,
    DarkGreen,
    DarkYellow,
    DarkBlue,
    DarkMagenta,
    DarkCyan,
    LightGray,
    DarkGray,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    White
};
constexpr std::array<std::array<uint8_t, 3>, 16> kPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

struct Canvas {
    std::array<std::array<int, kSize>, kSize> px;
    explicit Canvas(int fill = kClear)
    {
        for (auto& row : px) row.fill(fill);
    }
    void Set(int x, int y, int c)
    {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize) px[y][x] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, int c)
    {  // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, int c)
    {
        for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
        for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
    }
    void Disc(double cx, double cy, double r, int c)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) Set(x, y, c);
    }
    // A regular octagon with flat sides `a` from the centre (its apothem).
    void Octagon(double cx, double cy, double a, int c)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                double dx = std::abs(x + 0.5 - cx), dy = std::abs(y + 0.5 - cy);
                if (dx <= a && dy <= a && dx + dy <= a * std::sqrt(2.0)) Set(x, y, c);
            }
    }
    // Rows of a tiny picture: '#' is `c`, anything else leaves the pixel alone.
    void Glyph(int x0, int y0, const std::vector<std::string>& rows, int c)
    {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#') Set(x0 + static_cast<int>(x), y0 + static_cast<int>(y), c);
    }
};

// A little window: black border, a coloured title bar, a white client area.
void Window(Canvas& c, int x0, int y0, int x1, int y1, int title)
{
    c.Fill(x0, y0, x1, y1, White);
    c.Fill(x0, y0, x1, y0 + 4, title);
    c.Frame(x0, y0, x1, y1, Black);
    for (int x = x0; x <= x1; ++x) c.Set(x, y0 + 4, Black);
    c.Fill(x0 + 1, y0 + 1, x0 + 3, y0 + 3, LightGray);  // the system menu box
}

Canvas FrameIcon()
{
    Canvas c;
    // The patterned ground: a cyan and grey weave, like a desktop pattern.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) c.Set(x, y, ((x + y) % 4 == 0 || (x - y + 32) % 4 == 0) ? DarkCyan : LightGray);
    Window(c, 1, 2, 19, 17, Blue);
    Window(c, 7, 9, 25, 24, Red);
    Window(c, 13, 15, 30, 30, Green);
    return c;
}

Canvas HeapIcon()
{
    Canvas c(White);
    c.Frame(0, 0, 31, 31, Black);
    // The heap: a tall column outlined in blue.
    c.Frame(3, 2, 12, 29, Blue);
    c.Frame(4, 3, 11, 28, Blue);
    // Two dotted lines across it: block boundaries.
    for (int x = 2; x <= 14; x += 2) c.Set(x, 11, Black), c.Set(x, 20, Black);
    // The fixed block between them, pointed at from the right.
    c.Fill(5, 12, 10, 19, Cyan);
    for (int x = 15; x <= 27; ++x) c.Set(x, 16, Red);
    c.Glyph(14, 13, {"   #", "  ##", " ###", "####", " ###", "  ##", "   #"}, Red);
    c.Glyph(17, 21, {"### #    ", "#        ", "##  # # #", "#   #  # ", "#   # # #"}, Black);
    return c;
}

Canvas Badge(int ground, int ink, const std::vector<std::string>& mark)
{
    Canvas c;
    c.Disc(16, 16, 15.5, Black);
    c.Disc(16, 16, 14.5, ground);
    int width = static_cast<int>(mark.empty() ? 0 : mark[0].size());
    c.Glyph(16 - width / 2, 16 - static_cast<int>(mark.size()) / 2, mark, ink);
    return c;
}

// The stop sign of Windows 3.1: a red octagon in a white rim and a black outline, "STOP" on it
// in white capitals.
Canvas HandIcon()
{
    Canvas c;
    c.Octagon(16, 16, 16, Black);
    c.Octagon(16, 16, 15, White);
    c.Octagon(16, 16, 13, Red);
    c.Glyph(5, 13,
            {" #### #####  ###  #### ", "#       #   #   # #   #", "#       #   #   # #   #", " ###    #   #   # #### ",
             "    #   #   #   # #    ", "    #   #   #   # #    ", "####    #    ###  #    "},
            White);
    return c;
}

Canvas ExclamationIcon()
{
    return Badge(Yellow, Black, {"###", "###", "###", "###", "###", "###", "###", "###", "   ", "   ", "###", "###"});
}

Canvas AsteriskIcon()
{
    return Badge(Blue, White, {" ## ", " ## ", "    ", "### ", " ## ", " ## ", " ## ", " ## ", " ## ", "####"});
}

Canvas QuestionIcon()
{
    return Badge(Green, White,
                 {" ##### ", "##   ##", "     ##", "    ## ", "   ##  ", "   ##  ", "       ", "   ##  ", "   ##  "});
}

Canvas ApplicationIcon()
{
    Canvas c;
    Window(c, 1, 3, 30, 28, Blue);
    return c;
}

void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, unsigned v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An .ico file of one image: the directory, a BITMAPINFOHEADER of double height, the palette,
// the 4-bit colour bitmap and the 1-bit AND mask, both bottom row first.
std::vector<uint8_t> IcoFile(const Canvas& c)
{
    constexpr unsigned kXorBytes = kSize * kSize / 2;
    constexpr unsigned kAndBytes = kSize * kSize / 8;  // 4 bytes a row, already 32-bit aligned
    constexpr unsigned kImageBytes = 40 + 16 * 4 + kXorBytes + kAndBytes;
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, 1);  // one image
    out.push_back(kSize);
    out.push_back(kSize);
    out.push_back(16);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, kImageBytes);
    Put32(out, 6 + 16);
    Put32(out, 40);
    Put32(out, kSize);
    Put32(out, kSize * 2);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, kXorBytes + kAndBytes);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 16);
    Put32(out, 0);
    for (const auto& rgb : kPalette) {
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; x += 2) {
            auto nibble = [&](int px) { return static_cast<uint8_t>(px == kClear ? 0 : px); };
            out.push_back(static_cast<uint8_t>(nibble(c.px[y][x]) << 4 | nibble(c.px[y][x + 1])));
        }
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; x += 8) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if (c.px[y][x + b] == kClear) bits |= static_cast<uint8_t>(0x80 >> b);
            out.push_back(bits);
        }
    return out;
}

bool Write(const std::string& path, const Canvas& c)
{
    std::vector<uint8_t> bytes = IcoFile(c);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "drawicons: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawicons OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok =
        Write(dir + "/frame.ico", FrameIcon()) && Write(dir + "/heap.ico", HeapIcon()) &&
        Write(dir + "/system/hand.ico", HandIcon()) && Write(dir + "/system/exclamation.ico", ExclamationIcon()) &&
        Write(dir + "/system/asterisk.ico", AsteriskIcon()) && Write(dir + "/system/question.ico", QuestionIcon()) &&
        Write(dir + "/system/application.ico", ApplicationIcon());
    return ok ? 0 : 1;
}
