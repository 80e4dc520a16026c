// Reading scripts: one command a line, '#' starts a comment line.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/script/script.h"

namespace emu::script {
namespace {

// Turns script text into a list of commands, or into one error that gives the file, the line and
// the reason. LoadScript opens a path and ParseScript wraps a string; both pass a stream to
// ReadScript, which takes lines from ReadLine and hands them to ParseLine. The first bad line
// stops the reading, so a caller gets a whole script or none. KeySpecText runs the other way from
// ParseKeySpec, from a key to its text, and both search the same name table.
std::string Trim(const std::string& s)
{
    // '\r' counts as blank, so lines that end in "\r\n" parse like the others.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) {
        return "";
    }
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s) {
        // The cast matters: tolower is undefined for a negative char other than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

// Succeeds when the whole text is one decimal number from `lo` to `hi`: "12x", "+5" and a value
// too big for an int all fail. After a range failure `out` already holds the rejected number, so
// callers must not use it.
bool Number(const std::string& s, int& out, int lo, int hi)
{
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= lo && out <= hi;
}

// Key names; the first name of a key is the one a recorded session writes.
struct KeyName {
    const char* name;
    WORD vk;
};
const std::vector<KeyName>& KeyNames()
{
    static const std::vector<KeyName> names = {
        {"enter", VK_RETURN},
        {"return", VK_RETURN},
        {"esc", VK_ESCAPE},
        {"escape", VK_ESCAPE},
        {"tab", VK_TAB},
        {"space", VK_SPACE},
        {"backspace", VK_BACK},
        {"delete", VK_DELETE},
        {"del", VK_DELETE},
        {"insert", VK_INSERT},
        {"ins", VK_INSERT},
        {"home", VK_HOME},
        {"end", VK_END},
        {"pgup", VK_PRIOR},
        {"pageup", VK_PRIOR},
        {"pgdn", VK_NEXT},
        {"pagedown", VK_NEXT},
        {"up", VK_UP},
        {"down", VK_DOWN},
        {"left", VK_LEFT},
        {"right", VK_RIGHT},
        {"-", VK_OEM_MINUS},
        {"minus", VK_OEM_MINUS},
        {"=", VK_OEM_PLUS},
        {"plus", VK_OEM_PLUS},
        {"alt", VK_MENU},
        {"ctrl", VK_CONTROL},
        {"shift", VK_SHIFT},
        {"pause", VK_PAUSE},
        {"capslock", VK_CAPITAL},
        {"printscreen", 0x2C},
        {"numlock", VK_NUMLOCK},
        {"scrolllock", 0x91},
        {"num*", VK_MULTIPLY},
        {"num+", VK_ADD},
        {"num-", VK_SUBTRACT},
        {"num.", VK_DECIMAL},
        {"num/", VK_DIVIDE},
        {";", 0xBA},
        {",", 0xBC},
        {".", 0xBE},
        {"/", 0xBF},
        {"`", 0xC0},
        {"[", 0xDB},
        {"\\", 0xDC},
        {"]", 0xDD},
        {"'", 0xDE},
    };
    return names;
}

// Inside "...": \n is a line break (so one expectation can span lines of the dump), \\ a
// backslash; every other character stands for itself.
bool Unquote(const std::string& in, std::string& out, std::string& reason)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out.push_back(in[i]);
            continue;
        }
        // The end is tested first, so a backslash as the last character is refused without reading
        // past it.
        if (i + 1 >= in.size() || (in[i + 1] != 'n' && in[i + 1] != '\\')) {
            reason = "only \\n and \\\\ may follow a backslash inside \"...\"";
            return false;
        }
        // Stepping over the second character keeps it from being read again: two backslashes and
        // an n give one backslash and an n, not a line break.
        out.push_back(in[++i] == 'n' ? '\n' : '\\');
    }
    return true;
}

}  // namespace

