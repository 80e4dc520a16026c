#include "platform/display/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <deque>

#include "platform/display/codepage.h"
#include "platform/display/cursor.h"
#include "platform/display/window_layout.h"

namespace emu::display {

namespace {

// One host window showing a picture, scaled by a whole number, centred, with black bars around it
// when the window is larger.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    PictureSize picture;
    Viewport viewport;

    ~SdlWindow()
    {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
    // Made hidden: the windows show once both are placed.
    bool open(const std::string& title, int w, int h, int scale, std::string& error)
    {
        picture = {w, h};
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w * scale, h * scale,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (window) renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer)
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture) {
            error = SDL_GetError();
            return false;
        }
        SDL_SetWindowMinimumSize(window, w, h);
        fit();
        return true;
    }
    // The picture's place in the window as the window is now.
    void fit()
    {
        // What the renderer draws on is the window as the host really made it (without a window
        // manager a full-screen request may leave it as it was).
        PictureSize size;
        if (SDL_GetRendererOutputSize(renderer, &size.width, &size.height) != 0) {
            SDL_GetWindowSize(window, &size.width, &size.height);
        }
        viewport = FitPicture(size, picture);
    }
    void place(const gdi::Rect& client)
    {
        SDL_SetWindowSize(window, client.width(), client.height());
        SDL_SetWindowPosition(window, client.left, client.top);
        fit();
    }
    void upload(const Framebuffer& from, const gdi::Rect& r)
    {
        const SDL_Rect area{r.left, r.top, r.width(), r.height()};
        SDL_UpdateTexture(texture, &area, from.row(r.top) + r.left, from.width() * 4);
    }
    // The bars, then the picture.
    void draw()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect where{viewport.area.left, viewport.area.top, viewport.area.width(), viewport.area.height()};
        SDL_RenderCopy(renderer, texture, nullptr, &where);
    }
    PicturePoint toPicture(int x, int y) const { return WindowToPicture(viewport, x, y); }
};

// The SDL video subsystem, held for as long as a desktop window lives.
struct VideoSubsystem {
    bool started = false;
    ~VideoSubsystem()
    {
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The usable areas of the host's screens, the primary one first.
std::vector<gdi::Rect> HostScreens()
{
    std::vector<gdi::Rect> screens;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0) {
            screens.push_back({r.x, r.y, r.x + r.w, r.y + r.h});
        }
    }
    return screens;
}

WindowFrame FrameOf(SDL_Window* window)
{
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return {};
    return frame;
}

}  // namespace

struct DesktopWindow::Impl {
    VideoSubsystem video;
    SdlWindow main;
    int askedScale = 0;
    SDL_Texture* cursor = nullptr;
    CursorPoint shownCursor{-1, -1};
    bool cursorShown = false;
    bool exposed = true;
    bool shown = false;       // the windows are on the host's screen (from the first present)
    bool buttonHeld = false;  // a button went down on the desktop and is not up yet

    std::unique_ptr<SdlWindow> second;
    std::unique_ptr<Framebuffer> secondPicture;
    std::function<bool(Framebuffer&)> refreshSecond;
    bool secondHidden = false;
    std::deque<InputEvent> typedAhead;  // the rest of a host text event's characters

    // Requests from the desktop keys, carried out on the window's thread.
    Uint32 requestEvent = static_cast<Uint32>(-1);
    std::atomic<bool> toggleFullScreen{false};
    gdi::Rect windowed;  // the desktop window's place before it went full screen
    std::atomic<bool> showSecond{false};

    ~Impl()
    {
        if (cursor) SDL_DestroyTexture(cursor);
    }

    // Both windows where window_layout.h puts them, for this frame size.
    void place(const WindowFrame& frame)
    {
        const PictureSize mono = second ? second->picture : PictureSize{};
        const HostWindowPlacement placed = PlaceHostWindows(HostScreens(), main.picture, mono, frame, askedScale);
        main.place(placed.desktop);
        if (second) second->place(placed.mono);
    }

