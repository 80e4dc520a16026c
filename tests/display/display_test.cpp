// The headless display, PNG screenshots, the cursor overlay and the monochrome screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/codepage.h"
#include "platform/display/cursor.h"
#include "platform/display/desktop.h"
#include "platform/display/headless.h"
#include "platform/display/screenshot.h"
#include "platform/gdi/font.h"
#include "platform/gdi/mono_screen.h"

// The session-bus library that SDL loads keeps a buffer for the life of the process; it is the
// host's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace emu::display;

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("tarvel_display_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

TEST(Framebuffer, DirtyAreasAreClippedCollectedAndTaken)
{
    Framebuffer fb(100, 50);
    fb.takeDirty();
    fb.markDirty({-10, -10, 5, 5});
    fb.markDirty({90, 40, 200, 200});
    emu::gdi::Region dirty = fb.takeDirty();
    EXPECT_EQ(dirty.area(), 25 + 100);
    EXPECT_TRUE(fb.takeDirty().empty());
    // Many small pieces collapse into their bounds instead of growing without end.
    for (int i = 0; i < 200; ++i) fb.markDirty({i % 100, (i * 7) % 50, i % 100 + 1, (i * 7) % 50 + 1});
    dirty = fb.takeDirty();
    EXPECT_LE(dirty.rects().size(), 33u);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(dirty.contains(i % 100, (i * 7) % 50));
}

TEST(Screenshot, PngRoundTripKeepsEveryPixel)
{
    InitScreen(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            Screen().row(y)[x] = static_cast<uint32_t>((x * 4) << 16 | (y * 5) << 8 | ((x ^ y) & 0xFF));
    const std::string path = TempPath("round.png");
    ASSERT_TRUE(SaveScreenshot(path));
    const auto back = LoadPng(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), 64);
    EXPECT_EQ(back->height(), 48);
    EXPECT_EQ(back->pixels(), Screen().pixels());

    // With the cursor, the arrow is in the picture and the screen itself is untouched.
    SetCursorPosition(10, 10);
    const std::vector<uint32_t> before = Screen().pixels();
    ASSERT_TRUE(SaveScreenshot(path, true));
    const auto withCursor = LoadPng(path);
    ASSERT_TRUE(withCursor.has_value());
    EXPECT_EQ(withCursor->pixel(10, 10), 0u);         // the tip is black
    EXPECT_EQ(withCursor->pixel(11, 13), 0xFFFFFFu);  // its inside white
    EXPECT_EQ(withCursor->pixel(40, 40), Screen().pixel(40, 40));
    EXPECT_EQ(Screen().pixels(), before);
    std::filesystem::remove(path);
    ShutdownScreen();
}

TEST(Screenshot, FailuresAreReportedAndLeaveNoFile)
{
    InitScreen(8, 8);
    EXPECT_FALSE(SaveScreenshot("/nonexistent-folder/x.png"));
    const std::string junk = TempPath("junk.png");
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("\x89PNG\r\n\x1a\nnot really", f);
        std::fclose(f);
    }
    EXPECT_FALSE(LoadPng(junk).has_value());
    EXPECT_FALSE(LoadPng(TempPath("missing.png")).has_value());
    std::filesystem::remove(junk);
    ShutdownScreen();
}

TEST(Headless, QueuedInputComesInOrderAndDrivesTheVirtualClock)
{
    QueuedInput input;
    StartHeadless(input, 320, 200);
    EXPECT_EQ(Screen().width(), 320);
    EXPECT_EQ(CurrentInputSource(), &input);
    const DWORD start = Now();
    InputEvent move;
    move.kind = InputKind::MouseMove;
    move.x = 12;
    move.y = 34;
    InputEvent key;
    key.kind = InputKind::KeyDown;
    key.vk = 0x0D;
    key.time = start + 500;
    input.push(move);
    input.push(key);
    InputEvent got;
    ASSERT_TRUE(input.next(got, true));
    EXPECT_EQ(got.kind, InputKind::MouseMove);
    EXPECT_EQ(got.time, start);
    EXPECT_EQ(CursorPosition().x, 12);
    ASSERT_TRUE(input.next(got, true));
    EXPECT_EQ(got.vk, 0x0D);
    EXPECT_EQ(Now(), start + 500);
    EXPECT_FALSE(input.next(got, true));  // nothing more, even when asked to wait
    AdvanceVirtualClock(25);
    EXPECT_EQ(Now(), start + 525);
    SetInputSource(nullptr);
    UseVirtualClock(false);
    ShutdownScreen();
}