const std::vector<std::string>& FailableServices()
{
    static const std::vector<std::string> services = {
        "GlobalAlloc",  "GlobalReAlloc", "GlobalLock", "GlobalFree",       "LocalInit",     "LocalAlloc",
        "LocalReAlloc", "CreateWindow",  "LoadMenu",   "LoadAccelerators", "RegisterClass",
    };
    return services;
}

std::string ParseError::Message() const { return file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + reason; }

// `key` is reset on entry, but a failure may leave modifier flags set in it, so it counts only
// when the result is true.
bool ParseKeySpec(const std::string& spec, KeySpec& key, std::string& reason)
{
    key = KeySpec{};
    std::string rest = Lower(Trim(spec));
    if (rest.empty()) {
        reason = "a key is missing";
        return false;
    }
    // Modifiers come first, each followed by '+'; the key itself may be '-' or '+'... so split
    // only on a '+' that has something after it.
    for (;;) {
        size_t plus = rest.find('+');
        // A '+' in last place belongs to the key: "alt+num+" loses "alt+", then "num+" stays whole
        // for the table. One in first place has no modifier before it, so it ends the loop too.
        if (plus == std::string::npos || plus + 1 >= rest.size() || plus == 0) {
            break;
        }
        std::string mod = rest.substr(0, plus);
        if (mod == "alt") {
            key.alt = true;
        } else if (mod == "ctrl" || mod == "control") {
            key.ctrl = true;
        } else if (mod == "shift") {
            key.shift = true;
        } else {
            reason = "unknown modifier \"" + mod + "\" (alt, ctrl or shift)";
            return false;
        }
        rest = rest.substr(plus + 1);
    }
    for (const KeyName& name : KeyNames()) {
        if (rest == name.name) {
            key.vk = name.vk;
            return true;
        }
    }
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        // The virtual key code of a letter or digit is its upper-case ASCII code, so "h" becomes
        // 'H'.
        key.vk = static_cast<WORD>(std::toupper(static_cast<unsigned char>(rest[0])));
        return true;
    }
    int n = 0;
    // A lone "f" was taken as a letter above. "f5" gives VK_F1 + 4, and "f13" fails the range and
    // ends as an unknown key.
    if (rest.size() >= 2 && rest[0] == 'f' && Number(rest.substr(1), n, 1, 12)) {
        key.vk = static_cast<WORD>(VK_F1 + n - 1);
        return true;
    }
    if (rest.size() == 4 && rest.compare(0, 3, "num") == 0 && Number(rest.substr(3), n, 0, 9)) {
        key.vk = static_cast<WORD>(VK_NUMPAD0 + n);
        return true;
    }
    reason = "unknown key \"" + rest + "\"";
    return false;
}

// Gives text that ParseKeySpec reads back as the same key, or an empty string when the key has no
// name in scripts.
std::string KeySpecText(const KeySpec& key)
{
    std::string name;
    if ((key.vk >= 'A' && key.vk <= 'Z') || (key.vk >= '0' && key.vk <= '9')) {
        name = std::string(1, static_cast<char>(std::tolower(key.vk)));
    } else if (key.vk >= VK_F1 && key.vk <= VK_F12) {
        name = "f" + std::to_string(key.vk - VK_F1 + 1);
    } else if (key.vk >= VK_NUMPAD0 && key.vk <= VK_NUMPAD0 + 9) {
        name = "num" + std::to_string(key.vk - VK_NUMPAD0);
    } else {
        for (const KeyName& known : KeyNames()) {
            // The first entry wins, so the order of the table decides the spelling: VK_RETURN is
            // written "enter", not "return".
            if (known.vk == key.vk) {
                name = known.name;
                break;
            }
        }
    }
    if (name.empty()) {
        return "";
    }
    // A modifier pressed by itself carries its own flag; it is not written twice.
    std::string text;
    if (key.ctrl && key.vk != VK_CONTROL) {
        text += "ctrl+";
    }
    if (key.alt && key.vk != VK_MENU) {
        text += "alt+";
    }
    if (key.shift && key.vk != VK_SHIFT) {
        text += "shift+";
    }
    return text + name;
}

