// The window tree and the window record as programs see it: relations, window words and longs,
// text, rectangles and coordinates, and which window lies under a point.
#include <algorithm>
#include <cstring>

#include "platform/user/windows/scratch.h"
#include "platform/user/windows/window.h"

using namespace emu::user;

namespace {

// Siblings are the parent's children in z-order, so next means the one below and previous the one
// above. Top-level windows are siblings under the desktop, which has no parent and so gets 0.
HWND Sibling(const Window& w, UINT relation)
{
    Window* p = Find(w.parent);
    if (p == nullptr || p->children.empty()) {
        return 0;
    }
    const auto& c = p->children;
    auto it = std::find(c.begin(), c.end(), w.hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return c.front();
    case GW_HWNDLAST:
        return c.back();
    case GW_HWNDNEXT:
        // The end test must come first, because the iterator may not be advanced past the end.
        return (it == c.end() || it + 1 == c.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV:
        return (it == c.end() || it == c.begin()) ? 0 : *(it - 1);
    default:
        return 0;
    }
}

// The deepest visible, enabled-or-not window under a screen point, starting at `root`'s children.
HWND DeepestAt(HWND root, int x, int y)
{
    Window* r = Find(root);
    if (r == nullptr) {
        return 0;
    }
    // Children are stored topmost first, so the first one that contains the point wins and covers
    // those below it.
    for (HWND c : r->children) {
        Window* w = Find(c);
        if (w == nullptr || !(w->style & WS_VISIBLE)) {
            continue;
        }
        if (WindowRectOnScreen(*w).contains(x, y)) {
            // The search goes inside only when the point is in the client area of a window that is
            // neither minimised nor disabled. Otherwise, as on a caption or border, the window
            // itself is the answer.
            if (!(w->style & WS_MINIMIZE) && ClientRectOnScreen(*w).contains(x, y) && !(w->style & WS_DISABLED)) {
                if (HWND deeper = DeepestAt(c, x, y)) {
                    return deeper;
                }
            }
            return c;
        }
    }
    return 0;
}

}  // namespace

namespace emu::user {

// The old procedure is returned so that the new one can pass messages on to it. A null procedure
// is refused and leaves the window as it was.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || proc == nullptr) {
        return nullptr;
    }
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

WNDPROC WindowProcOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w != nullptr ? w->proc : nullptr;
}

}  // namespace emu::user

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) { return IsVisibleOnScreen(hwnd) ? TRUE : FALSE; }

BOOL IsIconic(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    return (w != nullptr && (w->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    return (w != nullptr && (w->style & WS_MAXIMIZE)) ? TRUE : FALSE;
}

// Looks at the window's own style only; a disabled parent does not make its children answer FALSE.
BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = Find(hwnd);
    return (w != nullptr && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

// Climbs only through windows with WS_CHILD, so an owned popup is not a child of its owner, and a
// window is not a child of itself.
BOOL IsChild(HWND parent, HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    while (w != nullptr && (w->style & WS_CHILD)) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = FindNonDesktop(w->parent);
    }
    return FALSE;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (relation) {
    case GW_CHILD:
        return w->children.empty() ? 0 : w->children.front();
    case GW_OWNER:
        return w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
        return Sibling(*w, relation);
    default:
        return 0;
    }
}

HWND GetParent(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // Child windows answer their parent, top-level windows their owner.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetDesktopWindow() { return Desktop(); }

// The child highest in z-order; 0 as the handle asks for the topmost top-level window.
HWND GetTopWindow(HWND hwnd)
{
    Window* w = Find(hwnd == 0 ? Desktop() : hwnd);
    return (w == nullptr || w->children.empty()) ? 0 : w->children.front();
}

WORD GetWindowWord(HWND hwnd, int16_t index)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
    case GWW_ID:
        // Windows without WS_CHILD have no id, so this index gives their menu handle.
        return (w->style & WS_CHILD) ? w->id : w->menu;
    case GWW_HINSTANCE:
        return w->instance;
    case GWW_HWNDPARENT:
        return (w->style & WS_CHILD) ? w->parent : w->owner;
    default:
        break;
    }
    // Both bytes must lie inside the extra bytes: with 4 of them, index 2 is the last that works
    // and 3 gives 0. Negative indexes not handled above also end here.
    if (index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
        return 0;
    }
    // The low byte comes first, so the bytes 0x34, 0x12 read as 0x1234.
    return static_cast<WORD>(w->extra[index] | (w->extra[index + 1] << 8));
}

WORD SetWindowWord(HWND hwnd, int16_t index, WORD value)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // Read before anything is written, since the caller gets the previous value back.
    WORD old = GetWindowWord(hwnd, index);
    switch (index) {
    case GWW_ID:
        if (w->style & WS_CHILD) {
            w->id = value;
        }
        return old;
    case GWW_HINSTANCE:
        // CallProc takes the data segment from this field, so the change applies from the next
        // call of the procedure.
        w->instance = value;
        return old;
    case GWW_HWNDPARENT:
        // This index sets only the owner, and only to 0 or to a window that exists. For a child
        // window the call changes nothing and returns the parent.
        if (!(w->style & WS_CHILD) && (value == 0 || Find(value) != nullptr)) {
            w->owner = value;
        }
        return old;
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
        return 0;
    }
    w->extra[index] = LOBYTE(value);
    w->extra[index + 1] = HIBYTE(value);
    return old;
}

LONG GetWindowLong(HWND hwnd, int16_t index)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_WNDPROC:
        // Host procedures have no 32-bit address; programs compare, never call, this value.
        return static_cast<LONG>(reinterpret_cast<uintptr_t>(w->proc) & 0x7FFFFFFF);
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + 4 > w->extra.size()) {
        return 0;
    }
    DWORD v = 0;
    // Goes from the highest byte down, so the bytes 0x78, 0x56, 0x34, 0x12 give 0x12345678.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | w->extra[index + i];
    }
    return static_cast<LONG>(v);
}

