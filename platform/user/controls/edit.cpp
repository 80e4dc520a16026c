// The "Edit" class, single line. The control's text is the window's own text, so WM_GETTEXT and
// GetWindowText read it as they read any window's; what the control adds is the caret, the
// selection (anchor and caret, the caret being the end that moves; Ctrl with the arrows moves by
// words, a double click takes a word), horizontal scrolling to keep
// the caret in view, and the limit on what typing may add. Every change of the text by the user
// or by WM_SETTEXT is reported to the parent with EN_UPDATE and then EN_CHANGE.
#include "platform/user/controls/edit.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/dialog_draw.h"
#include "platform/user/messages/session_observer.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {
namespace {

constexpr int kMargin = 2;  // pixels between the client edge and the text

struct EditState {
    size_t anchor = 0;  // the fixed end of the selection
    size_t caret = 0;   // the moving end; the caret stands here
    size_t scroll = 0;  // the first character shown
    WORD limit = kEditDefaultLimit;
    bool focused = false;
    bool mouseSelecting = false;
    bool widthsKnown = false;
    std::array<int, 256> widths{};
};

}  // namespace

// The record of each edit control (made in WM_NCCREATE, dropped in WM_NCDESTROY).
struct EditRecords {
    std::unordered_map<HWND, EditState> byWindow;
    std::string noText;  // what TextOf gives for a window that is gone
};

namespace {

std::unordered_map<HWND, EditState>& States() { return User().edits.get().byWindow; }

// The text lives in the window record; a window that is gone has an empty one.
std::string& TextOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        std::string& none = User().edits.get().noText;
        none.clear();
        return none;
    }
    return w->text;
}

// The control's state, its positions never past the end of the text, however the text came to be.
EditState& StateOf(HWND hwnd)
{
    EditState& st = States()[hwnd];
    const size_t length = TextOf(hwnd).size();
    st.anchor = std::min(st.anchor, length);
    st.caret = std::min(st.caret, length);
    st.scroll = std::min(st.scroll, length);
    return st;
}

size_t SelStart(const EditState& st) { return std::min(st.anchor, st.caret); }
size_t SelEnd(const EditState& st) { return std::max(st.anchor, st.caret); }

// What the control shows for the text: itself, or a '*' for each character of a password.
std::string Shown(HWND hwnd, const std::string& text)
{
    return (WindowStyleOf(hwnd) & ES_PASSWORD) ? std::string(text.size(), '*') : text;
}

// Character widths of the system font, measured once per control.
const std::array<int, 256>& Widths(HWND hwnd)
{
    EditState& st = StateOf(hwnd);
    if (!st.widthsKnown) {
        HDC dc = GetDC(hwnd);
        if (dc != 0) {
            for (int c = 0; c < 256; ++c) {
                char ch = static_cast<char>(c);
                st.widths[static_cast<size_t>(c)] = LOWORD(GetTextExtent(dc, &ch, 1));
            }
            ReleaseDC(hwnd, dc);
            st.widthsKnown = true;
        }
    }
    return st.widths;
}

int WidthOf(HWND hwnd, const std::string& shown, size_t from, size_t to)
{
    const auto& widths = Widths(hwnd);
    int total = 0;
    for (size_t i = from; i < to && i < shown.size(); ++i) {
        total += widths[static_cast<unsigned char>(shown[i])];
    }
    return total;
}

int TextAreaWidth(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return std::max(1, client.right - client.left - 2 * kMargin);
}

// Scrolls so that the caret stands inside the box, and uses the room on the right when the text
// has become shorter.
void KeepCaretVisible(HWND hwnd)
{
    EditState& st = StateOf(hwnd);
    const std::string shown = Shown(hwnd, TextOf(hwnd));
    st.scroll = std::min(st.scroll, shown.size());
    int room = TextAreaWidth(hwnd) - 1;  // the caret itself needs a pixel
    if (st.caret < st.scroll) {
        st.scroll = st.caret;
    }
    int width = WidthOf(hwnd, shown, st.scroll, st.caret);
    while (width > room && st.scroll < st.caret) {
        width -= Widths(hwnd)[static_cast<unsigned char>(shown[st.scroll])];
        ++st.scroll;
    }
    int rest = WidthOf(hwnd, shown, st.scroll, shown.size());
    while (st.scroll > 0) {
        int more = Widths(hwnd)[static_cast<unsigned char>(shown[st.scroll - 1])];
        if (rest + more > room) {
            break;
        }
        rest += more;
        --st.scroll;
    }
}

void TextChanged(HWND hwnd)
{
    WindowRef self(hwnd);
    KeepCaretVisible(hwnd);
    NotifyParent(hwnd, EN_UPDATE);
    if (!self) {
        return;
    }
    RedrawControl(hwnd);
    NotifyParent(hwnd, EN_CHANGE);
}

void SelectionChanged(HWND hwnd)
{
    KeepCaretVisible(hwnd);
    RedrawControl(hwnd);
}

