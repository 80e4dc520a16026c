// Moving and sizing a window with the mouse or the keyboard, as Windows 3.1 does it: a
// tracking frame drawn inverted over the screen follows the mouse (or the arrow keys), and the
// window takes its new place once when the button goes up or Enter is pressed. Esc, or input
// that runs out, leaves it where it was.
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/user/messages/input.h"
#include "platform/user/messages/queue.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/position.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {
namespace {

constexpr int kKeyStep = 8;  // pixels per arrow key

// Drawing by inversion saves no pixels: a second inversion of the same rectangle brings the screen
// back. That holds as long as nothing else paints there meanwhile, and visible_ must be true
// exactly while shown_ is inverted. Copies are forbidden because two destructors would invert one
// frame twice.
class TrackingFrame {
public:
    explicit TrackingFrame(int thickness) : thickness_(std::max(thickness, 1))
    {
        gdi::DCSetup setup;
        // The clip is the whole screen, so the frame can leave the window and cross others.
        setup.clip = Region(Rect{0, 0, ScreenWidth(), ScreenHeight()});
        dc_ = gdi::CreateDeviceContext(setup);
    }
    ~TrackingFrame()
    {
        // Leaving the scope takes the frame off the screen, on whichever way the tracking ends.
        hide();
        if (dc_ != 0) {
            gdi::DeleteDeviceContext(dc_);
        }
    }
    TrackingFrame(const TrackingFrame&) = delete;
    TrackingFrame& operator=(const TrackingFrame&) = delete;

    void show(const Rect& r)
    {
        // The old frame must go before shown_ is overwritten, as hide draws from it.
        hide();
        shown_ = r;
        draw(r);
        visible_ = true;
    }
    void hide()
    {
        if (visible_) {
            draw(shown_);  // inverting again takes it away
            visible_ = false;
        }
    }

private:
    void draw(const Rect& r)
    {
        if (dc_ == 0 || r.empty()) {
            return;
        }
        // The thickness is held to half the size, so opposite sides cannot overlap and undo each
        // other: 4 pixels on a rectangle 6 wide become 3.
        int t = std::min({thickness_, r.width() / 2, r.height() / 2});
        gdi::InvertRectArea(dc_, {r.left, r.top, r.right, r.top + t});
        gdi::InvertRectArea(dc_, {r.left, r.bottom - t, r.right, r.bottom});
        // The upright sides leave out the rows of the top and bottom ones; a corner inverted twice
        // would show as a hole.
        gdi::InvertRectArea(dc_, {r.left, r.top + t, r.left + t, r.bottom - t});
        gdi::InvertRectArea(dc_, {r.right - t, r.top + t, r.right, r.bottom - t});
    }

    HDC dc_ = 0;
    int thickness_;
    Rect shown_;
    bool visible_ = false;
};

// Which edges a sizing hit code moves.
struct Edges {
    bool left = false, top = false, right = false, bottom = false;
};
// A corner code sets two edges. HTCAPTION and 0 set none, and sizing with none leaves the
// rectangle as it is.
Edges EdgesOf(int hit)
{
    Edges e;
    e.left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    e.right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
    e.top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    e.bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
    return e;
}

// Works from the starting rectangle and the whole distance so far, not from the last result, so an
// edge pushed past its limit comes back in step with the mouse. With left 100, right 300 and a
// least width of 100, a dx of 150 would put left at 250; it stops at 200. A move has no such
// limits. The least size must not exceed the greatest, as std::clamp requires.
Rect Apply(const Rect& start, bool move, const Edges& e, int dx, int dy, POINT minTrack, POINT maxTrack)
{
    if (move) {
        return start.offset(dx, dy);
    }
    Rect r = start;
    if (e.left) r.left = std::clamp(start.left + dx, start.right - maxTrack.x, start.right - minTrack.x);
    if (e.right) r.right = std::clamp(start.right + dx, start.left + minTrack.x, start.left + maxTrack.x);
    if (e.top) r.top = std::clamp(start.top + dy, start.bottom - maxTrack.y, start.bottom - minTrack.y);
    if (e.bottom) r.bottom = std::clamp(start.bottom + dy, start.top + minTrack.y, start.top + maxTrack.y);
    return r;
}

}  // namespace

