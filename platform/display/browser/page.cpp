// The browser build's front end: the page's canvases and panes (web/page.js).
//
// The program runs on a thread of its own (the page's main thread may never block), so the two
// meet in shared memory: the page pushes the person's input into a queue that the program's
// thread sleeps on, and the program copies what changed on its screens into pictures that the
// page draws when it is told they changed. Nothing runs while nothing happens.
#include <emscripten.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/display/browser/canvas_pixel.h"
#include "platform/display/browser_keys.h"
#include "platform/display/codepage.h"
#include "platform/display/cursor.h"
#include "platform/display/frontend.h"
#include "platform/display/window_layout.h"

namespace emu::display {

namespace {

// A screen as a canvas takes it (RGBA bytes), and the part the page has not drawn yet.
struct PagePicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba;
    gdi::Rect unshown;

    void resize(int w, int h)
    {
        width = w;
        height = h;
        rgba.assign(static_cast<size_t>(w) * h, 0xFF000000u);
        unshown = {0, 0, w, h};
    }
    void copy(const Framebuffer& picture, const gdi::Rect& area)
    {
        const gdi::Rect r =
            area.intersect({0, 0, std::min(width, picture.width()), std::min(height, picture.height())});
        if (r.empty()) {
            return;
        }
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* from = picture.row(y);
            uint32_t* to = rgba.data() + static_cast<size_t>(y) * width;
            for (int x = r.left; x < r.right; ++x) {
                to[x] = CanvasPixel(from[x]);
            }
        }
        unshown = unshown.empty() ? r
                                  : gdi::Rect{std::min(unshown.left, r.left), std::min(unshown.top, r.top),
                                              std::max(unshown.right, r.right), std::max(unshown.bottom, r.bottom)};
    }
};

// What the program's thread and the page's thread share, under one lock.
struct PageLink {
    std::mutex lock;
    std::condition_variable inputCame;
    std::deque<InputEvent> input;
    bool stateWanted = false;
    bool takesInput = false;
    PagePicture screen;
    PagePicture mono;
    CursorPoint cursor{-1, -1};
    bool cursorVisible = false;
    bool cursorMoved = true;
    bool paintAsked = false;  // the page has been told to draw and has not yet
    unsigned inputAsks = 0;   // how often the program has asked for input (for tests of idleness)
};

// The process's, not a machine's: the page calls in on its own thread at any time, before the
// program boots a machine and after it has shut it down.
PageLink& Link()
{
    static PageLink link;
    return link;
}

void Push(const InputEvent& event)
{
    PageLink& link = Link();
    {
        std::lock_guard hold(link.lock);
        if (!link.takesInput) {
            return;
        }
        link.input.push_back(event);
    }
    link.inputCame.notify_one();
}

InputEvent WithModifiers(InputKind kind, int modifiers)
{
    InputEvent event;
    event.kind = kind;
    event.shift = (modifiers & 1) != 0;
    event.ctrl = (modifiers & 2) != 0;
    event.alt = (modifiers & 4) != 0;
    return event;
}

// Draws one picture's unshown part into canvas `which` (0 the desktop, 1 the monochrome screen).
EM_JS(void, DrawOnPage, (int which, const uint32_t* rgba, int width, int x, int y, int w, int h), {
    var heap = new Uint8Array(wasmMemory.buffer);
    var image = new ImageData(w, h);
    for (var row = 0; row < h; ++row) {
        var from = rgba + ((y + row) * width + x) * 4;
        image.data.set(heap.subarray(from, from + w * 4), row * w * 4);
    }
    Module.tarvelPage.draw(which, image, x, y);
});

EM_JS(void, MoveCursorOnPage, (int x, int y, int visible), { Module.tarvelPage.cursor(x, y, visible != 0); });

}  // namespace

}  // namespace emu::display