// Replaces the selection with `insert` (typing or deleting); false when the limit refuses it.
bool ReplaceSelection(HWND hwnd, const std::string& insert)
{
    EditState& st = StateOf(hwnd);
    std::string& text = TextOf(hwnd);
    size_t start = SelStart(st);
    size_t end = SelEnd(st);
    size_t after = text.size() - (end - start) + insert.size();
    if (!insert.empty() && after > st.limit) {
        return false;
    }
    text.replace(start, end - start, insert);
    st.anchor = st.caret = start + insert.size();
    return true;
}

// Where the caret goes for a click at client x: the nearest character boundary.
size_t IndexAt(HWND hwnd, int x)
{
    EditState& st = StateOf(hwnd);
    const std::string shown = Shown(hwnd, TextOf(hwnd));
    int pos = kMargin;
    size_t i = st.scroll;
    if (x <= pos) {
        return i;
    }
    for (; i < shown.size(); ++i) {
        int w = Widths(hwnd)[static_cast<unsigned char>(shown[i])];
        if (x < pos + (w + 1) / 2) {
            return i;
        }
        pos += w;
    }
    return shown.size();
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == 0) {
        return;
    }
    EditState& st = StateOf(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillSysColor(dc, client, COLOR_WINDOW);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int top = std::max(0, (client.bottom - tm.tmHeight) / 2);
    const std::string shown = Shown(hwnd, TextOf(hwnd));
    bool enabled = IsWindowEnabled(hwnd);
    bool showSelection = st.focused || (WindowStyleOf(hwnd) & ES_NOHIDESEL);
    size_t selStart = showSelection ? std::max(SelStart(st), st.scroll) : st.scroll;
    size_t selEnd = showSelection ? std::max(SelEnd(st), st.scroll) : st.scroll;
    SetBkMode(dc, OPAQUE);
    int x = kMargin;
    int right = client.right;
    auto run = [&](size_t from, size_t to, bool selected) {
        if (from >= to || x >= right) {
            return;
        }
        // Only what can show is drawn, so a long text costs no more than a short one.
        size_t end = from;
        int width = 0;
        while (end < to && x + width < right) {
            width += Widths(hwnd)[static_cast<unsigned char>(shown[end])];
            ++end;
        }
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        TextOut(dc, static_cast<int16_t>(x), static_cast<int16_t>(top), shown.data() + from,
                static_cast<int16_t>(end - from));
        x += width;
    };
    run(st.scroll, selStart, false);
    run(selStart, selEnd, true);
    run(selEnd, shown.size(), false);
    if (st.focused) {
        int caretX = kMargin + WidthOf(hwnd, shown, st.scroll, st.caret);
        RECT bar{static_cast<int16_t>(caretX), static_cast<int16_t>(top), static_cast<int16_t>(caretX + 1),
                 static_cast<int16_t>(top + tm.tmHeight)};
        InvertRect(dc, &bar);
    }
    EndPaint(hwnd, &ps);
}

// Words are runs of anything but blanks: Ctrl+Right goes to the start of the next one, Ctrl+Left
// to the start of this one or the one before.
size_t NextWordStart(const std::string& text, size_t i)
{
    while (i < text.size() && text[i] != ' ') {
        ++i;
    }
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    return i;
}

size_t WordStartBefore(const std::string& text, size_t i)
{
    while (i > 0 && text[i - 1] == ' ') {
        --i;
    }
    while (i > 0 && text[i - 1] != ' ') {
        --i;
    }
    return i;
}

bool KeyDown(HWND hwnd, WPARAM key)
{
    EditState& st = StateOf(hwnd);
    const std::string& text = TextOf(hwnd);
    const size_t length = text.size();
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_LEFT:
        if (ctrl) {
            st.caret = WordStartBefore(text, st.caret);
        } else if (!shift && st.anchor != st.caret) {
            st.caret = SelStart(st);
        } else if (st.caret > 0) {
            --st.caret;
        }
        break;
    case VK_RIGHT:
        if (ctrl) {
            st.caret = NextWordStart(text, st.caret);
        } else if (!shift && st.anchor != st.caret) {
            st.caret = SelEnd(st);
        } else if (st.caret < length) {
            ++st.caret;
        }
        break;
    case VK_HOME:
        st.caret = 0;
        break;
    case VK_END:
        st.caret = length;
        break;
    case VK_DELETE:
        if (st.anchor == st.caret) {
            if (st.caret >= length) {
                return true;
            }
            st.anchor = st.caret + 1;
        }
        ReplaceSelection(hwnd, {});
        TextChanged(hwnd);
        return true;
    default:
        return false;
    }
    if (!shift) {
        st.anchor = st.caret;
    }
    SelectionChanged(hwnd);
    return true;
}

