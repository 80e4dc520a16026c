#include "platform/display/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <deque>

#include "platform/display/codepage.h"
#include "platform/display/cursor.h"

namespace emu::display {

namespace {

}  // namespace

WORD VirtualKeyFromSdl(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<WORD>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WORD>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<WORD>(0x70 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<WORD>(0x61 + (key - SDLK_KP_1));
    switch (key) {
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
        case SDLK_LALT: case SDLK_RALT: return 0x12;  // VK_MENU
        case SDLK_PAUSE: return 0x13;
        case SDLK_CAPSLOCK: return 0x14;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_PRINTSCREEN: return 0x2C;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        case SDLK_KP_0: return 0x60;
        case SDLK_KP_MULTIPLY: return 0x6A;
        case SDLK_KP_PLUS: return 0x6B;
        case SDLK_KP_MINUS: return 0x6D;
        case SDLK_KP_PERIOD: return 0x6E;
        case SDLK_KP_DIVIDE: return 0x6F;
        case SDLK_NUMLOCKCLEAR: return 0x90;
        case SDLK_SCROLLLOCK: return 0x91;
        case SDLK_SEMICOLON: return 0xBA;
        case SDLK_EQUALS: return 0xBB;
        case SDLK_COMMA: return 0xBC;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_SLASH: return 0xBF;
        case SDLK_BACKQUOTE: return 0xC0;
        case SDLK_LEFTBRACKET: return 0xDB;
        case SDLK_BACKSLASH: return 0xDC;
        case SDLK_RIGHTBRACKET: return 0xDD;
        case SDLK_QUOTE: return 0xDE;
        default: return 0;
    }
}

namespace {

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int scale = 1;
    int width = 0;
    int height = 0;

    ~SdlWindow() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
    bool open(const std::string& title, int w, int h, int windowScale, std::string& error) {
        width = w;
        height = h;
        scale = windowScale;
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w * scale, h * scale, 0);
        if (window) renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer) texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }
    void upload(const Framebuffer& picture, const gdi::Rect& r) {
        const SDL_Rect area{r.left, r.top, r.width(), r.height()};
        SDL_UpdateTexture(texture, &area, picture.row(r.top) + r.left, picture.width() * 4);
    }
};

// The SDL video subsystem, held for as long as a desktop window lives.
struct VideoSubsystem {
    bool started = false;
    ~VideoSubsystem() {
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

}  // namespace

struct DesktopWindow::Impl {
    VideoSubsystem video;
    SdlWindow main;
    SDL_Texture* cursor = nullptr;
    CursorPoint shownCursor{-1, -1};
    bool cursorShown = false;
    bool exposed = true;
    bool buttonHeld = false;  // a button went down on the desktop and is not up yet

    std::unique_ptr<SdlWindow> second;
    std::unique_ptr<Framebuffer> secondPicture;
    std::function<bool(Framebuffer&)> refreshSecond;
    bool secondHidden = false;
    std::deque<InputEvent> typedAhead;  // the rest of a host text event's characters

    ~Impl() {
        if (cursor) SDL_DestroyTexture(cursor);
    }
};

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DesktopWindow::~DesktopWindow() = default;

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const DesktopOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    impl->video.started = true;
    const Framebuffer& screen = Screen();
    int scale = options.scale;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, screen.width(), screen.height()};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, screen.width(), screen.height()};
        // Leave room for the host's window decorations.
        scale = std::max(1, std::min((usable.w - 16) / screen.width(), (usable.h - 48) / screen.height()));
    }
    if (!impl->main.open(options.title, screen.width(), screen.height(), scale, error)) return nullptr;

    // The arrow as a texture of its own, drawn over the screen at the mouse.
    const CursorImage& arrow = ArrowCursor();
    impl->cursor = SDL_CreateTexture(impl->main.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     arrow.width, arrow.height);
    if (impl->cursor) {
        std::vector<uint32_t> pixels(static_cast<size_t>(arrow.width * arrow.height), 0);
        for (int y = 0; y < arrow.height; ++y)
            for (int x = 0; x < arrow.width; ++x) {
                const char c = arrow.rows[y][static_cast<size_t>(x)];
                pixels[static_cast<size_t>(y * arrow.width + x)] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0;
            }
        SDL_UpdateTexture(impl->cursor, nullptr, pixels.data(), arrow.width * 4);
        SDL_SetTextureBlendMode(impl->cursor, SDL_BLENDMODE_BLEND);
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    Screen().markDirty({0, 0, screen.width(), screen.height()});
    std::unique_ptr<DesktopWindow> desktop(new DesktopWindow(std::move(impl)));
    desktop->scale_ = scale;
    return desktop;
}

// Where the host's pointer is, in the desktop's pixels (false when SDL cannot tell).
static bool PointerInMain(SDL_Window* main, int& x, int& y, int scale) {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(main, &wx, &wy);
    x = (gx - wx) / std::max(scale, 1);
    y = (gy - wy) / std::max(scale, 1);
    return true;
}