// Runs its own input loop and returns when the move or sizing is over. A hidden or maximised
// window is left alone, and sizing also needs a thick frame and a window that is not minimised.
void TrackMoveSize(HWND hwnd, WORD command, int hitCode, POINT start)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w || !IsVisibleOnScreen(hwnd) || (w->style & WS_MAXIMIZE)) {
        return;
    }
    bool move = command == SC_MOVE;
    if (!move && ((w->style & WS_MINIMIZE) || !(w->style & WS_THICKFRAME))) {
        return;
    }
    POINT maxSize, maxPos, minTrack, maxTrack;
    QueryMinMax(hwnd, maxSize, maxPos, minTrack, maxTrack);
    // The reference is tested again in case the window went away during the query.
    if (!w) {
        return;
    }
    // Hit codes 1 to 8 with SC_SIZE name the edge, as WM_SYSCOMMAND carries them.
    int hit = move ? HTCAPTION : (hitCode >= 1 && hitCode <= 8 ? hitCode + HTLEFT - 1 : 0);
    // A caption press arrives as SC_MOVE with code 2 and follows the mouse; SC_MOVE with 0 is
    // driven by the arrow keys. Sizing uses the keyboard when no edge was named.
    bool keyboard = move ? hitCode == 0 : hit == 0;
    Edges edges = EdgesOf(hit);
    // Tracking works in screen coordinates, like the mouse events; the result is turned into the
    // parent's at the end.
    const Rect startRect = WindowRectOnScreen(*w);
    Rect current = startRect;
    int dx = 0, dy = 0;
    if (keyboard) {
        start = {static_cast<int16_t>((startRect.left + startRect.right) / 2),
                 static_cast<int16_t>(startRect.top + GetSystemMetrics(SM_CYCAPTION) / 2)};
    }
    int thickness = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 1;

    bool accepted = false;
    {
        // The frame lives in this inner block so that it is inverted away before PlaceWindow
        // repaints. Removed later, it would leave marks on the new picture.
        TrackingFrame frame(thickness);
        frame.show(current);
        SetCapture(hwnd);
        display::InputEvent e;
        for (;;) {
            if (!NextRawInput(e, true)) {
                if (InputEnded() || !w) {
                    break;
                }
                continue;
            }
            bool changed = false;
            if (e.kind == display::InputKind::MouseMove && !keyboard) {
                S().cursorPos = {static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
                dx = e.x - start.x;
                dy = e.y - start.y;
                changed = true;
            } else if (e.kind == display::InputKind::ButtonUp) {
                UpdateKeyState(e.button == display::MouseButton::Right ? VK_RBUTTON : VK_LBUTTON, false);
                if (!keyboard) {
                    dx = e.x - start.x;
                    dy = e.y - start.y;
                    // The place of the release decides, since the last move event may lie
                    // elsewhere. With the keyboard, a release accepts the rectangle the arrows
                    // have reached.
                    current = Apply(startRect, move, edges, dx, dy, minTrack, maxTrack);
                }
                accepted = true;
                break;
            } else if (e.kind == display::InputKind::ButtonDown && keyboard) {
                accepted = true;
                break;
            } else if (e.kind == display::InputKind::KeyDown) {
                if (e.vk == VK_ESCAPE) {
                    break;
                }
                if (e.vk == VK_RETURN) {
                    accepted = true;
                    break;
                }
                int kx = e.vk == VK_LEFT ? -kKeyStep : e.vk == VK_RIGHT ? kKeyStep : 0;
                int ky = e.vk == VK_UP ? -kKeyStep : e.vk == VK_DOWN ? kKeyStep : 0;
                if (kx != 0 || ky != 0) {
                    if (!move && hit == 0) {
                        // The first arrow picks the edge that the following ones move.
                        hit = kx < 0 ? HTLEFT : kx > 0 ? HTRIGHT : ky < 0 ? HTTOP : HTBOTTOM;
                        edges = EdgesOf(hit);
                    }
                    // The arrow that picks the edge moves it as well: Left as the first key takes
                    // the left edge 8 pixels outwards. A later Up changes dy, but no edge uses it.
                    dx += kx;
                    dy += ky;
                    changed = true;
                }
            }
            if (changed) {
                current = Apply(startRect, move, edges, dx, dy, minTrack, maxTrack);
                frame.show(current);
            }
        }
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
    }
    // An unchanged rectangle is not placed again, so a click without a drag leaves the window as
    // it was; NcButtonDown tells a clicked icon by that.
    if (!accepted || !w || current == startRect) {
        return;
    }
    int ox, oy;
    ParentClientOrigin(*w, ox, oy);
    // PlaceWindow gets coordinates in the parent's client area: with that area at x 50, a left of
    // 120 on the screen becomes 70.
    PlaceWindow(hwnd, current.offset(-ox, -oy), true);
}

}  // namespace emu::user