namespace {

// TooLong is kept apart from End so that an overlong line becomes an error instead of a silent end
// of the script.
enum class LineRead { Line, End, TooLong };

// One line of at most kMaxScriptLine characters (its '\n' not counted): reads no further than
// one character past the limit, so that an endless line costs nothing.
LineRead ReadLine(std::istream& in, std::string& line, size_t& bytesRead)
{
    line.clear();
    char ch = 0;
    bool any = false;
    while (in.get(ch)) {
        ++bytesRead;
        any = true;
        if (ch == '\n') {
            return LineRead::Line;
        }
        // Tested after the '\n' check and before the character is stored, so a line of exactly
        // kMaxScriptLine characters still passes.
        if (line.size() == kMaxScriptLine) {
            return LineRead::TooLong;
        }
        line.push_back(ch);
    }
    // Text after the last '\n' still counts as a line; End means that nothing at all was left to
    // read.
    return any ? LineRead::Line : LineRead::End;
}

// One line of the script: nothing (blank or comment), a command, or a reason.
enum class LineKind { Nothing, Command, Error };

// `c` is meaningful only when the result is Command, as an error may leave it half filled;
// `reason` is set only for Error.
LineKind ParseLine(const std::string& raw, int number, Command& c, std::string& reason)
{
    auto fail = [&](const std::string& why) {
        reason = why;
        return LineKind::Error;
    };
    std::string line = Trim(raw);
    // A '#' starts a comment only as the first character that is not blank; in "type #1" it is
    // text.
    if (line.empty() || line[0] == '#') {
        return LineKind::Nothing;
    }
    size_t space = line.find_first_of(" \t");
    std::string verb = Lower(line.substr(0, space));
    // Without a blank there is no argument, and the test is needed: npos + 1 wraps to 0, which
    // would make "dump" its own argument.
    std::string arg = space == std::string::npos ? "" : Trim(line.substr(space + 1));
    c = Command{};
    c.line = number;
    // Commands that take free text use `arg`, which keeps its inner blanks; those that count their
    // arguments use `words`.
    std::vector<std::string> words = Words(arg);
    if (verb == "key") {
        // This local hides the parameter of the same name; passing it to `fail` is what carries
        // ParseKeySpec's reason out to the caller.
        std::string reason;
        // The count is checked first, which guards words[0]. A key with blanks in it, like "alt +
        // h", is three words and is refused.
        if (words.size() != 1 || !ParseKeySpec(words[0], c.key, reason)) {
            return fail(words.size() != 1 ? "key wants one key, like alt+h or enter" : reason);
        }
        c.op = Op::Key;
    } else if (verb == "type") {
        if (arg.empty()) {
            return fail("type wants the text to type");
        }
        for (char ch : arg) {
            // The cast lets bytes from 0x80 up through where char is signed; a tab inside the text
            // is refused.
            if (static_cast<unsigned char>(ch) < 0x20) {
                return fail("type takes printable characters only");
            }
        }
        c.op = Op::Type;
        c.text = arg;
    } else if (verb == "click" || verb == "dblclick" || verb == "drag") {
        bool drag = verb == "drag";
        size_t want = drag ? 4 : 2;
        // After the coordinates: the right button, and the keys held down meanwhile.
        while (!words.empty()) {
            // Words are taken off the end until one is no modifier, so "click 10 20 shift right"
            // and "click 10 20 right shift" mean the same.
            std::string word = Lower(words.back());
            if (word == "right") {
                c.right = true;
            } else if (word == "shift") {
                c.key.shift = true;
            } else if (word == "ctrl") {
                c.key.ctrl = true;
            } else if (word == "alt") {
                c.key.alt = true;
            } else {
                break;
            }
            words.pop_back();
        }
        // A drag may go through more points on its way (as a recording writes it).
        bool path = drag && words.size() > want && words.size() % 2 == 0 && words.size() <= 2 * kMaxDragPoints;
        // A click needs exactly two numbers. A drag takes four, or an even count above that up to
        // the point limit: six words make a path, five are refused.
        if (words.size() != want && !path) {
            return fail(verb + (drag ? " wants X1 Y1 X2 Y2 [right]" : " wants X Y [right]"));
        }
        // At least four slots, so that the reads of the last pair below are valid for a click,
        // whose x2 and y2 then become 0.
        std::vector<int> v(std::max(words.size(), size_t{4}), 0);
        for (size_t i = 0; i < words.size(); ++i) {
            // These bounds are those of int16_t, so the narrowing casts of the points in between
            // lose nothing.
            if (!Number(words[i], v[i], -32768, 32767)) {
                return fail("\"" + words[i] + "\" is not a screen coordinate");
            }
        }
        c.x1 = v[0];
        c.y1 = v[1];
        c.x2 = v[v.size() - 2];
        c.y2 = v[v.size() - 1];
        // Collects the points between the first and the last: "drag 0 0 5 5 9 9" starts at 0,0,
        // ends at 9,9 and puts 5,5 in `through`.
        for (size_t i = 2; path && i + 2 < v.size(); i += 2) {
            c.through.push_back({static_cast<int16_t>(v[i]), static_cast<int16_t>(v[i + 1])});
        }
        c.op = drag ? Op::Drag : verb == "click" ? Op::Click : Op::DoubleClick;
    } else if (verb == "menu") {
        std::string part;
        std::istringstream parts(arg);
        // getline yields no empty piece after a final '>', so "menu Heap >" would pass as one
        // entry without this check.
        if (!arg.empty() && arg.back() == '>') {
            return fail("menu wants entries separated by '>', like: menu Heap > New Heap");
        }
        while (std::getline(parts, part, '>')) {
            part = Trim(part);
            // Catches an empty entry at the front or in the middle, as in "Heap > > New Heap".
            if (part.empty()) {
                return fail("menu wants entries separated by '>', like: menu Heap > New Heap");
            }
            c.path.push_back(part);
        }
        // An empty argument gives the loop no pieces, so it is caught here.
        if (c.path.empty()) {
            return fail("menu wants entries separated by '>', like: menu Heap > New Heap");
        }
        c.op = Op::Menu;
    } else if (verb == "button") {
        if (arg.empty()) {
            return fail("button wants the text of a control, like: button OK");
        }
        c.op = Op::Button;
        c.text = arg;
    } else if (verb == "wait") {
        int ms = 0;
        if (words.size() != 1 || !Number(words[0], ms, 0, 3600000)) {
            return fail("wait wants milliseconds, from 0 to 3600000");
        }
        c.op = Op::Wait;
        c.ms = static_cast<DWORD>(ms);
    } else if (verb == "screenshot" || verb == "monoshot") {
        if (arg.empty()) {
            return fail(verb + " wants a file name ending in .png");
        }
        // The length is tested first because size() - 4 would wrap for a shorter name. The ending
        // is compared without regard to case, while the name is stored as written.
        if (arg.size() < 4 || Lower(arg.substr(arg.size() - 4)) != ".png") {
            return fail(verb + " wants a file name ending in .png");
        }
        c.op = verb == "screenshot" ? Op::Screenshot : Op::MonoShot;
        c.text = arg;
    } else if (verb == "dump") {
        if (!arg.empty()) {
            return fail("dump takes nothing after it");
        }
        c.op = Op::Dump;
    } else if (verb == "expect" || verb == "expectline" || verb == "expectnot") {
        // "..." keeps blanks at either end, which the plain form trims.
        std::string text = arg;
        // The length test keeps a single quote mark from serving as both opening and closing
        // quote; it is then searched for as plain text.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            std::string reason;
            // substr makes a copy, which is needed here: Unquote clears its output, `text`, before
            // it reads its input.
            if (!Unquote(text.substr(1, text.size() - 2), text, reason)) {
                return fail(reason);
            }
        }
        // Also refuses a pair of quotes with nothing between them.
        if (text.empty()) {
            return fail(verb + " wants the text to look for");
        }
        c.op = verb == "expect" ? Op::Expect : verb == "expectline" ? Op::ExpectLine : Op::ExpectNot;
        c.text = text;
    } else if (verb == "fail") {
        std::string names;
        for (const std::string& name : FailableServices()) {
            names.append(names.empty() ? "" : ", ").append(name);
        }
        if (words.empty() || words.size() > 2) {
            return fail("fail wants a service and which of its next calls fails, like: fail GlobalAlloc 1");
        }
        auto known = std::find_if(FailableServices().begin(), FailableServices().end(),
                                  [&](const std::string& name) { return Lower(name) == Lower(words[0]); });
        if (known == FailableServices().end()) {
            return fail("unknown service \"" + words[0] + "\" (" + names + ")");
        }
        // Without a count the next call is meant, so "fail GlobalAlloc" equals "fail GlobalAlloc
        // 1".
        int n = 1;
        if (words.size() == 2 && !Number(words[1], n, 1, 1000000)) {
            return fail("\"" + words[1] + "\" is not a call count from 1 to 1000000");
        }
        c.op = Op::Fail;
        // Stores the table's spelling, not the script's: "fail globalalloc" yields "GlobalAlloc".
        c.text = *known;
        c.nth = n;
    } else {
        return fail("unknown command \"" + verb +
                    "\" (key, type, click, dblclick, drag, menu, button, wait, screenshot, monoshot, dump, "
                    "expect, expectline, expectnot, fail)");
    }
    return LineKind::Command;
}

}  // namespace

