// Recording a session as a script while it runs (--record): what a person did, in the terms of
// the script language. USER tells what input came to (platform/user/messages/session_observer.h); the
// recorder writes `menu`, `button` and `type` where the runner would find the same target again,
// `key`, `click` and `drag` for the rest, and `wait` where a replay would otherwise join two
// clicks into a double click that the session did not have (or the other way round).
//
// Input is taken in gestures: a press of a mouse button until every button is up, a key stroke,
// a typed character. A gesture is written once the system has settled after it (or the next one
// begins); a menu loop is written when it ends, as one `menu` command when that finds the chosen
// entry, else as the gestures that made it. Text goes out as soon as it is known, so a recording
// loses nothing when the program is killed; where it must go in another form after all (a `menu`
// chosen by a click that the next press pairs with), it is taken back and written again.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/user/messages/session_observer.h"

namespace emu::script {

class Recorder final : public user::SessionObserver {
public:
    // `write` gets the recording's text piece by piece, as soon as each piece is known.
    // `takeBack` cuts off the last N bytes written, and says whether it did; null when the
    // sink cannot (a pipe): then text that may have to go in another form waits until that is
    // known (see HeldLoop).
    using Write = std::function<void(const std::string&)>;
    using TakeBack = std::function<bool(size_t)>;
    Recorder(Write write, TakeBack takeBack);

    // A line "# TEXT" (after whatever line is open).
    void Comment(const std::string& text);
    // A script's `fail` ran: it goes into the recording where it ran.
    void NoteFail(const std::string& service, int nth);
    // Writes what is pending and a last comment saying how the session ended; nothing after.
    void Finish(const std::string& how);
    bool finished() const { return finished_; }

    void RawInput(const display::InputEvent& event) override;
    void Settled() override;
    void MenuLoopStarted() override;
    void MenuLoopEnded(const user::MenuChoice& choice) override;
    void ButtonPressed(HWND button) override;
    void TextTyped(HWND edit, BYTE character) override;

private:
    struct Point {
        int x = 0, y = 0;
        bool right = false;
        // The window whose system menu box it fell on: a second press anywhere in the box
        // soon after makes a double click there, which closes the window.
        HWND sysBox = 0;
    };
    struct Press {
        Point at;
        DWORD time = 0;
    };
    // What the runner would see before a gesture: the windows its commands look at.
    struct Snapshot {
        HWND active = 0;
        HWND focus = 0;
        HWND menuWindow = 0;
        HWND mdiActive = 0;  // the active MDI child of the active window, if it is a frame
    };
    struct Gesture {
        enum class Kind { Mouse, Key, Char } kind = Kind::Mouse;
        std::vector<display::InputEvent> events;
        Snapshot before;
        bool complete = false;
        bool consumed = false;  // written with the menu loop it ended; what is left of it is dropped
        int buttonsDown = 0;
        bool shiftHeld = false, ctrlHeld = false;  // mouse: keys held down at its press
        // Mouse: Alt went down since the press before and is held at its press. (An Alt held
        // over several presses went down once: only the first is written with it, since each
        // press of Alt keeps a click from pairing with the one before.)
        bool altHeld = false;
        std::optional<Press> firstPress;
        bool pairedInSession = false;  // its press came soon after a press near it
        bool failurePending = false;   // a failure waited for its call when it began
        std::string typed;             // characters an edit took
        HWND button = 0;               // the button whose command it gave
        HWND buttonDialog = 0;
        std::string buttonLabel;  // empty when `button` would not find it again
        Point buttonCentre;
    };
    // A line to write, with the presses its replay makes (for the double-click rule): each
    // comes kReplayPressGap after what went before; a drag goes on a while after its press.
    struct Line {
        std::string text;
        std::vector<Point> presses;
        bool pairedInSession = false;  // its first press made a double click with an earlier one
        bool drag = false;
    };

    Snapshot Now() const;
    void StartGesture(Gesture::Kind kind, const display::InputEvent& event);
    void DecideCurrent();
    void Decide(Gesture& g);
    // `withPath`: a drag goes by way of the points it went through (in a menu they matter).
    void WriteRaw(const Gesture& g, bool withPath);
    // `stillOpen`: the session ends while the loop runs.
    void WriteMenuLoop(const user::MenuChoice& choice, bool stillOpen);
    bool MenuLine(const user::MenuChoice& choice, size_t from, std::string& text, std::vector<Point>& presses) const;
    void WriteLine(const Line& line);
    void WriteTyped(char c);
    void CloseTyped();
    void Put(const std::string& text);

    Write write_;
    bool finished_ = false;
    std::optional<Gesture> current_;
    // Recent presses of the session and of its replay (the replay's on the clock a replay will
    // have), for the double-click rule.
    std::vector<Press> sessionPresses_;
    std::vector<Press> replayPresses_;
    DWORD replayClock_ = 0;
    // The Alt key as its own events tell (USER also takes Alt as held after a key that came with
    // it, until a key without it: no press of Alt that a replay must make).
    bool altDown_ = false;
    bool altPressedSincePress_ = false;  // it went down since the last press of a button
    bool PairsWithRecent(std::vector<Press>& recent, const Press& press) const;
    // Text typed: the open `type` line, and blanks held back until a character follows them
    // (the language cuts blanks off the ends of a line).
    bool typedOpen_ = false;
    int heldBlanks_ = 0;

    struct MenuLoop {
        std::vector<Gesture> gestures;  // the one that opened it first
        Snapshot before;
        HMENU openedPopup = 0;  // the popup open once the opening gesture was over
        bool openingOver = false;
        HWND activeAtStart = 0;
        // A failure waited for its call when the loop's opening gesture began (the loop may have
        // taken it already as it opened).
        bool failurePending = false;
        std::vector<std::pair<size_t, std::string>> fails;  // after how many gestures, the line
    };
    std::optional<MenuLoop> loop_;
    // The gestures of a loop as they were, the failures where they came.
    void WriteGestures(const MenuLoop& loop);
    // Settles a loop ended by a click once the next gesture is known: `pairedPress` when that one
    // is a press the session joined with the click into a double click.
    void ReleaseHeld(bool pairedPress);

    // A loop ended by a click is written as `menu`, whose click lands on the entry's middle, not
    // where the session clicked: a press that made a double click with the session's click would
    // not make one in the replay. The `menu` text goes out at once (a recording cut short there
    // has it); if the next gesture shows the loop must go as its gestures after all, that text is
    // taken back and what writing it changed is undone. Anything else written after it settles
    // it as it is (Put), so all the text since the held point is always the loop's: `text`.
    // Where the sink cannot take text back, `text` waits here until the next gesture instead.
    struct HeldLoop {
        std::string text;
        MenuLoop loop;
        DWORD replayClock = 0;
        std::vector<Press> replayPresses;
        bool typedOpen = false;
        int heldBlanks = 0;
    };
    std::optional<HeldLoop> held_;
    bool writingHeld_ = false;  // Put is writing the held loop's text
    TakeBack takeBack_;
};

}  // namespace emu::script