TEST(CodePage, TypedTextBecomesAnsi)
{
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xE2\x80\x9C\xF0\x9F\x98\x80";  // a, e acute, euro, left quote, emoji
    EXPECT_EQ(UnicodeToAnsi(NextUtf8(text)), 'a');
    EXPECT_EQ(UnicodeToAnsi(NextUtf8(text)), 0xE9);
    EXPECT_EQ(UnicodeToAnsi(NextUtf8(text)), 0);  // no euro in this code page
    EXPECT_EQ(UnicodeToAnsi(NextUtf8(text)), 0x93);
    EXPECT_EQ(UnicodeToAnsi(NextUtf8(text)), 0);
    EXPECT_EQ(NextUtf8(text), 0u);
    const char* broken = "\xE2\x82";  // cut short: never read past the end
    EXPECT_EQ(NextUtf8(broken), 0xFFFDu);
    EXPECT_EQ(NextUtf8(broken), 0u);
}

// A desktop window needs a display; where there is none the open fails with a reason.
TEST(Desktop, OpensWhereADisplayExistsAndFailsCleanlyElsewhere)
{
    // SDL's window-less driver runs the whole path the same everywhere, with or without a
    // window system (the host's X, GL and cursor libraries keep memory that the leak checker
    // reports). Set SDL_VIDEODRIVER to try a real one.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    InitScreen(160, 100);
    std::string error;
    auto desktop = DesktopWindow::Open({"test", 2}, error);
    if (!desktop) {
        EXPECT_FALSE(error.empty());
        ShutdownScreen();
        GTEST_SKIP() << "no display: " << error;
    }
    EXPECT_EQ(desktop->scale(), 2);
    InputEvent got;
    desktop->setIdleTimeout(0);
    while (desktop->next(got, false)) {
    }  // drain what the window system sent on opening

    // Host events come out as platform input, mouse positions in screen pixels.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = desktop->hostWindowId();
    move.motion.x = 61;
    move.motion.y = 40;
    SDL_PushEvent(&move);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = desktop->hostWindowId();
    key.key.keysym.sym = SDLK_F10;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = desktop->hostWindowId();
    // é, x, ü: plain ASCII comes with its key (TranslateMessage makes its character), so only é and
    // ü come as typed text.
    SDL_strlcpy(text.text.text, "\xC3\xA9x\xC3\xBC", sizeof text.text.text);
    SDL_PushEvent(&text);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    desktop->setIdleTimeout(2000);
    std::vector<InputEvent> events;
    while (events.size() < 5 && desktop->next(got, true)) events.push_back(got);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, InputKind::MouseMove);
    EXPECT_EQ(events[0].x, 30);
    EXPECT_EQ(events[0].y, 20);
    EXPECT_EQ(CursorPosition().x, 30);
    EXPECT_EQ(events[1].kind, InputKind::KeyDown);
    EXPECT_EQ(events[1].vk, 0x79);
    // Several typed characters in one host event come one by one, in order.
    EXPECT_EQ(events[2].kind, InputKind::Char);
    EXPECT_EQ(events[2].character, 0xE9);
    EXPECT_EQ(events[3].kind, InputKind::Char);
    EXPECT_EQ(events[3].character, 0xFC);
    EXPECT_EQ(events[4].kind, InputKind::Quit);
    desktop->setIdleTimeout(0);
    EXPECT_FALSE(desktop->next(got, true));  // timeout 0: nothing more now
    desktop.reset();
    ShutdownScreen();
}

