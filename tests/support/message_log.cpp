/*
 * Keeps the messages that window procedures hand to Record, in order of arrival, each with the way
 * it came. Dispatch marks the message it is about to deliver and Record looks for that mark, so a
 * message is known as dispatched only when it goes through Dispatch or Pump, not through a bare
 * DispatchMessage. Tests pick entries out with Of, and the functions at the end turn an entry into
 * text for failure output.
 */
#include "support/message_log.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace testsupport {

// The marked message is recognised by all four of its values. What matches no mark counts as sent
// from another task if InSendMessage says so, and otherwise as a direct call.
void MessageLog::Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Arrival arrival = Arrival::Called;
    const MSG* d = dispatching_;
    if (d != nullptr && d->hwnd == hwnd && d->message == message && d->wParam == wParam && d->lParam == lParam) {
        // DispatchMessage calls the procedure with the message first, before anything else.
        arrival = Arrival::Dispatched;
        // The mark serves once: an identical message sent while this one is being handled is then
        // recorded as called.
        dispatching_ = nullptr;
    } else if (InSendMessage()) {
        arrival = Arrival::FromOtherTask;
    }
    entries_.push_back({hwnd, message, wParam, lParam, arrival});
}

LONG MessageLog::Dispatch(const MSG& msg)
{
    // Dispatches nest (a modal loop inside a window procedure), so the outer one's is kept.
    const MSG* outer = dispatching_;
    // Only the address is kept, which is enough because the caller's MSG lives until this call
    // returns.
    dispatching_ = &msg;
    const LONG result = DispatchMessage(&msg);
    // Also drops a mark that no Record took up. If the outer mark is this same MSG, it is cleared
    // instead of restored, as its message has now been delivered.
    dispatching_ = outer == &msg ? nullptr : outer;
    return result;
}

// True means that the queue was found empty; false means that WM_QUIT came or the limit was spent.
// With a limit of 3 and exactly 3 messages waiting, all are dispatched but the result is false,
// since no fourth peek is made.
bool MessageLog::Pump(int limit)
{
    for (int n = 0; n < limit; ++n) {
        MSG msg;
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            return true;
        }
        if (msg.message == WM_QUIT) {
            // Left for the test's own loop. (A peek that does not remove would take mouse input
            // twice, and with it the messages that taking it sends.)
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            return false;
        }
        // May post a character message, which a later round takes and which counts towards the
        // limit too.
        TranslateMessage(&msg);
        Dispatch(msg);
    }
    return false;
}

