// The "Button" class. A push button is a raised face with a black rounded frame (two pixels thick
// for the default button), sunken while pressed; check boxes and radio buttons show their mark
// left of the text; a group box is a frame with its title. A click, by the mouse or by Space,
// sends WM_COMMAND BN_CLICKED to the parent. Only the automatic styles change their own state;
// a plain BS_CHECKBOX or BS_RADIOBUTTON changes only through BM_SETCHECK.
#include "platform/user/controls/button.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/dialog_draw.h"
#include "platform/user/messages/session_observer.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {
namespace {

// The looks and the input flags are kept apart on purpose: while the mouse is held, highlighted
// goes off and on as the pointer leaves and returns, but mouseDown stays set until the release or
// a loss of focus.
struct ButtonState {
    WORD check = 0;            // 0, 1, or 2 for the indeterminate state of three-state boxes
    bool highlighted = false;  // the pressed look
    bool focused = false;
    bool mouseDown = false;  // the mouse went down on it and is held
    // Set by WM_KEYDOWN and needed by WM_KEYUP, so a Space that went down in another control does
    // not click this one when it comes up here.
    bool spaceDown = false;
};

}  // namespace

// The record of each button (made in WM_NCCREATE, dropped in WM_NCDESTROY).
struct ButtonRecords {
    std::unordered_map<HWND, ButtonState> byWindow;
};