// A key comes with the modifiers held when it moved, not with those held when it is taken: by
// then SDL may have seen Ctrl and Alt go up (an event pushed here leaves SDL's modifier state
// alone, as a key taken late finds it).
TEST(Desktop, KeysComeWithTheModifiersHeldWhenTheyMoved)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    InitScreen(160, 100);
    std::string error;
    auto desktop = DesktopWindow::Open({"test", 1}, error);
    if (!desktop) {
        ShutdownScreen();
        GTEST_SKIP() << "no display: " << error;
    }
    InputEvent got;
    desktop->setIdleTimeout(0);
    while (desktop->next(got, false)) {
    }
    desktop->setIdleTimeout(2000);

    struct Case {
        Uint16 mod;
        bool shift, ctrl, alt;
    };
    const Case cases[] = {{KMOD_LCTRL | KMOD_LALT, false, true, true},
                          {KMOD_RSHIFT, true, false, false},
                          {KMOD_NONE, false, false, false}};
    for (const Case& c : cases) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = desktop->hostWindowId();
        key.key.keysym.sym = SDLK_n;
        key.key.keysym.mod = c.mod;
        SDL_PushEvent(&key);
        ASSERT_TRUE(desktop->next(got, true));
        EXPECT_EQ(got.kind, InputKind::KeyDown);
        EXPECT_EQ(got.vk, 'N');
        EXPECT_EQ(got.shift, c.shift) << c.mod;
        EXPECT_EQ(got.ctrl, c.ctrl) << c.mod;
        EXPECT_EQ(got.alt, c.alt) << c.mod;
    }
    desktop.reset();
    ShutdownScreen();
}

TEST(Desktop, TheSecondScreenHidesWhenClosedAndComesBackWhenAskedFor)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    InitScreen(160, 100);
    std::string error;
    auto desktop = DesktopWindow::Open({"test", 1}, error);
    if (!desktop) {
        ShutdownScreen();
        GTEST_SKIP() << "no display: " << error;
    }
    ASSERT_TRUE(desktop->openSecondScreen(
        "second", 80, 40, [](Framebuffer&) { return false; }, error))
        << error;
    InputEvent got;
    desktop->setIdleTimeout(0);
    while (desktop->next(got, false)) {
    }
    EXPECT_TRUE(desktop->secondScreenShown());

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = desktop->hostWindowId() + 1;  // not the desktop's
    SDL_PushEvent(&close);
    desktop->setIdleTimeout(100);  // (a poll may not see a pushed event yet)
    EXPECT_FALSE(desktop->next(got, true)) << "closing the second screen is no input";
    EXPECT_FALSE(desktop->secondScreenShown());
    // The request may come from any thread; it wakes the window, which carries it out.
    std::thread([&] { desktop->requestSecondScreen(); }).join();
    EXPECT_FALSE(desktop->next(got, true));
    EXPECT_TRUE(desktop->secondScreenShown());
    desktop.reset();
    ShutdownScreen();
}

TEST(Desktop, HostKeysBecomeVirtualKeys)
{
    const std::pair<int32_t, WORD> keys[] = {
        {SDLK_a, 'A'},          {SDLK_z, 'Z'},       {SDLK_0, '0'},         {SDLK_9, '9'},       {SDLK_F1, 0x70},
        {SDLK_F12, 0x7B},       {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D}, {SDLK_ESCAPE, 0x1B}, {SDLK_TAB, 0x09},
        {SDLK_BACKSPACE, 0x08}, {SDLK_LEFT, 0x25},   {SDLK_UP, 0x26},       {SDLK_RIGHT, 0x27},  {SDLK_DOWN, 0x28},
        {SDLK_LALT, 0x12},      {SDLK_RCTRL, 0x11},  {SDLK_LSHIFT, 0x10},   {SDLK_DELETE, 0x2E}, {SDLK_KP_1, 0x61},
        {SDLK_KP_0, 0x60},      {SDLK_MINUS, 0xBD},  {SDLK_AUDIOPLAY, 0},
    };
    for (const auto& [sdl, vk] : keys) EXPECT_EQ(VirtualKeyFromSdl(sdl), vk) << SDL_GetKeyName(sdl);
}

// ---- The monochrome screen ------------------------------------------------------------------