LONG SetWindowLong(HWND hwnd, int16_t index, LONG value)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return 0;
    }
    LONG old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_STYLE: {
        // WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE follow ShowWindow, not this call.
        const DWORD kept = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;
        // Bits in the mask come from the old style and all others from the new value, so passing 0
        // clears everything but those four. WS_CHILD stays because it decides whether the parent
        // or the owner, and the id or the menu, is answered. Only the record changes here; the
        // client area is not recomputed.
        w->style = (w->style & kept) | (static_cast<DWORD>(value) & ~kept);
        return old;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWL_WNDPROC:
        return 0;  // subclassing goes through emu::user::SetWindowProc
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + 4 > w->extra.size()) {
        return 0;
    }
    DWORD v = static_cast<DWORD>(value);
    // Writes the lowest byte first, the order GetWindowLong reads back.
    for (int i = 0; i < 4; ++i) {
        w->extra[index + i] = static_cast<BYTE>(v >> (8 * i));
    }
    return old;
}

// The text is not stored here but sent as WM_SETTEXT, so the window procedure decides what to do
// with it. A null text is sent as an empty string.
void SetWindowText(HWND hwnd, LPCSTR text)
{
    if (FindNonDesktop(hwnd) == nullptr) {
        return;
    }
    // The scratch copy has to outlive the SendMessage below, because the message carries only its
    // address.
    ScratchString far(text != nullptr ? std::string(text) : std::string());
    SendMessage(hwnd, WM_SETTEXT, 0, static_cast<LPARAM>(far.far()));
}

// The procedure writes into emulated memory through WM_GETTEXT, and the result is then copied to
// the host buffer. Returns the number of characters without the terminator.
int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t size)
{
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Set first, so that every return below leaves a valid empty string.
    buffer[0] = 0;
    if (FindNonDesktop(hwnd) == nullptr) {
        return 0;
    }
    ScratchBlock block(static_cast<WORD>(size));
    if (!block) {
        return 0;
    }
    auto copied = static_cast<int16_t>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), static_cast<LPARAM>(block.far())));
    // The count comes from the window procedure and may be anything, so it is held to the buffer:
    // with a size of 10 it ends up between 0 and 9, which leaves room for the terminator.
    copied = std::clamp<int16_t>(copied, 0, static_cast<int16_t>(size - 1));
    FarRead(buffer, block.far(), static_cast<DWORD>(copied));
    buffer[copied] = 0;
    return copied;
}

int16_t GetWindowTextLength(HWND hwnd)
{
    if (FindNonDesktop(hwnd) == nullptr) {
        return 0;
    }
    return static_cast<int16_t>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// The origin is always (0, 0), so right and bottom are the client width and height. A frame larger
// than the window can make those negative, which is reported as 0; a bad handle gives an empty
// rectangle.
void GetClientRect(HWND hwnd, LPRECT rect)
{
    if (rect == nullptr) {
        return;
    }
    Window* w = Find(hwnd);
    *rect = RECT{0, 0, 0, 0};
    if (w != nullptr) {
        rect->right = static_cast<int16_t>(std::max(w->client.width(), 0));
        rect->bottom = static_cast<int16_t>(std::max(w->client.height(), 0));
    }
}

void GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (rect == nullptr) {
        return;
    }
    Window* w = Find(hwnd);
    *rect = w != nullptr ? emu::gdi::ToRECT(WindowRectOnScreen(*w)) : RECT{0, 0, 0, 0};
}

// Adds the screen position of the client area; a bad window leaves the point unchanged.
// ScreenToClient subtracts the same offset.
void ClientToScreen(HWND hwnd, LPPOINT point)
{
    Window* w = Find(hwnd);
    if (w == nullptr || point == nullptr) {
        return;
    }
    Rect c = ClientRectOnScreen(*w);
    point->x = static_cast<int16_t>(point->x + c.left);
    point->y = static_cast<int16_t>(point->y + c.top);
}

void ScreenToClient(HWND hwnd, LPPOINT point)
{
    Window* w = Find(hwnd);
    if (w == nullptr || point == nullptr) {
        return;
    }
    Rect c = ClientRectOnScreen(*w);
    point->x = static_cast<int16_t>(point->x - c.left);
    point->y = static_cast<int16_t>(point->y - c.top);
}

// Takes screen coordinates and falls back to the desktop when no visible window lies under the
// point.
HWND WindowFromPoint(POINT point)
{
    HWND h = DeepestAt(Desktop(), point.x, point.y);
    return h != 0 ? h : Desktop();
}

// Unlike WindowFromPoint, this looks at direct children only and does not skip hidden or disabled
// ones. The point is in the parent's client coordinates.
HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    Window* p = Find(parent);
    if (p == nullptr) {
        return 0;
    }
    // Converted to the screen, where the children's rectangles are compared: with the client area
    // at (100, 50), the point (5, 5) becomes (105, 55).
    int x = point.x + ClientRectOnScreen(*p).left;
    int y = point.y + ClientRectOnScreen(*p).top;
    if (!ClientRectOnScreen(*p).contains(x, y) && parent != Desktop()) {
        return 0;
    }
    for (HWND c : p->children) {
        Window* w = Find(c);
        if (w != nullptr && WindowRectOnScreen(*w).contains(x, y)) {
            return c;
        }
    }
    // Inside the client area but on no child, the parent itself is the answer; 0 is kept for
    // points outside it.
    return parent;
}