    // Shows the windows the first time, then places them again now that the window manager's
    // frame is known. The desktop window ends on top, with the focus.
    void show()
    {
        shown = true;
        place(WindowFrame{});
        if (second && !secondHidden) SDL_ShowWindow(second->window);
        SDL_ShowWindow(main.window);
        SDL_PumpEvents();
        const WindowFrame frame = FrameOf(main.window);
        if (frame.left != 0 || frame.top != 0 || frame.right != 0 || frame.bottom != 0) place(frame);
        SDL_RaiseWindow(main.window);
        exposed = true;
    }

    void carryOutRequests()
    {
        if (toggleFullScreen.exchange(false)) {
            const bool full = (SDL_GetWindowFlags(main.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            if (!full) {
                SDL_GetWindowPosition(main.window, &windowed.left, &windowed.top);
                SDL_GetWindowSize(main.window, &windowed.right, &windowed.bottom);
                windowed.right += windowed.left;
                windowed.bottom += windowed.top;
            }
            SDL_SetWindowFullscreen(main.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            // Back to the window's own place, said again: without a window manager SDL does not
            // learn that the full-screen size never came.
            if (full) main.place(windowed);
            main.fit();
            exposed = true;
        }
        if (showSecond.exchange(false) && second) {
            SDL_ShowWindow(second->window);
            SDL_RaiseWindow(second->window);
            secondHidden = false;
            secondPicture->markDirty({0, 0, secondPicture->width(), secondPicture->height()});
        }
    }

    void wake()
    {
        if (requestEvent == static_cast<Uint32>(-1)) return;
        SDL_Event e{};
        e.type = requestEvent;
        SDL_PushEvent(&e);
    }
};

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DesktopWindow::~DesktopWindow() = default;

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const DesktopOptions& options, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    impl->video.started = true;
    impl->askedScale = options.scale;
    const Framebuffer& screen = Screen();
    const HostWindowPlacement alone =
        PlaceHostWindows(HostScreens(), {screen.width(), screen.height()}, {0, 0}, {}, options.scale);
    if (!impl->main.open(options.title, screen.width(), screen.height(), alone.desktopScale, error)) return nullptr;
    impl->requestEvent = SDL_RegisterEvents(1);

    // The arrow as a texture of its own, drawn over the screen at the mouse.
    const CursorImage& arrow = ArrowCursor();
    impl->cursor = SDL_CreateTexture(impl->main.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     arrow.width, arrow.height);
    if (impl->cursor) {
        const std::vector<uint32_t> pixels = ArrowCursorPixels();
        SDL_UpdateTexture(impl->cursor, nullptr, pixels.data(), arrow.width * 4);
        SDL_SetTextureBlendMode(impl->cursor, SDL_BLENDMODE_BLEND);
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    Screen().markDirty({0, 0, screen.width(), screen.height()});
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(impl)));
}

int DesktopWindow::scale() const { return impl_->main.viewport.scale; }

// Where the host's pointer is, in the desktop's pixels (for a drag that left the window).
static PicturePoint PointerInMain(const SdlWindow& main)
{
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(main.window, &wx, &wy);
    return main.toPicture(gx - wx, gy - wy);
}

bool DesktopWindow::openSecondScreen(const std::string& title, int width, int height,
                                     std::function<bool(Framebuffer&)> refresh, std::string& error)
{
    auto window = std::make_unique<SdlWindow>();
    if (!window->open(title, width, height, 1, error)) return false;
    impl_->second = std::move(window);
    impl_->secondPicture = std::make_unique<Framebuffer>(width, height);
    impl_->refreshSecond = std::move(refresh);
    impl_->secondHidden = false;
    impl_->refreshSecond(*impl_->secondPicture);
    impl_->secondPicture->markDirty({0, 0, width, height});
    if (impl_->shown) {
        impl_->place(FrameOf(impl_->main.window));
        SDL_ShowWindow(impl_->second->window);
    }
    return true;
}

void DesktopWindow::setIcon(const HostIcon& icon)
{
    if (icon.width <= 0 || icon.height <= 0 || icon.pixels.size() != static_cast<size_t>(icon.width * icon.height))
        return;
    std::vector<uint32_t> pixels = icon.pixels;  // SDL wants a writable buffer
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(impl_->main.window, surface);
    if (impl_->second) SDL_SetWindowIcon(impl_->second->window, surface);
    SDL_FreeSurface(surface);
}

void DesktopWindow::requestFullScreenToggle()
{
    impl_->toggleFullScreen = true;
    impl_->wake();
}

void DesktopWindow::requestSecondScreen()
{
    impl_->showSecond = true;
    impl_->wake();
}

bool DesktopWindow::secondScreenShown() const
{
    return impl_->second && !impl_->secondHidden && !(SDL_GetWindowFlags(impl_->second->window) & SDL_WINDOW_HIDDEN);
}

uint32_t DesktopWindow::hostWindowId() const { return SDL_GetWindowID(impl_->main.window); }

void DesktopWindow::present()
{
    Impl& d = *impl_;
    if (!d.shown) d.show();
    Framebuffer& screen = Screen();
    const gdi::Region dirty = screen.takeDirty();
    for (const gdi::Rect& r : dirty.rects()) d.main.upload(screen, r);
    const CursorPoint at = CursorPosition();
    const bool cursorChanged = CursorVisible() != d.cursorShown || at.x != d.shownCursor.x || at.y != d.shownCursor.y;
    if (!dirty.empty() || cursorChanged || d.exposed) {
        d.main.draw();
        if (CursorVisible() && d.cursor) {
            const CursorImage& arrow = ArrowCursor();
            const Viewport& v = d.main.viewport;
            const SDL_Rect where{v.area.left + (at.x - arrow.hotX) * v.scale,
                                 v.area.top + (at.y - arrow.hotY) * v.scale, arrow.width * v.scale,
                                 arrow.height * v.scale};
            const SDL_Rect picture{v.area.left, v.area.top, v.area.width(), v.area.height()};
            SDL_RenderSetClipRect(d.main.renderer, &picture);
            SDL_RenderCopy(d.main.renderer, d.cursor, nullptr, &where);
            SDL_RenderSetClipRect(d.main.renderer, nullptr);
        }
        SDL_RenderPresent(d.main.renderer);
        d.shownCursor = at;
        d.cursorShown = CursorVisible();
        d.exposed = false;
    }
    if (d.second && !d.secondHidden && d.refreshSecond) {
        if (d.refreshSecond(*d.secondPicture)) {
            d.secondPicture->markDirty({0, 0, d.secondPicture->width(), d.secondPicture->height()});
        }
        const gdi::Region changed = d.secondPicture->takeDirty();
        if (!changed.empty()) {
            for (const gdi::Rect& r : changed.rects()) d.second->upload(*d.secondPicture, r);
            d.second->draw();
            SDL_RenderPresent(d.second->renderer);
        }
    }
}

bool DesktopWindow::next(InputEvent& event, bool wait)
{
    Impl& d = *impl_;
    if (!d.typedAhead.empty()) {
        event = d.typedAhead.front();
        d.typedAhead.pop_front();
        return true;
    }
    for (;;) {
        present();
        SDL_Event e;
        int got = 0;
        if (!wait || idleTimeout_ == 0) {
            got = SDL_PollEvent(&e);  // (a zero wait is a poll; SDL's timed wait can miss queued events then)
        } else if (idleTimeout_ >= 0) {
            got = SDL_WaitEventTimeout(&e, idleTimeout_);
        } else {
            got = SDL_WaitEvent(&e);
        }
        if (!got) return false;
        const SDL_Keymod mods = SDL_GetModState();
        event = InputEvent{};
        event.shift = (mods & KMOD_SHIFT) != 0;
        event.ctrl = (mods & KMOD_CTRL) != 0;
        event.alt = (mods & KMOD_ALT) != 0;
        event.time = Now();
        const Uint32 mainId = SDL_GetWindowID(d.main.window);
        switch (e.type) {
        case SDL_QUIT:
            event.kind = InputKind::Quit;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (e.window.windowID == mainId) {
                    event.kind = InputKind::Quit;
                    return true;
                }
                if (d.second) {
                    SDL_HideWindow(d.second->window);
                    d.secondHidden = true;
                }
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (e.window.windowID == mainId) {
                    d.main.fit();
                    d.exposed = true;
                } else if (d.second) {
                    d.second->fit();
                    d.secondPicture->markDirty({0, 0, d.secondPicture->width(), d.secondPicture->height()});
                }
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.windowID != mainId) {
                // A drag that left the desktop (over the monochrome screen, say) still
                // belongs to it, as a captured mouse does.
                if (!d.buttonHeld) break;
                const PicturePoint at = PointerInMain(d.main);
                event.x = at.x;
                event.y = at.y;
            } else {
                const PicturePoint at = d.main.toPicture(e.motion.x, e.motion.y);
                event.x = at.x;
                event.y = at.y;
            }
            event.kind = InputKind::MouseMove;
            SetCursorPosition(event.x, event.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
            if (e.button.windowID != mainId) {
                // A button pressed on the desktop may be released over another window.
                if (e.type != SDL_MOUSEBUTTONUP || !d.buttonHeld) break;
                const PicturePoint at = PointerInMain(d.main);
                event.x = at.x;
                event.y = at.y;
            } else {
                const PicturePoint at = d.main.toPicture(e.button.x, e.button.y);
                // A press on the bars around the picture is no press on the desktop.
                if (!at.inside && (e.type == SDL_MOUSEBUTTONDOWN || !d.buttonHeld)) break;
                event.x = at.x;
                event.y = at.y;
            }
            d.buttonHeld = e.type == SDL_MOUSEBUTTONDOWN;
            event.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputKind::ButtonDown : InputKind::ButtonUp;
            event.button = e.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right;
            SetCursorPosition(event.x, event.y);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.windowID != mainId) break;
            event.vk = VirtualKeyFromSdl(e.key.keysym.sym);
            if (event.vk == 0) break;
            event.kind = e.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
            // The modifiers held when this key moved: SDL_GetModState is the state after every
            // event pumped so far, so a program slow to take its keys would see Ctrl+Alt+N
            // come as N once Ctrl and Alt are up again.
            event.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            event.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            event.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            return true;
        case SDL_TEXTINPUT: {
            if (e.text.windowID != mainId) break;
            // One Char event per typed character: the first now, the others right after it.
            const char* text = e.text.text;
            event.kind = InputKind::Char;
            bool first = true;
            InputEvent firstEvent = event;
            while (const uint32_t c = NextUtf8(text)) {
                InputEvent typed = event;
                typed.character = UnicodeToAnsi(c);
                if (typed.character == 0) continue;  // not in the code page
                // Plain ASCII comes with its key, and TranslateMessage makes the character
                // from that; only what no key of the layout gives (é, ü, ...) comes as text.
                if (typed.character >= 0x20 && typed.character < 0x7F) continue;
                if (first) {
                    firstEvent = typed;
                    first = false;
                } else {
                    d.typedAhead.push_back(typed);
                }
            }
            if (first) break;
            event = firstEvent;
            return true;
        }
        default:
            if (e.type == d.requestEvent) d.carryOutRequests();
            break;
        }
        // Events that mean nothing to the platform: keep waiting (or report none when polling
        // and the queue is empty).
        if (!wait && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return false;
    }
}

}  // namespace emu::display