// `error` is written only on failure. `file` is not opened here; it is kept in the script and
// named in errors.
std::optional<Script> ReadScript(const std::string& file, std::istream& in, ParseError& error)
{
    Script script;
    script.file = file;
    std::string raw;
    int number = 0;
    size_t bytesRead = 0;
    auto fail = [&](const std::string& why) {
        error = ParseError{file, number, why};
        return std::nullopt;
    };
    for (;;) {
        LineRead read = ReadLine(in, raw, bytesRead);
        if (read == LineRead::End) {
            break;
        }
        // Counted before any check, and for blank and comment lines too, so errors carry the line
        // number an editor shows, starting at 1.
        ++number;
        if (read == LineRead::TooLong) {
            return fail("the line is longer than " + std::to_string(kMaxScriptLine) + " characters");
        }
        // `bytesRead` adds up over all lines, line breaks included. As ReadLine bounds each line,
        // little is read past the limit before this stops it.
        if (bytesRead > kMaxScriptBytes) {
            return fail("the script is longer than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB");
        }
        Command c;
        std::string reason;
        switch (ParseLine(raw, number, c, reason)) {
        case LineKind::Nothing:
            break;
        case LineKind::Command:
            script.commands.push_back(std::move(c));
            break;
        case LineKind::Error:
            return fail(reason);
        }
    }
    // A failed read also ends the loop as End; without this check a script cut short by an error
    // would pass as complete.
    if (in.bad()) {
        return fail("cannot read the script");
    }
    return script;
}

std::optional<Script> ParseScript(const std::string& file, const std::string& text, ParseError& error)
{
    std::istringstream in(text);
    return ReadScript(file, in, error);
}

std::optional<Script> LoadScript(const std::string& path, ParseError& error)
{
    // A directory opens like a file and reads as nothing; pipes (`--script <(...)`) and
    // devices are read as they come.
    std::error_code ec;
    // With `ec` the call does not throw; if the path cannot be examined it returns false, and
    // opening the file below reports the trouble.
    if (std::filesystem::is_directory(path, ec)) {
        error = ParseError{path, 0, "is a directory, not a script"};
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = ParseError{path, 0, "cannot read the script"};
        return std::nullopt;
    }
    return ReadScript(path, in, error);
}

}  // namespace emu::script