// Puts the second screen beside the desktop window (or below it) when the host's screen has room for
// both, moving the pair so that they are centred together; otherwise leaves the window manager's choice.
static void PlaceSideBySide(SDL_Window* first, SDL_Window* second) {
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(first), &bounds) != 0) return;
    int fw = 0, fh = 0, sw = 0, sh = 0;
    SDL_GetWindowSize(first, &fw, &fh);
    SDL_GetWindowSize(second, &sw, &sh);
    constexpr int kGap = 8;
    if (fw + kGap + sw <= bounds.w) {
        const int x = bounds.x + (bounds.w - fw - kGap - sw) / 2;
        const int y = bounds.y + (bounds.h - std::max(fh, sh)) / 2;
        SDL_SetWindowPosition(first, x, y);
        SDL_SetWindowPosition(second, x + fw + kGap, y);
    } else if (fh + kGap + sh <= bounds.h) {
        const int x = bounds.x + (bounds.w - std::max(fw, sw)) / 2;
        const int y = bounds.y + (bounds.h - fh - kGap - sh) / 2;
        SDL_SetWindowPosition(first, x, y);
        SDL_SetWindowPosition(second, x, y + fh + kGap);
    }
}

bool DesktopWindow::openSecondScreen(const std::string& title, int width, int height,
                                     std::function<bool(Framebuffer&)> refresh, std::string& error) {
    auto window = std::make_unique<SdlWindow>();
    if (!window->open(title, width, height, scale_, error)) return false;
    PlaceSideBySide(impl_->main.window, window->window);
    impl_->second = std::move(window);
    impl_->secondPicture = std::make_unique<Framebuffer>(width, height);
    impl_->refreshSecond = std::move(refresh);
    impl_->secondHidden = false;
    impl_->refreshSecond(*impl_->secondPicture);
    impl_->secondPicture->markDirty({0, 0, width, height});
    return true;
}

uint32_t DesktopWindow::hostWindowId() const { return SDL_GetWindowID(impl_->main.window); }

void DesktopWindow::present() {
    Impl& d = *impl_;
    Framebuffer& screen = Screen();
    const gdi::Region dirty = screen.takeDirty();
    for (const gdi::Rect& r : dirty.rects()) d.main.upload(screen, r);
    const CursorPoint at = CursorPosition();
    const bool cursorChanged = CursorVisible() != d.cursorShown || at.x != d.shownCursor.x || at.y != d.shownCursor.y;
    if (!dirty.empty() || cursorChanged || d.exposed) {
        SDL_RenderCopy(d.main.renderer, d.main.texture, nullptr, nullptr);
        if (CursorVisible() && d.cursor) {
            const CursorImage& arrow = ArrowCursor();
            const SDL_Rect where{(at.x - arrow.hotX) * scale_, (at.y - arrow.hotY) * scale_, arrow.width * scale_,
                                 arrow.height * scale_};
            SDL_RenderCopy(d.main.renderer, d.cursor, nullptr, &where);
        }
        SDL_RenderPresent(d.main.renderer);
        d.shownCursor = at;
        d.cursorShown = CursorVisible();
        d.exposed = false;
    }
    if (d.second && !d.secondHidden && d.refreshSecond) {
        if (d.refreshSecond(*d.secondPicture)) d.secondPicture->markDirty({0, 0, d.second->width, d.second->height});
        const gdi::Region changed = d.secondPicture->takeDirty();
        if (!changed.empty()) {
            for (const gdi::Rect& r : changed.rects()) d.second->upload(*d.secondPicture, r);
            SDL_RenderCopy(d.second->renderer, d.second->texture, nullptr, nullptr);
            SDL_RenderPresent(d.second->renderer);
        }
    }
}

bool DesktopWindow::next(InputEvent& event, bool wait) {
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
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    if (e.window.windowID == mainId) d.exposed = true;
                    if (d.second && e.window.windowID != mainId) {
                        d.secondPicture->markDirty({0, 0, d.second->width, d.second->height});
                    }
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.windowID != mainId) {
                    // A drag that left the desktop (over the monochrome screen, say) still
                    // belongs to it, as a captured mouse does.
                    if (!d.buttonHeld || !PointerInMain(d.main.window, event.x, event.y, scale_)) break;
                } else {
                    event.x = e.motion.x / scale_;
                    event.y = e.motion.y / scale_;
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
                    PointerInMain(d.main.window, event.x, event.y, scale_);
                } else {
                    event.x = e.button.x / scale_;
                    event.y = e.button.y / scale_;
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
                break;
        }
        // Events that mean nothing to the platform: keep waiting (or report none when polling
        // and the queue is empty).
        if (!wait && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return false;
    }
}

}  // namespace emu::display