namespace {

std::unordered_map<HWND, ButtonState>& States() { return User().buttons.get().byWindow; }

// Indexing makes a default record when the window has none, so the lookup does not fail. Ask only
// for living buttons: a record made after WM_NCDESTROY would stay in the map. The reference
// survives the adding of other buttons, but not the erasing of this one.
ButtonState& StateOf(HWND hwnd) { return States()[hwnd]; }

// The text area's rectangle that the focus frame goes around, one pixel out from the text.
RECT TextFocusRect(const TextLayout& layout, int left, int top, Align align, int right)
{
    // With left 0, right 100 and a text 40 wide, centred text starts at 30 and the frame spans 28
    // to 72: two pixels out at the sides, one above and below.
    int x = left;
    if (align == Align::Center) {
        x = left + (right - left - layout.width) / 2;
    }
    return MakeRect(x - 2, top - 1, x + layout.width + 2, top + layout.height() + 1);
}

void PaintPushButton(HWND hwnd, HDC dc, const RECT& client, const ButtonState& st, bool isDefault)
{
    int w = client.right;
    int h = client.bottom;
    // The whole client area is filled first because WM_ERASEBKGND paints nothing; the four corner
    // pixels that the frame leaves out keep this colour.
    FillSysColor(dc, client, COLOR_WINDOW);
    if (w < 4 || h < 4) {
        return;
    }
    // The black frame with its corners cut, and a second one inside it for the default button.
    FillSysColor(dc, MakeRect(1, 0, w - 1, 1), COLOR_WINDOWFRAME);
    FillSysColor(dc, MakeRect(1, h - 1, w - 1, h), COLOR_WINDOWFRAME);
    FillSysColor(dc, MakeRect(0, 1, 1, h - 1), COLOR_WINDOWFRAME);
    FillSysColor(dc, MakeRect(w - 1, 1, w, h - 1), COLOR_WINDOWFRAME);
    int inset = 1;
    if (isDefault) {
        FrameSysColor(dc, MakeRect(1, 1, w - 1, h - 1), COLOR_WINDOWFRAME);
        inset = 2;
    }
    // The face starts inside the frame, so the default button loses one more pixel on each side
    // than a plain one.
    RECT face = MakeRect(inset, inset, w - inset, h - inset);
    FillSysColor(dc, face, COLOR_BTNFACE);
    int shift = 0;
    if (st.highlighted) {
        // Pressed: a shadow along the top and left, and the text one pixel down and right.
        FillSysColor(dc, MakeRect(face.left, face.top, face.right, face.top + 1), COLOR_BTNSHADOW);
        FillSysColor(dc, MakeRect(face.left, face.top, face.left + 1, face.bottom), COLOR_BTNSHADOW);
        shift = 1;
    } else {
        FillSysColor(dc, MakeRect(face.left, face.top, face.right - 1, face.top + 1), COLOR_BTNHIGHLIGHT);
        FillSysColor(dc, MakeRect(face.left, face.top, face.left + 1, face.bottom - 1), COLOR_BTNHIGHLIGHT);
        // The shadow is two pixels thick against one for the highlight, and is drawn after it so
        // that it wins where the two meet at the lower left and upper right.
        FillSysColor(dc, MakeRect(face.left, face.bottom - 2, face.right, face.bottom), COLOR_BTNSHADOW);
        FillSysColor(dc, MakeRect(face.right - 2, face.top, face.right, face.bottom), COLOR_BTNSHADOW);
        FillSysColor(dc, MakeRect(face.left + 1, face.bottom - 2, face.left + 2, face.bottom - 1), COLOR_BTNSHADOW);
    }
    TextLayout layout = LayOutText(dc, WindowTextOf(hwnd), 0, true);
    // The shift moves the text and, below, its focus frame together, so both follow the pressed
    // look.
    int top = (h - layout.height()) / 2 + shift;
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextLayout(dc, layout, shift, w + shift, top, Align::Center);
    if (st.focused && !layout.lines.empty()) {
        RECT focus = TextFocusRect(layout, shift, top, Align::Center, w + shift);
        // A caption wider than the button would push the focus frame over the border, so it is cut
        // to the face. With w 40, a plain frame and a text 60 wide, the frame would span -12 to 52
        // and is held to 3 to 37.
        focus.left = std::max<int16_t>(focus.left, static_cast<int16_t>(face.left + 2));
        focus.right = std::min<int16_t>(focus.right, static_cast<int16_t>(face.right - 2));
        focus.top = std::max<int16_t>(focus.top, static_cast<int16_t>(face.top + 1));
        focus.bottom = std::min<int16_t>(focus.bottom, static_cast<int16_t>(face.bottom - 1));
        DrawFocusFrame(dc, focus);
    }
}

// The mark of a check box or radio button: its size follows the font, as the display's bitmaps do.
int MarkSize(HDC dc)
{
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // A font 16 high gives a mark of 12; one 10 high would give 6 and is raised to 9, one 20 high
    // would give 16 and is held to 13.
    return std::clamp<int>(tm.tmHeight - 4, 9, 13);
}

void PaintCheckMark(HDC dc, const RECT& box, const ButtonState& st)
{
    FillSysColor(dc, box, COLOR_WINDOW);
    FrameSysColor(dc, box, COLOR_WINDOWFRAME);
    if (st.highlighted) {
        // The pressed look is a second frame just inside the first, which makes the border two
        // pixels thick.
        FrameSysColor(dc, MakeRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), COLOR_WINDOWFRAME);
    }
    if (st.check == 0) {
        return;
    }
    // A cross from corner to corner, as the platform marks a checked box; grey when indeterminate.
    COLORREF colour = GetSysColor(st.check == 2 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    int size = box.right - box.left;
    // Both diagonals skip the outer frame: for a size of 13, i runs from 1 to 11.
    for (int i = 1; i < size - 1; ++i) {
        SetPixel(dc, static_cast<int16_t>(box.left + i), static_cast<int16_t>(box.top + i), colour);
        SetPixel(dc, static_cast<int16_t>(box.right - 1 - i), static_cast<int16_t>(box.top + i), colour);
    }
}

// Each pixel is judged by the squared distance of its centre from the middle of the box, which
// avoids a square root. For size 12 the radius is 6: above 36 is outside, above 25 is the ring,
// and up to 7.29 (2.7 squared) is the dot when checked.
void PaintRadioMark(HDC dc, const RECT& box, const ButtonState& st)
{
    int size = box.right - box.left;
    double r = size / 2.0;
    double cx = box.left + r;
    double cy = box.top + r;
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    COLORREF inside = GetSysColor(COLOR_WINDOW);
    COLORREF dot = GetSysColor(COLOR_WINDOWTEXT);
    double ring = st.highlighted ? 2.0 : 1.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = box.left + x + 0.5 - cx;
            double dy = box.top + y + 0.5 - cy;
            double d = dx * dx + dy * dy;
            if (d > r * r) {
                // Pixels outside the circle are left alone and keep the background that
                // PaintCheckOrRadio filled in.
                continue;
            }
            COLORREF c = inside;
            if (d > (r - ring) * (r - ring)) {
                c = frame;
            } else if (st.check != 0 && d <= (r * 0.45) * (r * 0.45)) {
                c = dot;
            }
            SetPixel(dc, static_cast<int16_t>(box.left + x), static_cast<int16_t>(box.top + y), c);
        }
    }
}

void PaintCheckOrRadio(HWND hwnd, HDC dc, const RECT& client, const ButtonState& st, UINT type)
{
    FillSysColor(dc, client, COLOR_WINDOW);
    int size = MarkSize(dc);
    bool leftText = (WindowStyleOf(hwnd) & BS_LEFTTEXT) != 0;
    // In a client 100 wide with a mark of 13, BS_LEFTTEXT puts the box at 87 to 100 and the text
    // at 0 to 83; otherwise the box is at 0 to 13 and the text starts at 17.
    int boxLeft = leftText ? client.right - size : 0;
    int boxTop = (client.bottom - size) / 2;
    RECT box = MakeRect(boxLeft, boxTop, boxLeft + size, boxTop + size);
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        PaintRadioMark(dc, box, st);
    } else {
        PaintCheckMark(dc, box, st);
    }
    TextLayout layout = LayOutText(dc, WindowTextOf(hwnd), 0, true);
    int textLeft = leftText ? 0 : size + 4;
    int textRight = leftText ? boxLeft - 4 : client.right;
    int top = (client.bottom - layout.height()) / 2;
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextLayout(dc, layout, textLeft, textRight, top, Align::Left);
    if (st.focused && !layout.lines.empty()) {
        DrawFocusFrame(dc, TextFocusRect(layout, textLeft, top, Align::Left, textRight));
    }
}

