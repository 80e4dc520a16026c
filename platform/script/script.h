// Scripted sessions: a line-based script that drives the system like a person at the keyboard
// and mouse, and a dump of what the screen shows, as stable text.
//
// The runner is the system's idle handler: whenever every queue is empty and every paint is done
// (in the program's own loop or in a modal loop of a dialog, message box or menu), it carries out
// the next step of the script. Only the files a script names are written.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace emu::script {

struct KeySpec {
    WORD vk = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

enum class Op {
    Key,
    Type,
    Click,
    DoubleClick,
    Drag,
    Menu,
    Button,
    Wait,
    Screenshot,
    MonoShot,
    Dump,
    Expect,
    ExpectLine,
    ExpectNot,
    Fail
};

struct Command {
    int line = 0;
    Op op = Op::Dump;
    KeySpec key;                    // key; mouse commands: the keys held down (shift, ctrl)
    std::string text;               // type, button, screenshot path, expect, fail's service
    std::vector<std::string> path;  // menu: bar entry, popup entry, ...
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<POINT> through;  // drag: the points between, when it goes by way of them
    bool right = false;          // mouse commands with the right button
    DWORD ms = 0;
    int nth = 0;  // fail: the how-manieth next call of the service fails (1 = the next)
};

struct Script {
    std::string file;
    std::vector<Command> commands;
};

struct ParseError {
    std::string file;
    int line = 0;
    std::string reason;
    std::string Message() const;  // "file:line: reason", "file: reason" for the file as a whole
};

// Reads a script line by line, stopping at the first line it refuses (one over the length
// limit, or past the size limit, is read no further); on failure `error` tells where and why.
// `file` names the script in the reasons.
std::optional<Script> ReadScript(const std::string& file, std::istream& in, ParseError& error);
// The same from a text held in memory (a script typed into a page, say).
std::optional<Script> ParseScript(const std::string& file, const std::string& text, ParseError& error);
// The same from a file, a pipe or a device; a directory or a file that cannot be read is refused.
std::optional<Script> LoadScript(const std::string& path, ParseError& error);
// "alt+h", "ctrl+f4", "shift+tab", "alt+-", "enter", "a", ...; false with a reason when unknown.
bool ParseKeySpec(const std::string& spec, KeySpec& key, std::string& reason);
// The key `key` written back in the language: "ctrl+alt+n", "shift+tab", "f5"; empty for a
// key that has no name in it.
std::string KeySpecText(const KeySpec& key);
// The services `fail` can make fail, by the names the system's fault injection knows.
const std::vector<std::string>& FailableServices();
// Most points a drag may go through, its ends included.
constexpr size_t kMaxDragPoints = 256;
// Longest script line read, in characters, and the largest script, in bytes.
constexpr size_t kMaxScriptLine = 4096;
constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

// The state as `dump` prints it. `debugLines` are the debug terminal's lines so far; those
// before `firstDebugLine` are left out, counted on a line "earlier: N lines".
std::string DumpState(const std::vector<std::string>& debugLines, size_t firstDebugLine = 0);

// The debug terminal's text cut into the lines a dump shows (line breaks "\r\n" or "\n"; a
// line still being written is not one yet).
class DebugLines {
public:
    void record(const std::string& text);
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    std::string partial_;
};

enum class Outcome { Running, Finished, ExpectFailed, StepFailed };

class Runner {
public:
    Runner(Script script, std::function<void(const std::string&)> out);

    // The idle handler: carries out the next step; false once the session's input should end.
    bool Idle();
    // Lines the debug terminal received, for dumps and expectations.
    void RecordDebugText(const std::string& text);

    Outcome outcome() const { return outcome_; }
    // Every command was carried out (the program may have ended on the last one).
    bool ranToEnd() const { return next_ >= script_.commands.size() && pending_.empty(); }
    // How many of the script's commands have been started.
    size_t commandsStarted() const { return next_; }
    // What went wrong, "file:line: ..." (empty while all is well).
    const std::string& failure() const { return failure_; }
    // Told of every `fail` as it runs (a recording of the session keeps it).
    void SetFailWatcher(std::function<void(const std::string& service, int nth)> watcher)
    {
        failWatcher_ = std::move(watcher);
    }

private:
    bool Step(const Command& c);
    void QueuePopupChoices(const Command& c, size_t first);
    bool CloseProgram();
    void Fail(Outcome why, const Command& c, const std::string& message);

    Script script_;
    std::function<void(const std::string&)> out_;
    size_t next_ = 0;
    std::vector<std::function<bool()>> pending_;  // steps of the current command, run one per idle
    const Command* current_ = nullptr;
    DebugLines debugLines_;
    size_t debugLinesDumped_ = 0;  // a dump shows the debug lines after those of the dump before
    Outcome outcome_ = Outcome::Running;
    std::string failure_;
    int closing_ = -1;  // idle rounds spent closing the program at the end
    std::function<void(const std::string&, int)> failWatcher_;
};

}  // namespace emu::script