// The page's calls. Modifiers: 1 Shift, 2 Ctrl, 4 Alt.
extern "C" {

// kind 0 move, 1 press, 2 release; button 0 left, 2 right (as the browser numbers them).
EMSCRIPTEN_KEEPALIVE void tarvel_mouse(int kind, int x, int y, int button, int modifiers)
{
    using namespace emu::display;
    InputEvent event = WithModifiers(kind == 1   ? InputKind::ButtonDown
                                     : kind == 2 ? InputKind::ButtonUp
                                                 : InputKind::MouseMove,
                                     modifiers);
    event.x = x;
    event.y = y;
    if (kind != 0) {
        event.button = button == 2 ? MouseButton::Right : MouseButton::Left;
    }
    Push(event);
}

// code: the browser's KeyboardEvent.code. Returns whether the platform knows the key.
EMSCRIPTEN_KEEPALIVE int tarvel_key(const char* code, int down, int modifiers)
{
    using namespace emu::display;
    const WORD vk = VirtualKeyFromKeyCode(code != nullptr ? std::string_view(code) : std::string_view());
    if (vk == 0) {
        return 0;
    }
    InputEvent event = WithModifiers(down ? InputKind::KeyDown : InputKind::KeyUp, modifiers);
    event.vk = vk;
    Push(event);
    return 1;
}

// A typed character that no key of the US layout gives (é, ü, ...), as a Unicode code point.
EMSCRIPTEN_KEEPALIVE void tarvel_char(int codePoint, int modifiers)
{
    using namespace emu::display;
    InputEvent event = WithModifiers(InputKind::Char, modifiers);
    event.character = UnicodeToAnsi(static_cast<uint32_t>(codePoint));
    if (event.character != 0) {
        Push(event);
    }
}

// The person asks for the state dump; it comes to the page's stateDump() once the system waits.
EMSCRIPTEN_KEEPALIVE void tarvel_want_state()
{
    emu::display::PageLink& link = emu::display::Link();
    {
        std::lock_guard hold(link.lock);
        link.stateWanted = true;
    }
    link.inputCame.notify_one();
}

// How often the program has asked for input: a program at rest asks once and sleeps.
EMSCRIPTEN_KEEPALIVE unsigned tarvel_input_asks()
{
    emu::display::PageLink& link = emu::display::Link();
    std::lock_guard hold(link.lock);
    return link.inputAsks;
}

// The scale at which the page shows the desktop in a room of width x height page pixels: the
// desktop window's rule, the largest whole number at which it fits (window_layout.h).
EMSCRIPTEN_KEEPALIVE int tarvel_fit_scale(int width, int height)
{
    emu::display::PageLink& link = emu::display::Link();
    std::lock_guard hold(link.lock);
    return emu::display::FitPicture({width, height}, {link.screen.width, link.screen.height}).scale;
}

// On the page's thread, when told: draws what changed since the last time.
EMSCRIPTEN_KEEPALIVE void tarvel_paint()
{
    using namespace emu::display;
    PageLink& link = Link();
    std::lock_guard hold(link.lock);
    link.paintAsked = false;
    int which = 0;
    for (PagePicture* picture : {&link.screen, &link.mono}) {
        const emu::gdi::Rect r = picture->unshown;
        if (!r.empty()) {
            DrawOnPage(which, picture->rgba.data(), picture->width, r.left, r.top, r.width(), r.height());
            picture->unshown = {};
        }
        ++which;
    }
    if (link.cursorMoved) {
        MoveCursorOnPage(link.cursor.x, link.cursor.y, link.cursorVisible);
        link.cursorMoved = false;
    }
}

}  // extern "C"

namespace emu::display {

namespace {

class PageFrontEnd final : public FrontEnd {
public:
    explicit PageFrontEnd(bool input) : input_(input)
    {
        const Framebuffer& screen = Screen();
        PageLink& link = Link();
        {
            std::lock_guard hold(link.lock);
            link.takesInput = input;
            link.input.clear();
            link.screen.resize(screen.width(), screen.height());
            link.cursorMoved = true;
        }
        const CursorImage& arrow = ArrowCursor();
        const std::vector<uint32_t> pixels = ArrowCursorPixels();
        MAIN_THREAD_EM_ASM(
            {
                var cursor =
                    new ImageData(new Uint8ClampedArray(new Uint8Array(wasmMemory.buffer, $2, $3 * $4 * 4)), $3, $4);
                Module.tarvelPage.open($0, $1, cursor, $5, $6, $7 != 0);
            },
            screen.width(), screen.height(), pixels.data(), arrow.width, arrow.height, arrow.hotX, arrow.hotY, input);
        Screen().markDirty({0, 0, screen.width(), screen.height()});
    }
    ~PageFrontEnd() override
    {
        PageLink& link = Link();
        std::lock_guard hold(link.lock);
        link.takesInput = false;
    }