void PaintGroupBox(HWND hwnd, HDC dc, const RECT& client)
{
    FillSysColor(dc, client, COLOR_WINDOW);
    TextLayout layout = LayOutText(dc, WindowTextOf(hwnd), 0, true);
    // The top edge of the frame runs through the middle of the title line: at a line height of 16
    // it lies at y 8.
    int lineY = layout.lineHeight / 2;
    FrameSysColor(dc, MakeRect(0, lineY, client.right, client.bottom), COLOR_WINDOWFRAME);
    if (!layout.lines.empty() && layout.width > 0) {
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        int left = tm.tmAveCharWidth;
        // This wipes a gap in the frame's top edge, two pixels wider than the title at each side.
        // It has to come after the frame and before the text.
        FillSysColor(dc, MakeRect(left - 2, 0, left + layout.width + 2, layout.lineHeight), COLOR_WINDOW);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        DrawTextLayout(dc, layout, left, client.right, 0, Align::Left);
    }
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    // EndPaint is paired only with a BeginPaint that gave a device context.
    if (dc == 0) {
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    const ButtonState& st = StateOf(hwnd);
    UINT type = ButtonType(WindowStyleOf(hwnd));
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_USERBUTTON:
    case BS_OWNERDRAW:
        PaintPushButton(hwnd, dc, client, st, type == BS_DEFPUSHBUTTON);
        break;
    case BS_GROUPBOX:
        PaintGroupBox(hwnd, dc, client);
        break;
    // Check boxes, radio buttons and three-state boxes land here, as does a type value not named
    // above.
    default:
        PaintCheckOrRadio(hwnd, dc, client, st, type);
        break;
    }
    EndPaint(hwnd, &ps);
}

void SetHighlight(HWND hwnd, bool on)
{
    ButtonState& st = StateOf(hwnd);
    // Redrawing only on a real change keeps a stream of WM_MOUSEMOVE messages from repainting a
    // held button each time.
    if (st.highlighted != on) {
        st.highlighted = on;
        RedrawControl(hwnd);
    }
}

bool PointInClient(HWND hwnd, LPARAM lParam)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    // The coordinates are signed: with the mouse captured, a pointer left of or above the client
    // area gives negative values. The right and bottom edges are outside, so in a client 50 wide x
    // 49 is in and 50 is out.
    auto x = static_cast<int16_t>(LOWORD(lParam));
    auto y = static_cast<int16_t>(HIWORD(lParam));
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

bool HasCheckState(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
           type == BS_3STATE || type == BS_AUTO3STATE;
}

// Too large a value is lowered rather than refused: 2 on a BS_AUTOCHECKBOX becomes 1, and 5 on a
// BS_3STATE becomes 2. Types without a mark ignore the call. The parent is not notified from here;
// ClickButton does that.
void SetCheck(HWND hwnd, WORD check)
{
    UINT type = ButtonType(WindowStyleOf(hwnd));
    if (!HasCheckState(type)) {
        return;
    }
    if (type != BS_3STATE && type != BS_AUTO3STATE && check > 1) {
        check = 1;
    }
    if (check > 2) {
        check = 2;
    }
    ButtonState& st = StateOf(hwnd);
    if (st.check != check) {
        st.check = check;
        RedrawControl(hwnd);
    }
}