std::vector<BYTE> Cells(const std::string& line, BYTE attribute, int row = 0)
{
    std::vector<BYTE> cells(4000, 0);
    for (size_t i = 0; i < line.size() && i < 80; ++i) {
        cells[(static_cast<size_t>(row) * 80 + i) * 2] = static_cast<BYTE>(line[i]);
        cells[(static_cast<size_t>(row) * 80 + i) * 2 + 1] = attribute;
    }
    return cells;
}

TEST(MonoScreen, TextDumpIsTwentyFiveLinesOfEighty)
{
    std::vector<BYTE> cells = Cells("FarLocal Test \xC4\xB3 ok", 0x07, 2);
    cells[3 * 160] = 'H';
    cells[3 * 160 + 1] = 0x00;  // hidden
    const std::string text = emu::gdi::MonoScreenText(cells);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(start, text.size());
    EXPECT_EQ(lines[0], std::string(80, ' '));
    EXPECT_EQ(lines[2].substr(0, 23), "FarLocal Test \xE2\x94\x80\xE2\x94\x82 ok");  // box characters in UTF-8
    EXPECT_EQ(lines[3], std::string(80, ' '));
    // Short memory reads as blank cells, never past its end.
    EXPECT_EQ(emu::gdi::MonoScreenText(std::span<const BYTE>(cells.data(), 3)).size(), 25u * 81u);
}

TEST(MonoScreen, AttributesShowAsTheAdapterShowsThem)
{
    const int cellW = emu::gdi::FontDataFor(emu::gdi::FontFace::OemFixed).aveCharWidth;
    const int cellH = emu::gdi::FontDataFor(emu::gdi::FontFace::OemFixed).height;
    ASSERT_EQ(emu::gdi::MonoScreenWidth(), 80 * cellW);
    ASSERT_EQ(emu::gdi::MonoScreenHeight(), 25 * cellH);
    Framebuffer picture(emu::gdi::MonoScreenWidth(), emu::gdi::MonoScreenHeight());
    auto cellColours = [&](int column) {
        std::vector<uint32_t> seen;
        for (int y = 0; y < cellH; ++y)
            for (int x = column * cellW; x < (column + 1) * cellW; ++x) seen.push_back(picture.pixel(x, y));
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        return seen;
    };
    struct Case {
        BYTE attribute;
        std::vector<uint32_t> colours;  // the colours in a cell holding 'M', sorted
    };
    const Case cases[] = {
        {0x07, {0x000000, 0x00B000}},  // normal: green ink on black
        {0x0F, {0x000000, 0x40FF40}},  // bright
        {0x70, {0x000000, 0x00B000}},  // reverse video: both colours too, but mostly green
        {0x00, {0x000000}},            // hidden
        {0x88, {0x000000}},            // hidden, even with bright and blink set
    };
    for (const Case& c : cases) {
        emu::gdi::RenderMonoScreen(Cells("M", c.attribute), picture);
        EXPECT_EQ(cellColours(0), c.colours) << std::hex << int(c.attribute);
    }
    // Reverse video: the blank cell after it is all lit, a normal blank cell all dark.
    emu::gdi::RenderMonoScreen(Cells("M ", 0x70), picture);
    EXPECT_EQ(cellColours(1), std::vector<uint32_t>{0x00B000});
    int green = 0;
    for (int y = 0; y < cellH; ++y)
        for (int x = 0; x < cellW; ++x) green += picture.pixel(x, y) == 0x00B000;
    EXPECT_GT(green, cellW * cellH / 2);
    emu::gdi::RenderMonoScreen(Cells("M ", 0x07), picture);
    EXPECT_EQ(cellColours(1), std::vector<uint32_t>{0x000000});
    // Underline (foreground 1): a lit row under a blank.
    emu::gdi::RenderMonoScreen(Cells("  ", 0x01), picture);
    EXPECT_EQ(cellColours(0), (std::vector<uint32_t>{0x000000, 0x00B000}));

    const std::string path = TempPath("mono.png");
    ASSERT_TRUE(emu::gdi::SaveMonoScreenPng(Cells("Amber", 0x07), path, emu::gdi::Phosphor::Amber));
    const auto back = LoadPng(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), emu::gdi::MonoScreenWidth());
    std::filesystem::remove(path);
}

}  // namespace