void Char(HWND hwnd, BYTE ch)
{
    EditState& st = StateOf(hwnd);
    if (ch == '\b') {
        if (st.anchor == st.caret) {
            if (st.caret == 0) {
                return;
            }
            st.anchor = st.caret - 1;
        }
        ReplaceSelection(hwnd, {});
        TextChanged(hwnd);
        return;
    }
    if (ch < 0x20 || ch == 0x7F) {
        return;  // control characters are not text
    }
    if (SessionObserver* observer = Observer()) {
        observer->TextTyped(hwnd, ch);
    }
    DWORD style = WindowStyleOf(hwnd);
    char c = static_cast<char>(ch);
    if ((style & ES_UPPERCASE) && ch >= 'a' && ch <= 'z') {
        c = static_cast<char>(ch - 'a' + 'A');
    } else if ((style & ES_LOWERCASE) && ch >= 'A' && ch <= 'Z') {
        c = static_cast<char>(ch - 'A' + 'a');
    }
    if (!ReplaceSelection(hwnd, std::string(1, c))) {
        MessageBeep(0);
        NotifyParent(hwnd, EN_MAXTEXT);
        return;
    }
    TextChanged(hwnd);
}

void SetSel(HWND hwnd, LPARAM lParam)
{
    EditState& st = StateOf(hwnd);
    const size_t length = TextOf(hwnd).size();
    auto start = static_cast<int16_t>(LOWORD(lParam));
    auto end = static_cast<int16_t>(HIWORD(lParam));
    auto clamp = [length](int16_t v) { return v < 0 ? length : std::min(static_cast<size_t>(v), length); };
    if (start == -1) {
        st.anchor = st.caret;  // no selection, the caret where it was
    } else {
        st.anchor = clamp(start);
        st.caret = clamp(end);
    }
    SelectionChanged(hwnd);
}

}  // namespace

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        States()[hwnd] = EditState{};
        break;
    case WM_NCDESTROY:
        States().erase(hwnd);
        break;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        EditState& st = StateOf(hwnd);
        st.anchor = st.caret = st.scroll = 0;
        TextChanged(hwnd);
        return r;
    }
    case WM_SIZE:
        KeepCaretVisible(hwnd);
        break;
    case WM_ENABLE:
        RedrawControl(hwnd);
        return 0;
    case WM_SETFOCUS:
        StateOf(hwnd).focused = true;
        NoteControlFocus(hwnd);
        RedrawControl(hwnd);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        EditState& st = StateOf(hwnd);
        st.focused = false;
        if (st.mouseSelecting) {
            st.mouseSelecting = false;
            if (GetCapture() == hwnd) {
                ReleaseCapture();
            }
        }
        RedrawControl(hwnd);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        WindowRef self(hwnd);
        if (GetFocus() != hwnd) {
            SetFocus(hwnd);
        }
        if (!self) {
            return 0;
        }
        EditState& st = StateOf(hwnd);
        st.caret = IndexAt(hwnd, static_cast<int16_t>(LOWORD(lParam)));
        if (message == WM_LBUTTONDBLCLK) {
            // A double click takes the word under the mouse.
            const std::string& text = TextOf(hwnd);
            size_t end = st.caret;
            while (end < text.size() && text[end] != ' ') {
                ++end;
            }
            size_t start = st.caret;
            while (start > 0 && text[start - 1] != ' ') {
                --start;
            }
            st.anchor = start;
            st.caret = end;
            SelectionChanged(hwnd);
            return 0;
        }
        if (!(wParam & MK_SHIFT)) {
            st.anchor = st.caret;
        }
        st.mouseSelecting = true;
        SetCapture(hwnd);
        SelectionChanged(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        EditState& st = StateOf(hwnd);
        if (st.mouseSelecting) {
            int x = static_cast<int16_t>(LOWORD(lParam));
            size_t at = IndexAt(hwnd, x);
            // Dragging past an edge scrolls one character at a time.
            if (x < 0 && at > 0) {
                --at;
            } else if (x >= kMargin + TextAreaWidth(hwnd) && at < TextOf(hwnd).size()) {
                ++at;
            }
            if (at != st.caret) {
                st.caret = at;
                SelectionChanged(hwnd);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        EditState& st = StateOf(hwnd);
        if (st.mouseSelecting) {
            st.mouseSelecting = false;
            if (GetCapture() == hwnd) {
                ReleaseCapture();
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (KeyDown(hwnd, wParam)) {
            return 0;
        }
        break;
    case WM_CHAR:
        Char(hwnd, static_cast<BYTE>(wParam));
        return 0;
    case EM_GETSEL: {
        const EditState& st = StateOf(hwnd);
        return MAKELONG(SelStart(st), SelEnd(st));
    }
    case EM_SETSEL:
        SetSel(hwnd, lParam);
        return 0;
    case EM_LIMITTEXT:
        StateOf(hwnd).limit = (wParam == 0 || wParam > kEditMaxLimit) ? kEditMaxLimit : wParam;
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace emu::user