// The dialog code learns from this answer which button is the default one and which are radio
// buttons. A group box answers as static, since it takes no input.
LRESULT DialogCode(HWND hwnd)
{
    UINT type = ButtonType(WindowStyleOf(hwnd));
    switch (type) {
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

}  // namespace

void ClickButton(HWND button)
{
    UINT type = ButtonType(WindowStyleOf(button));
    if (type == BS_GROUPBOX || !IsWindow(button)) {
        return;
    }
    ButtonState& st = StateOf(button);
    switch (type) {
    case BS_AUTOCHECKBOX:
        SetCheck(button, st.check ? 0 : 1);
        break;
    case BS_AUTO3STATE:
        // The states go round: 0, 1, 2 and back to 0.
        SetCheck(button, static_cast<WORD>((st.check + 1) % 3));
        break;
    case BS_AUTORADIOBUTTON: {
        // The clicked one goes on, the other automatic radio buttons of its group off.
        HWND dialog = GetParent(button);
        HWND item = button;
        // The walk starts at the clicked button and ends when the group comes round to it again or
        // no item is returned. Plain BS_RADIOBUTTON items on the way keep their state.
        do {
            if (item != button && ButtonType(WindowStyleOf(item)) == BS_AUTORADIOBUTTON) {
                SetCheck(item, 0);
            }
            item = GetNextDlgGroupItem(dialog, item, FALSE);
        } while (item != 0 && item != button);
        SetCheck(button, 1);
        break;
    }
    default:
        break;
    }
    // The observer is told before the parent, whose handler may destroy the button.
    if (SessionObserver* observer = Observer()) {
        observer->ButtonPressed(button);
    }
    // This comes last: the new check state is already in place for a handler that asks with
    // BM_GETCHECK, and nothing here uses the button afterwards.
    NotifyParent(button, BN_CLICKED);
}

LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // Assigning a fresh record also clears one left under a reused handle. The message then
        // goes on to DefWindowProc, as creation needs.
        States()[hwnd] = ButtonState{};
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
        return DialogCode(hwnd);
    case WM_SETTEXT: {
        // The default handling stores the text first, so the redraw shows the new caption.
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        RedrawControl(hwnd);
        return r;
    }
    case WM_ENABLE:
        RedrawControl(hwnd);
        return 0;
    case WM_SETFOCUS:
        StateOf(hwnd).focused = true;
        NoteControlFocus(hwnd);
        RedrawControl(hwnd);
        return 0;
    // Losing the focus cancels a press in progress without a click: with both flags cleared, the
    // later release of the mouse or of Space finds nothing to finish.
    case WM_KILLFOCUS: {
        ButtonState& st = StateOf(hwnd);
        st.focused = false;
        st.spaceDown = false;
        if (st.mouseDown) {
            st.mouseDown = false;
            if (GetCapture() == hwnd) {
                ReleaseCapture();
            }
        }
        st.highlighted = false;
        RedrawControl(hwnd);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and is treated as an ordinary
    // press, so fast clicking loses no clicks.
    case WM_LBUTTONDBLCLK: {
        if (ButtonType(WindowStyleOf(hwnd)) == BS_GROUPBOX) {
            return 0;
        }
        // SetFocus runs other windows' handlers, which may destroy this button, so the reference
        // is tested before anything more is done with it.
        WindowRef self(hwnd);
        if (GetFocus() != hwnd) {
            SetFocus(hwnd);
        }
        if (!self) {
            return 0;
        }
        // The capture brings the moves and the release here even when the pointer has left the
        // button.
        SetCapture(hwnd);
        StateOf(hwnd).mouseDown = true;
        SetHighlight(hwnd, true);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (StateOf(hwnd).mouseDown) {
            SetHighlight(hwnd, PointInClient(hwnd, lParam));
        }
        return 0;
    case WM_LBUTTONUP: {
        ButtonState& st = StateOf(hwnd);
        if (!st.mouseDown) {
            return 0;
        }
        st.mouseDown = false;
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
        // Letting go outside the button gives up the click.
        bool inside = PointInClient(hwnd, lParam);
        SetHighlight(hwnd, false);
        if (inside) {
            ClickButton(hwnd);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && ButtonType(WindowStyleOf(hwnd)) != BS_GROUPBOX) {
            // Auto-repeat only sets the flag again; the click comes once, on release.
            StateOf(hwnd).spaceDown = true;
            SetHighlight(hwnd, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && StateOf(hwnd).spaceDown) {
            // The flag and the look are reset before ClickButton, since the button may be gone
            // when that returns.
            StateOf(hwnd).spaceDown = false;
            SetHighlight(hwnd, false);
            ClickButton(hwnd);
            return 0;
        }
        break;
    case WM_CHAR:
        return 0;  // Space is handled as a key; no character means anything to a button
    case BM_GETCHECK:
        return StateOf(hwnd).check;
    case BM_SETCHECK:
        SetCheck(hwnd, wParam);
        return 0;
    case BM_GETSTATE: {
        const ButtonState& st = StateOf(hwnd);
        // A checked, pressed and focused button gives 1 + 4 + 8 = 13.
        return (st.check & 0x0003) | (st.highlighted ? 0x0004 : 0) | (st.focused ? 0x0008 : 0);
    }
    case BM_SETSTATE:
        // This changes the look alone; no click follows and the check state stays.
        SetHighlight(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // The whole low byte is replaced, not just the type bits, so BS_LEFTTEXT must be passed
        // again to be kept. The upper bits, such as WS_VISIBLE, stay.
        DWORD style = (WindowStyleOf(hwnd) & ~0xFFL) | (wParam & 0xFF);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
        if (LOWORD(lParam) != 0) {
            RedrawControl(hwnd);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace emu::user
