// Recording a session as a script: gestures become commands once USER has said what they came to.
#include "platform/script/recorder.h"

#include <cstdio>
#include <cstdlib>

#include "platform/script/script.h"
#include "platform/script/targets.h"
#include "platform/user/inspect.h"

namespace emu::script {
namespace {

using display::InputKind;

// How the runner times its presses: each comes this long after what went before it (the move
// there, then the button), and a drag's steps and release take this long after its press.
constexpr DWORD kReplayPressGap = 60;
constexpr DWORD kReplayDragTime = 110;

bool IsModifier(WORD vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

// The dialog or message box that holds a control.
HWND DialogOf(HWND control)
{
    for (HWND h = control; h != 0; h = GetParent(h)) {
        if (IsDialog(h)) {
            return h;
        }
    }
    return 0;
}

std::string Trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A label a command can name: what the parser leaves of it is the same text.
bool Writable(const std::string& label)
{
    if (label.empty() || label.find('>') != std::string::npos) {
        return false;
    }
    for (char c : label) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

// The window whose system menu box lies under the point, or 0. An icon stands for its window's
// box: a second press anywhere on it soon after the first restores the window.
HWND SystemMenuBoxAt(int x, int y)
{
    HWND hwnd = WindowFromPoint(POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)});
    return hwnd != 0 && (IsIconic(hwnd) || user::NcHitTest(hwnd, x, y) == HTSYSMENU) ? hwnd : 0;
}

std::string Coordinates(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

}  // namespace

Recorder::Recorder(Write write, TakeBack takeBack) : write_(std::move(write)), takeBack_(std::move(takeBack)) {}

void Recorder::Put(const std::string& text)
{
    if (finished_) {
        return;
    }
    if (held_ && !writingHeld_) {
        ReleaseHeld(false);  // text after the held loop's: only what went before can be taken back
    }
    if (held_) {
        held_->text += text;
        if (!takeBack_) {
            return;  // it waits (ReleaseHeld)
        }
    }
    write_(text);
}

void Recorder::Comment(const std::string& text)
{
    ReleaseHeld(false);
    CloseTyped();
    Put("# " + text + "\n");
}

void Recorder::NoteFail(const std::string& service, int nth)
{
    if (finished_) {
        return;
    }
    std::string line = "fail " + service + " " + std::to_string(nth);
    ReleaseHeld(false);
    if (loop_) {
        loop_->fails.emplace_back(loop_->gestures.size(), line);
        return;
    }
    DecideCurrent();
    WriteLine({line, {}, false, false});
}

void Recorder::Finish(const std::string& how)
{
    if (finished_) {
        return;
    }
    ReleaseHeld(false);
    if (current_ && current_->kind == Gesture::Kind::Mouse && !current_->complete && !MainWindows().empty()) {
        // A press still down while the program runs: a replay's click would add a release the
        // session never had. Once the program has ended, the press may be what ended it (a double
        // click on the last frame's system menu box), and the release reaches nothing.
        current_.reset();
    }
    DecideCurrent();
    if (loop_) {
        // The session ends with the menu open: the gestures that opened it, as they were.
        WriteMenuLoop(user::MenuChoice{}, true);
        loop_.reset();
    }
    Comment(how);
    finished_ = true;
}

Recorder::Snapshot Recorder::Now() const
{
    Snapshot s;
    s.active = GetActiveWindow();
    s.focus = GetFocus();
    // The runner's choice of a menu bar falls back on the task of the thread it runs on when the
    // active window belongs to no instance (the Task List): a choice the recorder cannot make
    // for it, so then no `menu` is written from the bar.
    HINSTANCE instance = s.active != 0 ? static_cast<HINSTANCE>(GetWindowWord(s.active, GWW_HINSTANCE)) : 0;
    bool ofAnInstance = false;
    for (HWND main : MainWindows()) {
        ofAnInstance = ofAnInstance || (instance != 0 && GetWindowWord(main, GWW_HINSTANCE) == instance);
    }
    if (s.active != 0 && (GetMenu(s.active) != 0 || ofAnInstance)) {
        s.menuWindow = MenuWindow();
    }
    for (HWND h = GetWindow(s.active, GW_CHILD); s.active != 0 && h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        if (std::optional<HWND> active = user::ActiveMdiChild(h)) {
            s.mdiActive = *active;
            break;
        }
    }
    return s;
}

void Recorder::StartGesture(Gesture::Kind kind, const display::InputEvent& event)
{
    if (current_ && current_->kind == Gesture::Kind::Key && !current_->complete && !current_->consumed &&
        IsModifier(current_->events.front().vk)) {
        current_.reset();  // held down with another key or a button: not pressed by itself
    }
    ReleaseHeld(false);
    DecideCurrent();
    current_ = Gesture{};
    current_->kind = kind;
    current_->events.push_back(event);
    current_->before = Now();
    current_->failurePending = FailuresPending();
}

void Recorder::DecideCurrent()
{
    if (!current_) {
        return;
    }
    Gesture g = std::move(*current_);
    current_.reset();
    if (g.consumed) {
        return;
    }
    if (loop_) {
        loop_->gestures.push_back(std::move(g));
        return;
    }
    Decide(g);
}

void Recorder::RawInput(const display::InputEvent& e)
{
    if (finished_) {
        return;
    }
    if (loop_ && !loop_->openingOver && (!loop_->gestures.empty() || (current_ && current_->complete))) {
        // The first event after the loop's opening gesture, before USER takes it: the popup open
        // now is the one that gesture left (a drag may have gone on to another entry of the bar,
        // and a move after it may open yet another).
        const user::menubar::TrackingState& tracking = user::menubar::Tracking();
        loop_->openedPopup = tracking.popups.empty() ? 0 : tracking.popups.back().menu;
        loop_->openingOver = true;
    }
    const bool mouseGoing = current_ && current_->kind == Gesture::Kind::Mouse && !current_->complete;
    switch (e.kind) {
    case InputKind::MouseMove:
        if (mouseGoing) {
            current_->events.push_back(e);
        }
        return;
    case InputKind::ButtonDown: {
        Press press{{e.x, e.y, e.button == display::MouseButton::Right, SystemMenuBoxAt(e.x, e.y)}, e.time};
        if (mouseGoing) {
            current_->events.push_back(e);
            ++current_->buttonsDown;
        } else {
            const bool paired = PairsWithRecent(sessionPresses_, press);
            ReleaseHeld(paired);
            StartGesture(Gesture::Kind::Mouse, e);
            current_->buttonsDown = 1;
            current_->firstPress = press;
            current_->pairedInSession = paired;
            // What USER takes as held (a key's modifiers stay held until a key says otherwise).
            current_->shiftHeld = GetKeyState(VK_SHIFT) < 0;
            current_->ctrlHeld = GetKeyState(VK_CONTROL) < 0;
            current_->altHeld = altDown_ && altPressedSincePress_;
        }
        altPressedSincePress_ = false;
        sessionPresses_.push_back(press);
        return;
    }
    case InputKind::ButtonUp:
        if (mouseGoing) {
            current_->events.push_back(e);
            if (--current_->buttonsDown <= 0) {
                current_->complete = true;
            }
        }
        return;
    case InputKind::KeyDown:
        if (e.vk == VK_MENU) {
            altDown_ = altPressedSincePress_ = true;
        }
        StartGesture(Gesture::Kind::Key, e);
        return;
    case InputKind::KeyUp:
        altDown_ = altDown_ && e.vk != VK_MENU;
        if (current_ && current_->kind == Gesture::Kind::Key && current_->events.front().vk == e.vk) {
            current_->events.push_back(e);
            current_->complete = true;
        }
        return;
    case InputKind::Char:
        StartGesture(Gesture::Kind::Char, e);
        current_->complete = true;
        return;
    case InputKind::Quit:
        return;
    }
}

void Recorder::Settled()
{
    if (finished_) {
        return;
    }
    if (loop_ && !user::menubar::Tracking().active) {
        MenuLoopEnded(user::MenuChoice{});  // the loop went without saying so (its window faulted)
    }
    if (current_ && current_->complete) {
        DecideCurrent();
    }
}

void Recorder::ButtonPressed(HWND button)
{
    if (finished_ || !current_ || current_->button != 0) {
        return;
    }
    Gesture& g = *current_;
    g.button = button;
    g.buttonDialog = DialogOf(button);
    std::string label = Trimmed(Label(WindowText(button)));
    if (g.buttonDialog != 0 && Writable(label) && FindControl(g.buttonDialog, label) == button) {
        g.buttonLabel = label;
    }
    RECT r;
    GetWindowRect(button, &r);
    g.buttonCentre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2, false};
    POINT centre{static_cast<int16_t>(g.buttonCentre.x), static_cast<int16_t>(g.buttonCentre.y)};
    if (WindowFromPoint(centre) != button) {
        g.buttonLabel.clear();  // `button` clicks its middle, which something else covers
    }
}

void Recorder::TextTyped(HWND, BYTE character)
{
    if (!finished_ && current_ && current_->kind != Gesture::Kind::Mouse) {
        current_->typed.push_back(static_cast<char>(character));
    }
}

void Recorder::Decide(Gesture& g)
{
    if (!g.typed.empty()) {
        for (char c : g.typed) {
            WriteTyped(c);
        }
        return;
    }
    if (g.button != 0 && !g.buttonLabel.empty() && g.before.active == g.buttonDialog) {
        // A press by key leaves the focus where it was, a click moves it to the button: the same
        // only when the dialog has gone or the focus is on the button anyway.
        bool gone = !IsWindow(g.buttonDialog) || !IsWindowVisible(g.buttonDialog);
        if (gone || GetFocus() == g.button) {
            WriteLine({"button " + g.buttonLabel, {g.buttonCentre}, g.pairedInSession, false});
            return;
        }
    }
    WriteRaw(g, false);
}

void Recorder::WriteRaw(const Gesture& g, bool withPath)
{
    const display::InputEvent& first = g.events.front();
    switch (g.kind) {
    case Gesture::Kind::Char:
        WriteTyped(static_cast<char>(first.character));
        return;
    case Gesture::Kind::Key: {
        std::string spec = KeySpecText(KeySpec{first.vk, first.shift, first.ctrl, first.alt});
        if (spec.empty()) {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", first.vk);
            Comment("a key the script language has no name for was pressed here (virtual key 0x" + std::string(code) +
                    ")");
            return;
        }
        WriteLine({"key " + spec, {}, false, false});
        return;
    }
    case Gesture::Kind::Mouse: {
        if (!g.firstPress) {
            return;
        }
        const Press& down = *g.firstPress;
        Point up = down.at;
        for (const display::InputEvent& e : g.events) {
            if (e.kind == InputKind::ButtonUp || e.kind == InputKind::MouseMove) {
                up = {e.x, e.y, down.at.right};
            }
        }
        std::string words = std::string(down.at.right ? " right" : "") + (g.shiftHeld ? " shift" : "") +
                            (g.ctrlHeld ? " ctrl" : "") + (g.altHeld ? " alt" : "");
        // The points between, where the way matters (in a menu, the entries it passes open).
        std::vector<Point> way;
        bool pressed = false;
        for (const display::InputEvent& e : g.events) {
            pressed = pressed || e.kind == InputKind::ButtonDown;
            Point at{e.x, e.y, down.at.right};
            Point last = way.empty() ? down.at : way.back();
            if (withPath && pressed && e.kind == InputKind::MouseMove && (at.x != last.x || at.y != last.y)) {
                way.push_back(at);
            }
        }
        if (!way.empty() && way.back().x == up.x && way.back().y == up.y) {
            way.pop_back();
        }
        while (way.size() + 2 > kMaxDragPoints) {
            way.erase(way.begin() + static_cast<std::ptrdiff_t>(way.size() / 2));  // keep its ends
        }
        bool drag = up.x != down.at.x || up.y != down.at.y || !way.empty();
        std::string text = "click " + Coordinates(down.at.x, down.at.y);
        if (drag) {
            text = "drag " + Coordinates(down.at.x, down.at.y);
            for (const Point& p : way) {
                text += " " + Coordinates(p.x, p.y);
            }
            text += " " + Coordinates(up.x, up.y);
        }
        text += words;
        WriteLine({text, {down.at}, g.pairedInSession, drag});
        return;
    }
    }
}

void Recorder::MenuLoopStarted()
{
    if (finished_ || loop_) {
        return;
    }
    loop_ = MenuLoop{};
    loop_->before = current_ ? current_->before : Now();
    loop_->failurePending = FailuresPending() || (current_ && current_->failurePending);
    const user::menubar::TrackingState& tracking = user::menubar::Tracking();
    loop_->openedPopup = tracking.popups.empty() ? 0 : tracking.popups.back().menu;
    loop_->activeAtStart = GetActiveWindow();
}

void Recorder::MenuLoopEnded(const user::MenuChoice& choice)
{
    if (finished_ || !loop_) {
        return;
    }
    if (current_) {
        // The gesture that ended the loop is written with it; what is left of it (the key going
        // up) belongs to it still.
        loop_->gestures.push_back(*current_);
        current_->consumed = true;
    }
    ReleaseHeld(false);
    if (current_ && current_->firstPress) {
        held_ = HeldLoop{"", *loop_, replayClock_, replayPresses_, typedOpen_, heldBlanks_};
        writingHeld_ = true;
    }
    WriteMenuLoop(choice, false);
    writingHeld_ = false;
    loop_.reset();
}

void Recorder::ReleaseHeld(bool pairedPress)
{
    if (!held_ || writingHeld_) {
        return;
    }
    HeldLoop held = std::move(*held_);
    held_.reset();
    if (!takeBack_) {
        if (!pairedPress) {
            Put(held.text);
            return;
        }
    } else if (!pairedPress || !takeBack_(held.text.size())) {
        return;  // the text stands (a sink that would not cut it: the double click comes apart)
    }
    // The click goes where the session's went, so that the press after it pairs with it again.
    replayClock_ = held.replayClock;
    replayPresses_ = std::move(held.replayPresses);
    typedOpen_ = held.typedOpen;
    heldBlanks_ = held.heldBlanks;
    WriteGestures(held.loop);
}

// "A > B > C" for the path from `from` on, when `menu` would find each entry again; `presses`
// gets where the replay clicks.
bool Recorder::MenuLine(const user::MenuChoice& choice, size_t from, std::string& text,
                        std::vector<Point>& presses) const
{
    const user::menubar::TrackingState& tracking = user::menubar::Tracking();
    for (size_t k = from; k < choice.path.size(); ++k) {
        auto [menu, index] = choice.path[k];
        const std::vector<user::MenuEntry>* entries = user::MenuEntries(menu);
        if (entries == nullptr || index >= entries->size()) {
            return false;
        }
        const user::MenuEntry& e = (*entries)[index];
        std::string label = Trimmed(Label(e.text));
        if ((e.flags & MF_BITMAP) || !Writable(label) || FindMenuEntry(menu, label) != static_cast<int>(index)) {
            return false;
        }
        if (k + 1 < choice.path.size() && (!e.IsPopup() || e.popup != choice.path[k + 1].first)) {
            return false;
        }
        std::optional<gdi::Rect> at;
        if (k == 0 && menu == GetMenu(choice.owner)) {
            at = user::menubar::BarItemOnScreen(choice.owner, index);
        } else {
            for (const user::menubar::OpenPopup& popup : tracking.popups) {
                for (const user::menubar::ItemBox& b : popup.items) {
                    if (popup.menu == menu && b.index == index) {
                        at = b.rect;
                    }
                }
            }
        }
        if (!at) {
            return false;
        }
        Point centre{(at->left + at->right) / 2, (at->top + at->bottom) / 2, false};
        if (k == 0 && menu == GetMenu(choice.owner)) {
            // `menu` clicks the entry's middle: that must be the bar (not a popup that had no room
            // below it, nor what lies beyond a frame too small for its bar).
            for (const user::menubar::OpenPopup& popup : tracking.popups) {
                for (const user::menubar::ItemBox& b : popup.items) {
                    if (b.rect.contains(centre.x, centre.y)) {
                        return false;
                    }
                }
            }
            POINT p{static_cast<int16_t>(centre.x), static_cast<int16_t>(centre.y)};
            if (WindowFromPoint(p) != choice.owner || user::NcHitTest(choice.owner, centre.x, centre.y) != HTMENU) {
                return false;
            }
        }
        presses.push_back(centre);
        text += (k == from ? "" : " > ") + label;
    }
    return !presses.empty();
}

void Recorder::WriteMenuLoop(const user::MenuChoice& choice, bool stillOpen)
{
    MenuLoop& l = *loop_;
    const auto& path = choice.path;
    const bool paired = !l.gestures.empty() && l.gestures.front().pairedInSession;
    auto menuLine = [&](size_t from) -> std::optional<Line> {
        std::string text;
        std::vector<Point> presses;
        if (!MenuLine(choice, from, text, presses)) {
            return std::nullopt;
        }
        return Line{"menu " + text, presses, paired, false};
    };
    auto keyLine = [](const std::string& spec) { return Line{"key " + spec, {}, false, false}; };
    // While a failure waits for its call, the replay must make the calls the session made: the
    // loop goes as the gestures that made it, not as the shorter way of `menu`.
    // A loop keeps the active window; when it changed while the loop ran, input went beyond the
    // menu (to another instance's window), and only the gestures as they were give it again.
    const bool onlyTheMenu = GetActiveWindow() == l.activeAtStart;
    if (!path.empty() && l.fails.empty() && !l.failurePending && !FailuresPending() && onlyTheMenu) {
        const HWND owner = choice.owner;
        const HMENU bar = GetMenu(owner);
        const bool child = (GetWindowLong(owner, GWL_STYLE) & WS_CHILD) != 0;
        const HMENU sys = user::SystemMenuOwner(path[0].first) == owner ? path[0].first : 0;
        // From the bar, as `menu` does it.
        if (bar != 0 && !child && path[0].first == bar && owner == l.before.menuWindow && l.before.active != 0) {
            if (auto line = menuLine(0)) {
                WriteLine(*line);
                return;
            }
        }
        // A system menu, opened with its key: Alt+Space for the active window, Alt+- for the
        // active MDI child (also when it is maximised and its menu hangs in the frame's bar).
        std::optional<Line> fromSystemMenu;
        std::string opener;
        // The key goes to the focus (or the active window): its top-level window's system menu
        // opens, or, for Alt+-, the MDI child's that holds the focus.
        const HWND keyTarget = l.before.focus != 0 ? l.before.focus : l.before.active;
        HWND keyTop = keyTarget;
        while (keyTop != 0 && (GetWindowLong(keyTop, GWL_STYLE) & WS_CHILD)) {
            keyTop = GetParent(keyTop);
        }
        const bool keyReachesOwner =
            keyTarget != 0 && (child ? (keyTarget == owner || IsChild(owner, keyTarget)) : keyTop == owner);
        if (!keyReachesOwner) {
            // No key of the person's would open it: the gestures as they were.
        } else if (sys != 0 && !child && owner == l.before.active) {
            fromSystemMenu = menuLine(0);
            opener = "alt+space";
        } else if (sys != 0 && child && owner == l.before.mdiActive && l.before.mdiActive != 0) {
            fromSystemMenu = menuLine(0);
            opener = "alt+-";
        } else if (path.size() >= 2 && bar != 0 && path[0].first == bar && owner == l.before.active) {
            const std::vector<user::MenuEntry>* entries = user::MenuEntries(bar);
            const user::MenuEntry* e =
                entries != nullptr && path[0].second < entries->size() ? &(*entries)[path[0].second] : nullptr;
            if (e != nullptr && (e->flags & MF_BITMAP) && e->IsPopup() && user::SystemMenuOwner(e->popup) != 0) {
                fromSystemMenu = menuLine(1);
                opener = "alt+-";
            }
        }
        if (fromSystemMenu) {
            WriteLine(keyLine(opener));
            WriteLine(*fromSystemMenu);
            return;
        }
        // The popup the opening gesture opened, then the rest by name.
        for (size_t k = 0; k < path.size() && l.gestures.size() >= 2 && l.openedPopup != 0; ++k) {
            if (path[k].first != l.openedPopup) {
                continue;
            }
            if (auto line = menuLine(k)) {
                line->pairedInSession = l.gestures[1].pairedInSession;
                WriteRaw(l.gestures.front(), true);
                WriteLine(*line);
                return;
            }
            break;
        }
    }
    // Looked and left with the keyboard: nothing changed. (Presses stay: the next press may make
    // a double click with one of them.) Not while a failure waited for its call: the loop's own
    // calls (its popups' windows) count, and may have taken it.
    bool pressed = false;
    for (const Gesture& g : l.gestures) {
        pressed = pressed || g.firstPress.has_value();
    }
    if (!stillOpen && path.empty() && l.fails.empty() && !l.failurePending && !pressed &&
        l.before.active == GetActiveWindow() && l.before.focus == GetFocus()) {
        return;
    }
    WriteGestures(l);
}

void Recorder::WriteGestures(const MenuLoop& l)
{
    size_t fail = 0;
    for (size_t i = 0; i < l.gestures.size(); ++i) {
        for (; fail < l.fails.size() && l.fails[fail].first <= i; ++fail) {
            WriteLine({l.fails[fail].second, {}, false, false});
        }
        WriteRaw(l.gestures[i], true);
    }
    for (; fail < l.fails.size(); ++fail) {
        WriteLine({l.fails[fail].second, {}, false, false});
    }
}

bool Recorder::PairsWithRecent(std::vector<Press>& recent, const Press& press) const
{
    std::erase_if(recent, [&](const Press& p) { return press.time - p.time > user::kDoubleClickTime; });
    for (const Press& p : recent) {
        const bool near = std::abs(p.at.x - press.at.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                          std::abs(p.at.y - press.at.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        const bool sameBox = p.at.sysBox != 0 && p.at.sysBox == press.at.sysBox;
        if (p.at.right == press.at.right && (near || sameBox)) {
            return true;
        }
    }
    return false;
}

void Recorder::WriteLine(const Line& line)
{
    CloseTyped();
    // Two presses near each other (or in one system menu box) and soon after one another make
    // a double click. A replay presses soon after one another; where a press of the session
    // made no double click with the ones before it, a wait keeps the replay's apart too.
    if (!line.presses.empty() &&
        PairsWithRecent(replayPresses_, Press{line.presses.front(), replayClock_ + kReplayPressGap}) &&
        !line.pairedInSession) {
        Put("wait " + std::to_string(user::kDoubleClickTime) + "\n");
        replayClock_ += user::kDoubleClickTime;
    }
    Put(line.text + "\n");
    for (const Point& at : line.presses) {
        replayClock_ += kReplayPressGap;
        replayPresses_.push_back({at, replayClock_});
    }
    if (line.drag) {
        replayClock_ += kReplayDragTime;
    }
}

void Recorder::WriteTyped(char c)
{
    if (c == ' ') {
        // The language cuts blanks off the ends of a line: a blank waits for what follows it.
        if (typedOpen_) {
            ++heldBlanks_;
        } else {
            WriteLine({"key space", {}, false, false});
        }
        return;
    }
    if (!typedOpen_) {
        Put("type ");
        typedOpen_ = true;
    }
    Put(std::string(static_cast<size_t>(heldBlanks_), ' ') + c);
    heldBlanks_ = 0;
}

void Recorder::CloseTyped()
{
    if (!typedOpen_) {
        return;
    }
    typedOpen_ = false;
    Put("\n");
    for (; heldBlanks_ > 0; --heldBlanks_) {
        Put("key space\n");
    }
}

}  // namespace emu::script
