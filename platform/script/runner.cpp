// Carrying out a script, one step each time the system has settled.
#include <algorithm>
#include <cctype>

#include "platform/display/input.h"
#include "platform/display/screenshot.h"
#include "platform/script/mono.h"
#include "platform/script/script.h"
#include "platform/script/targets.h"
#include "platform/user/inspect.h"

namespace emu::script {
namespace {

// Between the button events of a click, and between the two clicks of a double click.
constexpr DWORD kClickGapMs = 30;
// Rounds of closing the program at the end before the session's input is ended outright.
constexpr int kClosingRounds = 40;

// The pointer is moved first, so the button events come when it already rests on the point; each
// of the two injections gets the same 30 ms gap.
void ClickAt(int x, int y, bool right)
{
    InjectMouseMove(x, y, kClickGapMs);
    InjectClick(x, y, right, kClickGapMs);
}

// The keys a mouse command holds down (shift, ctrl, alt) go down before it and up after it.
void HoldKeys(const KeySpec& keys, bool down)
{
    // Alt goes down after Shift and Ctrl, and up before them.
    if (keys.alt && !down) {
        // Shift and Ctrl are still down here, so they are passed as held; the calls below let them
        // go.
        InjectKey(VK_MENU, false, keys.shift, keys.ctrl, false);
    }
    if (keys.shift) {
        InjectKey(VK_SHIFT, down, down, keys.ctrl && down, false);
    }
    if (keys.ctrl) {
        InjectKey(VK_CONTROL, down, keys.shift && down, down, false);
    }
    if (keys.alt && down) {
        InjectKey(VK_MENU, true, keys.shift, keys.ctrl, true);
    }
}

// Takes the midpoint by integer division: left 10 and right 31 give 41 / 2 = 20. The casts bring
// the result down to the 16-bit coordinates of a POINT.
POINT Centre(const gdi::Rect& r)
{
    return {static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
}

// Adds "text" to a list separated by commas.
void AppendQuoted(std::string& list, const std::string& text)
{
    if (!list.empty()) {
        list.append(", ");
    }
    list.append(1, '"').append(text).append(1, '"');
}

// Lists what a menu offers, for the failure message when a wanted entry is missing. Separators and
// bitmap entries have no text to show and are passed over; a menu with nothing left to name reads
// as "nothing".
std::string Choices(HMENU menu)
{
    std::string out;
    if (const std::vector<user::MenuEntry>* entries = user::MenuEntries(menu)) {
        for (const user::MenuEntry& e : *entries) {
            if (e.IsSeparator() || (e.flags & MF_BITMAP)) {
                continue;
            }
            AppendQuoted(out, Label(e.text));
        }
    }
    return out.empty() ? "nothing" : out;
}

// True when one whole line of the text equals `line`, unlike the substring search of Expect: "ab"
// is not found in "abc\nd", but "d" is, although no line break follows it.
bool HasLine(const std::string& text, const std::string& line)
{
    // The test is <= so that a text ending in '\n' still offers an empty last line, and an empty
    // text one empty line. Comparing at text.size() is allowed and sees zero characters.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (text.compare(at, end - at, line) == 0) {
            return true;
        }
        // After the last line `end` is text.size(), so this steps past it and ends the loop.
        at = end + 1;
    }
    return false;
}

bool Greyed(const user::MenuEntry& e) { return (e.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// Names the controls for a failure message, leaving out those without a label. An empty list and a
// list of unlabelled controls give the same words.
std::string ControlNames(const std::vector<HWND>& controls)
{
    std::string out;
    for (HWND h : controls) {
        std::string label = Label(WindowText(h));
        if (!label.empty()) {
            AppendQuoted(out, label);
        }
    }
    return out.empty() ? "none with a text" : out;
}

}  // namespace

// The runner owns the script, and queued steps keep its own address and pointers into
// script_.commands. It must therefore stay in place, and the command list unchanged, while a
// session runs.
Runner::Runner(Script script, std::function<void(const std::string&)> out)
    : script_(std::move(script)), out_(std::move(out))
{
}

// Text may arrive in pieces: "ab\r\ncd" adds the line "ab" and keeps "cd" in partial_, and a later
// "e\n" completes it as "cde". Every '\r' is dropped, wherever it stands.
void DebugLines::record(const std::string& text)
{
    for (char c : text) {
        if (c == '\n') {
            lines_.push_back(partial_);
            partial_.clear();
        } else if (c != '\r') {
            partial_.push_back(c);
        }
    }
}

void Runner::RecordDebugText(const std::string& text) { debugLines_.record(text); }

// Ends the script: the steps still queued and the commands not yet started are given up.
// ranToEnd() reads true from then on, so a caller has to look at outcome() first, as
// ScriptExitCode does.
void Runner::Fail(Outcome why, const Command& c, const std::string& message)
{
    outcome_ = why;
    failure_ = script_.file + ":" + std::to_string(c.line) + ": " + message;
    pending_.clear();
    next_ = script_.commands.size();
}

// Each call does one thing, in this order of preference: a queued step of the current command, the
// next command, or a round of closing the program. Returning between them lets the program react
// to the injected input before the next step looks at the screen.
bool Runner::Idle()
{
    // After a failure the program is not closed by the runner; the input simply ends.
    if (outcome_ == Outcome::ExpectFailed || outcome_ == Outcome::StepFailed) {
        return false;
    }
    if (!pending_.empty()) {
        // The step is moved out and erased before it runs, because it may call Fail, which clears
        // pending_ and would otherwise destroy the function being executed.
        std::function<bool()> step = std::move(pending_.front());
        pending_.erase(pending_.begin());
        step();
        // The step's own result is not needed: a step that failed has set outcome_ through Fail.
        // The same holds for Step below.
        return outcome_ == Outcome::Running || outcome_ == Outcome::Finished;
    }
    if (next_ < script_.commands.size()) {
        current_ = &script_.commands[next_++];
        Step(*current_);
        return outcome_ == Outcome::Running;
    }
    outcome_ = Outcome::Finished;
    return CloseProgram();
}

bool Runner::CloseProgram()
{
    // As the Exit command would: close the program's main windows, once nothing modal is open.
    ++closing_;
    // A program that keeps refusing to close would otherwise hold the session open without end.
    if (closing_ > kClosingRounds) {
        return false;
    }
    if (user::menubar::Tracking().active) {
        InjectKeyStroke(VK_ESCAPE);
        return true;
    }
    HWND main = MainWindow();
    // No main window is left, so there is nothing more to close.
    if (main == 0) {
        return false;
    }
    HWND active = GetActiveWindow();
    // A disabled main window with another window active is taken as the sign of something modal.
    if (!IsWindowEnabled(main) && active != 0 && active != main) {
        InjectKeyStroke(VK_ESCAPE);  // a dialog or message box is open: cancel it
        return true;
    }
    if (closing_ == 1 || (closing_ % 10) == 0) {
        // Every instance of the program closes.
        for (HWND window : MainWindows()) {
            // Posted rather than sent, so the program closes from its own message loop; a dialog
            // it opens in answer is met by a later round.
            PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
    return true;
}

// Each entry of the path from `first` on is looked for in the popup that is open when the
// system has settled after the click before.
void Runner::QueuePopupChoices(const Command& c, size_t first)
{
    for (size_t k = first; k < c.path.size(); ++k) {
        std::string wanted = c.path[k];
        // The command lives in script_, so the pointer outlasts this call, which returns before
        // the step runs.
        const Command* cmd = &c;
        pending_.push_back([this, wanted, cmd]() {
            const auto& t = user::menubar::Tracking();
            if (!t.active || t.popups.empty()) {
                Fail(Outcome::StepFailed, *cmd, "no popup is open to choose \"" + wanted + "\" from");
                return false;
            }
            // The last popup is the one opened most recently, so each further entry of the path is
            // sought one level deeper.
            const user::menubar::OpenPopup& popup = t.popups.back();
            const std::vector<user::MenuEntry>* popupEntries = user::MenuEntries(popup.menu);
            for (const user::menubar::ItemBox& b : popup.items) {
                // The box holds the entry's index in the menu, which is checked against the entry
                // list before it is used.
                if (popupEntries != nullptr && b.index < popupEntries->size() &&
                    !(*popupEntries)[b.index].IsSeparator() && SameLabel((*popupEntries)[b.index].text, wanted)) {
                    // Reported here because a click on a greyed entry would choose nothing and the
                    // script would go on regardless.
                    if (Greyed((*popupEntries)[b.index])) {
                        Fail(Outcome::StepFailed, *cmd, "the entry \"" + wanted + "\" is greyed");
                        return false;
                    }
                    POINT q = Centre(b.rect);
                    ClickAt(q.x, q.y, false);
                    return true;
                }
            }
            Fail(Outcome::StepFailed, *cmd,
                 "the open popup has no entry \"" + wanted + "\" (it has " + Choices(popup.menu) + ")");
            return false;
        });
    }
}

// Carries out one command, mostly by injecting input whose effect shows only once the program has
// handled it. False means that Fail has been called.
bool Runner::Step(const Command& c)
{
    switch (c.op) {
    case Op::Key:
        InjectKeyStroke(c.key.vk, c.key.shift, c.key.ctrl, c.key.alt);
        // The modifiers go up after the key, as a person's do: they are not held any longer.
        for (auto [held, vk] : {std::pair{c.key.shift, VK_SHIFT}, {c.key.ctrl, VK_CONTROL}, {c.key.alt, VK_MENU}}) {
            // When the key is itself the modifier, its own stroke has covered it and it is not
            // released again.
            if (held && c.key.vk != vk) {
                InjectKey(static_cast<WORD>(vk), false);
            }
        }
        return true;
    case Op::Type:
        for (char ch : c.text) {
            // The cast keeps characters above 127 positive: 0xE9 is passed as 233, not as -23
            // where char is signed.
            InjectChar(static_cast<BYTE>(ch));
        }
        return true;
    case Op::Click:
        HoldKeys(c.key, true);
        ClickAt(c.x1, c.y1, c.right);
        HoldKeys(c.key, false);
        return true;
    case Op::DoubleClick:
        HoldKeys(c.key, true);
        ClickAt(c.x1, c.y1, c.right);
        // The second click comes without a pointer move between, at the same point.
        InjectClick(c.x1, c.y1, c.right, kClickGapMs);
        HoldKeys(c.key, false);
        return true;
    case Op::Drag: {
        HoldKeys(c.key, true);
        InjectMouseMove(c.x1, c.y1, kClickGapMs);
        InjectMouseButton(c.x1, c.y1, true, c.right, kClickGapMs);
        if (!c.through.empty()) {
            // By way of the points given, straight from one to the next.
            for (const POINT& p : c.through) {
                InjectMouseMove(p.x, p.y, 10);
            }
            // `through` holds only the points between, so the end point is reached by a move of
            // its own.
            InjectMouseMove(c.x2, c.y2, 10);
        } else {
            constexpr int kSteps = 8;
            // Multiplying before dividing makes the last move land exactly on the end: from 10 to
            // 30 the x values are 12, 15, 17 and so on, up to 30 at i = 8.
            for (int i = 1; i <= kSteps; ++i) {
                InjectMouseMove(c.x1 + (c.x2 - c.x1) * i / kSteps, c.y1 + (c.y2 - c.y1) * i / kSteps, 10);
            }
        }
        InjectMouseButton(c.x2, c.y2, false, c.right, kClickGapMs);
        HoldKeys(c.key, false);
        return true;
    }
    case Op::Menu: {
        // With a popup open (the system menu after alt+-, say) the path starts in that popup.
        const user::menubar::TrackingState& tracking = user::menubar::Tracking();
        if (tracking.active && !tracking.popups.empty()) {
            QueuePopupChoices(c, 0);
            // The popup is already open, so its first entry is chosen in this same round: Idle
            // takes the step just queued.
            return Idle();
        }
        HWND hwnd = MenuWindow();
        HMENU bar = hwnd != 0 ? GetMenu(hwnd) : 0;
        const std::vector<user::MenuEntry>* entries = user::MenuEntries(bar);
        if (entries == nullptr) {
            Fail(Outcome::StepFailed, c, "no window with a menu bar to choose \"" + c.path[0] + "\" from");
            return false;
        }
        // While a modal window is open its owner is disabled and a click on the bar would be lost,
        // so the failure names the active window.
        if (!IsWindowEnabled(hwnd)) {
            HWND active = GetActiveWindow();
            Fail(Outcome::StepFailed, c,
                 "the menu bar takes no input while \"" + (active != 0 ? WindowText(active) : std::string()) +
                     "\" is open");
            return false;
        }
        int found = FindMenuEntry(bar, c.path[0]);
        // A missing entry becomes the index one past the end, 3 in a bar of three. The range test
        // then gives no box, and one message serves both this case and an entry that has no place
        // on screen.
        size_t index = found >= 0 ? static_cast<size_t>(found) : entries->size();
        std::optional<gdi::Rect> at =
            index < entries->size() ? user::menubar::BarItemOnScreen(hwnd, index) : std::nullopt;
        if (!at) {
            Fail(Outcome::StepFailed, c,
                 "the menu bar has no entry \"" + c.path[0] + "\" (it has " + Choices(bar) + ")");
            return false;
        }
        if (Greyed((*entries)[index])) {
            Fail(Outcome::StepFailed, c, "the menu bar's entry \"" + c.path[0] + "\" is greyed");
            return false;
        }
        // A path of one entry may name a bar entry that acts directly; a longer one needs a popup
        // to go on in.
        if (c.path.size() > 1 && !(*entries)[index].IsPopup()) {
            Fail(Outcome::StepFailed, c, "the menu bar's entry \"" + c.path[0] + "\" opens no popup");
            return false;
        }
        POINT p = Centre(*at);
        ClickAt(p.x, p.y, false);
        // Only the bar entry is clicked now. For the path File, Open this round clicks File, and
        // the queued step clicks Open in the next one, when the popup is there.
        QueuePopupChoices(c, 1);
        return true;
    }
    case Op::Button: {
        HWND active = GetActiveWindow();
        if (active == 0 || !IsDialog(active)) {
            Fail(Outcome::StepFailed, c, "no dialog or message box is open to press \"" + c.text + "\" in");
            return false;
        }
        if (HWND h = FindControl(active, c.text)) {
            if (!IsWindowEnabled(h)) {
                Fail(Outcome::StepFailed, c, "the control \"" + c.text + "\" is disabled");
                return false;
            }
            RECT r;
            GetWindowRect(h, &r);
            // GetWindowRect answers in screen coordinates, which is what ClickAt takes.
            ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
            return true;
        }
        std::vector<HWND> controls;
        CollectControls(active, controls);
        Fail(Outcome::StepFailed, c,
             "the dialog \"" + WindowText(active) + "\" has no control \"" + c.text + "\" (it has " +
                 ControlNames(controls) + ")");
        return false;
    }
    case Op::Fail:
        FailNthCall(c.text, c.nth);
        if (failWatcher_) {
            failWatcher_(c.text, c.nth);
        }
        return true;
    case Op::Wait:
        // The virtual clock is moved on by the given time; the runner itself does not sleep.
        display::AdvanceVirtualClock(c.ms);
        return true;
    case Op::Screenshot:
        if (!display::SaveScreenshot(c.text)) {
            Fail(Outcome::StepFailed, c, "cannot write the screenshot " + c.text);
            return false;
        }
        return true;
    case Op::MonoShot:
        if (!SaveMonoScreenshot(c.text)) {
            Fail(Outcome::StepFailed, c, "cannot write the monochrome screenshot " + c.text);
            return false;
        }
        return true;
    case Op::Dump:
        out_(DumpState(debugLines_.lines(), debugLinesDumped_));
        // The next dump starts after these lines: with 5 lines now and 8 at the next dump, that
        // one prints the last 3.
        debugLinesDumped_ = debugLines_.lines().size();
        return true;
    case Op::Expect: {
        // Expectations look at all debug lines since the start, including those an earlier dump
        // has already shown.
        std::string state = DumpState(debugLines_.lines());
        if (state.find(c.text) == std::string::npos) {
            Fail(Outcome::ExpectFailed, c, "expected \"" + c.text + "\", but the state was:\n" + state);
            return false;
        }
        return true;
    }
    case Op::ExpectLine: {
        std::string state = DumpState(debugLines_.lines());
        if (!HasLine(state, c.text)) {
            Fail(Outcome::ExpectFailed, c, "expected the line \"" + c.text + "\", but the state was:\n" + state);
            return false;
        }
        return true;
    }
    case Op::ExpectNot: {
        // A debug line from any earlier moment of the session counts too, so text that appeared
        // once keeps failing this check.
        std::string state = DumpState(debugLines_.lines());
        if (state.find(c.text) != std::string::npos) {
            Fail(Outcome::ExpectFailed, c, "did not expect \"" + c.text + "\", but the state was:\n" + state);
            return false;
        }
        return true;
    }
    }
    return true;
}

}  // namespace emu::script