// Keeps the order of arrival and any repeats; an empty list of wanted messages gives an empty
// result.
std::vector<Received> MessageLog::Of(const std::vector<UINT>& wanted) const
{
    std::vector<Received> out;
    for (const Received& r : entries_) {
        if (std::find(wanted.begin(), wanted.end(), r.message) != wanted.end()) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<Received> MessageLog::Of(HWND hwnd, const std::vector<UINT>& wanted) const
{
    std::vector<Received> out;
    for (const Received& r : Of(wanted)) {
        if (r.hwnd == hwnd) {
            out.push_back(r);
        }
    }
    return out;
}

// One log for the whole process, made at the first call. Its entries outlast a machine, so
// BootedMachine::Start clears them.
MessageLog& Log()
{
    static MessageLog log;
    return log;
}

namespace {

// The # operator takes the argument as written, so the text is the constant's name while the key
// is its value.
#define NAMED(m) \
    {            \
        m, #m    \
    }

// The messages of platform/win16.h by their names (the FIRST/LAST bounds left out).
const std::map<UINT, const char*>& Names()
{
    static const std::map<UINT, const char*> names = {
        NAMED(WM_NULL),
        NAMED(WM_CREATE),
        NAMED(WM_DESTROY),
        NAMED(WM_MOVE),
        NAMED(WM_SIZE),
        NAMED(WM_ACTIVATE),
        NAMED(WM_SETFOCUS),
        NAMED(WM_KILLFOCUS),
        NAMED(WM_ENABLE),
        NAMED(WM_SETREDRAW),
        NAMED(WM_SETTEXT),
        NAMED(WM_GETTEXT),
        NAMED(WM_GETTEXTLENGTH),
        NAMED(WM_PAINT),
        NAMED(WM_CLOSE),
        NAMED(WM_QUERYENDSESSION),
        NAMED(WM_QUIT),
        NAMED(WM_QUERYOPEN),
        NAMED(WM_ERASEBKGND),
        NAMED(WM_SYSCOLORCHANGE),
        NAMED(WM_ENDSESSION),
        NAMED(WM_SHOWWINDOW),
        NAMED(WM_CTLCOLOR),
        NAMED(WM_ACTIVATEAPP),
        NAMED(WM_CANCELMODE),
        NAMED(WM_SETCURSOR),
        NAMED(WM_MOUSEACTIVATE),
        NAMED(WM_CHILDACTIVATE),
        NAMED(WM_GETMINMAXINFO),
        NAMED(WM_PAINTICON),
        NAMED(WM_ICONERASEBKGND),
        NAMED(WM_NEXTDLGCTL),
        NAMED(WM_SETFONT),
        NAMED(WM_GETFONT),
        NAMED(WM_QUERYDRAGICON),
        NAMED(WM_WINDOWPOSCHANGING),
        NAMED(WM_WINDOWPOSCHANGED),
        NAMED(WM_NCCREATE),
        NAMED(WM_NCDESTROY),
        NAMED(WM_NCCALCSIZE),
        NAMED(WM_NCHITTEST),
        NAMED(WM_NCPAINT),
        NAMED(WM_NCACTIVATE),
        NAMED(WM_GETDLGCODE),
        NAMED(WM_NCMOUSEMOVE),
        NAMED(WM_NCLBUTTONDOWN),
        NAMED(WM_NCLBUTTONUP),
        NAMED(WM_NCLBUTTONDBLCLK),
        NAMED(WM_NCRBUTTONDOWN),
        NAMED(WM_NCRBUTTONUP),
        NAMED(WM_NCRBUTTONDBLCLK),
        NAMED(WM_KEYDOWN),
        NAMED(WM_KEYUP),
        NAMED(WM_CHAR),
        NAMED(WM_DEADCHAR),
        NAMED(WM_SYSKEYDOWN),
        NAMED(WM_SYSKEYUP),
        NAMED(WM_SYSCHAR),
        NAMED(WM_SYSDEADCHAR),
        NAMED(WM_INITDIALOG),
        NAMED(WM_COMMAND),
        NAMED(WM_SYSCOMMAND),
        NAMED(WM_TIMER),
        NAMED(WM_HSCROLL),
        NAMED(WM_VSCROLL),
        NAMED(WM_INITMENU),
        NAMED(WM_INITMENUPOPUP),
        NAMED(WM_MENUSELECT),
        NAMED(WM_MENUCHAR),
        NAMED(WM_ENTERIDLE),
        NAMED(WM_MOUSEMOVE),
        NAMED(WM_LBUTTONDOWN),
        NAMED(WM_LBUTTONUP),
        NAMED(WM_LBUTTONDBLCLK),
        NAMED(WM_RBUTTONDOWN),
        NAMED(WM_RBUTTONUP),
        NAMED(WM_RBUTTONDBLCLK),
        NAMED(WM_PARENTNOTIFY),
        NAMED(WM_ENTERMENULOOP),
        NAMED(WM_EXITMENULOOP),
        NAMED(WM_MDICREATE),
        NAMED(WM_MDIDESTROY),
        NAMED(WM_MDIACTIVATE),
        NAMED(WM_MDIRESTORE),
        NAMED(WM_MDINEXT),
        NAMED(WM_MDIMAXIMIZE),
        NAMED(WM_MDITILE),
        NAMED(WM_MDICASCADE),
        NAMED(WM_MDIICONARRANGE),
        NAMED(WM_MDIGETACTIVE),
        NAMED(WM_MDISETMENU),
    };
    return names;
}

#undef NAMED

}  // namespace

// The digits are a minimum width: 0x1F with 4 gives 0x001F, while a longer value is written whole.
std::string Hex(unsigned long value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*lX", digits, value);
    return text;
}

// Messages from WM_USER up are named by their offset, so WM_USER + 3 gives "WM_USER+3". Below
// that, a number missing from the table comes out in hex.
std::string MessageName(UINT message)
{
    if (message >= WM_USER) {
        return message == WM_USER ? "WM_USER" : "WM_USER+" + std::to_string(message - WM_USER);
    }
    auto it = Names().find(message);
    return it != Names().end() ? it->second : Hex(message, 4);
}

const char* ArrivalName(Arrival arrival)
{
    switch (arrival) {
    case Arrival::Called:
        return "called";
    case Arrival::Dispatched:
        return "dispatched";
    case Arrival::FromOtherTask:
        return "from another task";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

std::string Describe(const Received& r)
{
    return "window " + Hex(r.hwnd, 4) + " " + MessageName(r.message) + " wParam " + Hex(r.wParam, 4) + " lParam " +
           Hex(static_cast<unsigned long>(r.lParam), 8) + ", " + ArrivalName(r.arrival);
}

// GoogleTest finds this through the namespace of Received and prints a readable line in place of
// the raw bytes when a comparison fails.
void PrintTo(const Received& r, std::ostream* os) { *os << Describe(r); }

}  // namespace testsupport