    bool openSecondScreen(const std::string& title, int width, int height, std::function<bool(Framebuffer&)> refresh,
                          std::string& /*error*/) override
    {
        monoPicture_ = std::make_unique<Framebuffer>(width, height);
        refreshMono_ = std::move(refresh);
        refreshMono_(*monoPicture_);
        {
            PageLink& link = Link();
            std::lock_guard hold(link.lock);
            link.mono.resize(width, height);
            link.mono.copy(*monoPicture_, {0, 0, width, height});
        }
        MAIN_THREAD_EM_ASM({ Module.tarvelPage.openMono($0, $1, UTF8ToString($2)); }, width, height, title.c_str());
        return true;
    }

    std::function<void(const std::string&)> debugTerminal() override
    {
        return [](const std::string& text) {
            MAIN_THREAD_EM_ASM({ Module.tarvelPage.debugText(UTF8ToString($0, $1)); }, text.data(), text.size());
        };
    }

    bool offerStateDump(std::function<std::string()> dump) override
    {
        dump_ = std::move(dump);
        return input_;
    }

    void present() override
    {
        Framebuffer& screen = Screen();
        const gdi::Region changed = screen.takeDirty();
        const bool monoChanged = refreshMono_ && refreshMono_(*monoPicture_);
        const CursorPoint at = CursorPosition();
        bool tell = false;
        {
            PageLink& link = Link();
            std::lock_guard hold(link.lock);
            for (const gdi::Rect& r : changed.rects()) {
                link.screen.copy(screen, r);
            }
            if (monoChanged) {
                link.mono.copy(*monoPicture_, {0, 0, monoPicture_->width(), monoPicture_->height()});
            }
            if (at.x != link.cursor.x || at.y != link.cursor.y || CursorVisible() != link.cursorVisible) {
                link.cursor = at;
                link.cursorVisible = CursorVisible();
                link.cursorMoved = true;
            }
            const bool unshown = !link.screen.unshown.empty() || !link.mono.unshown.empty() || link.cursorMoved;
            tell = unshown && !link.paintAsked;
            link.paintAsked = link.paintAsked || tell;
        }
        if (tell) {
            MAIN_THREAD_ASYNC_EM_ASM({ Module['_tarvel_paint'](); });
        }
    }

    bool next(InputEvent& event, bool wait) override
    {
        present();
        if (!input_) {
            return false;
        }
        PageLink& link = Link();
        std::unique_lock hold(link.lock);
        ++link.inputAsks;
        for (;;) {
            if (!link.input.empty()) {
                event = link.input.front();
                link.input.pop_front();
                hold.unlock();
                event.time = Now();
                if (event.kind == InputKind::MouseMove || event.kind == InputKind::ButtonDown ||
                    event.kind == InputKind::ButtonUp) {
                    SetCursorPosition(event.x, event.y);
                }
                return true;
            }
            if (!wait) {
                return false;
            }
            if (link.stateWanted && dump_) {
                // The system is settled (it waits for input): a good moment to read its state.
                link.stateWanted = false;
                hold.unlock();
                const std::string state = dump_();
                MAIN_THREAD_EM_ASM({ Module.tarvelPage.stateDump(UTF8ToString($0, $1)); }, state.data(), state.size());
                hold.lock();
                continue;
            }
            link.inputCame.wait(hold);
        }
    }

private:
    bool input_;
    std::unique_ptr<Framebuffer> monoPicture_;
    std::function<bool(Framebuffer&)> refreshMono_;
    std::function<std::string()> dump_;
};

}  // namespace

std::unique_ptr<FrontEnd> OpenFrontEnd(const FrontEndOptions& options, std::string& /*error*/)
{
    return std::make_unique<PageFrontEnd>(options.input);
}

bool FrontEndShowsScriptedSessions() { return true; }

}  // namespace emu::display
