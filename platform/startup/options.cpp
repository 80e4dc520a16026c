// Command-line options. Each option is one row of the table below: add new ones there.
#include "platform/startup/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <string>

#include "platform/script/script.h"

namespace emu::startup {
namespace {

// Turns the command line into an Options value and produces the help text, both from one table of
// option rows. ParseOptions looks each argument up in the table, finds the row's value and hands
// it to that row's function, which checks it and stores it in Options or returns an error text.
// Arguments that match no row and do not start with two dashes are gathered into the program's
// command tail. Usage walks the same table, so a new row is parsed and listed in the help without
// further code.
struct OptionSpec {
    const char* name;
    const char* argument;  // null for a flag
    const char* help;
    // Takes the argument (empty for flags); returns an error text or "".
    std::function<std::string(Options&, const std::string&)> apply;
};

// Splits at the first x of either case, so "640x480" gives 640 and 480. It checks the form only;
// ranges are the caller's. The outputs may have been written even when it returns false, so
// callers pass scratch variables.
bool ParseSize(const std::string& text, int& w, int& h)
{
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    auto number = [](const std::string& s, int& out) {
        // from_chars skips no blanks and takes no plus sign, and it reports overflow through ec.
        // Requiring end to be the end of the text refuses leftovers: in "640x480x2" the second
        // part stops after 480. An empty part, as in "640x", fails through ec.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && end == s.data() + s.size();
    };
    return number(text.substr(0, x), w) && number(text.substr(x + 1), h);
}

// A whole number from low to high; the error text names the option.
std::string ParseNumber(const char* option, const std::string& arg, int low, int high, int& out)
{
    // Parsed into a local, so that on an error the option's field keeps the value it had.
    int n = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
    if (ec != std::errc() || end != arg.data() + arg.size() || n < low || n > high) {
        return std::string(option) + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) +
               ", not \"" + arg + "\"";
    }
    out = n;
    return std::string();
}

// "GlobalAlloc", "globalalloc:3": a service the system can make fail, as the script's `fail`
// knows them, and which of its calls; returns an error text or "".
std::string ParseFailure(const std::string& text, Options::Failure& failure)
{
    size_t colon = text.find(':');
    // Without a colon, find gives npos and substr then takes the whole text as the name.
    std::string name = text.substr(0, colon);
    const std::vector<std::string>& services = script::FailableServices();
    auto known = std::find_if(services.begin(), services.end(), [&](const std::string& service) {
        // The form of equal with both ends also compares lengths, so a mere beginning such as
        // "Global" does not pass for "GlobalAlloc".
        return std::equal(service.begin(), service.end(), name.begin(), name.end(), [](char a, char b) {
            // tolower is undefined for negative values other than EOF, which a plain char above
            // 127 can be; hence the casts.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    });
    if (known == services.end()) {
        std::string names;
        for (const std::string& service : services) {
            names.append(names.empty() ? "" : ", ").append(service);
        }
        return "--fail wants one of " + names + ", not \"" + name + "\"";
    }
    // Stores the service list's own spelling, not the user's: "globalalloc:3" becomes
    // "GlobalAlloc" with nth 3.
    failure.service = *known;
    failure.nth = 1;
    // The colon is tested first because npos + 1 wraps to 0 and the whole text would be read as
    // the number. "GlobalAlloc:" leaves an empty number, which is an error, not a default of 1.
    return colon == std::string::npos ? std::string()
                                      : ParseNumber("--fail", text.substr(colon + 1), 1, 1000000, failure.nth);
}

// The order of the rows is the order of the help text. It does not affect parsing, since names are
// matched whole.
const std::vector<OptionSpec>& Table()
{
    // Built on the first call and kept until the process ends, so ParseOptions can hold a pointer
    // to a row.
    static const std::vector<OptionSpec> table = {
        {"--headless", nullptr, "run without a window: a virtual clock, no input (for scripts and tests)",
         [](Options& o, const std::string&) {
             o.headless = true;
             return std::string();
         }},
        {"--screen", "WxH", "size of the screen in pixels (default 640x480)",
         [](Options& o, const std::string& arg) {
             int w = 0, h = 0;
             // Both sizes are checked before either is stored, so a refused size leaves the screen
             // as it was. The lower bounds also turn away negative numbers, which ParseSize
             // accepts.
             if (!ParseSize(arg, w, h) || w < 320 || h < 200 || w > 4096 || h > 4096) {
                 return std::string("--screen wants WIDTHxHEIGHT between 320x200 and 4096x4096, not \"") + arg + "\"";
             }
             o.screenWidth = w;
             o.screenHeight = h;
             return std::string();
         }},
        {"--script", "FILE", "run headless, driven by the script FILE (see docs/scripting.md)",
         [](Options& o, const std::string& arg) {
             if (arg.empty()) {
                 return std::string("--script needs a file");
             }
             o.script = arg;
             // A script implies a headless run, wherever --headless stands or whether it is given
             // at all.
             o.headless = true;
             return std::string();
         }},
        {"--record", "FILE", "write the session to FILE as a script while it runs (see docs/scripting.md)",
         [](Options& o, const std::string& arg) {
             if (arg.empty()) {
                 return std::string("--record needs a file");
             }
             o.record = arg;
             return std::string();
         }},
        {"--debug-file", "FILE", "send the debug terminal's lines to FILE (appended) instead of standard output",
         [](Options& o, const std::string& arg) {
             if (arg.empty()) {
                 return std::string("--debug-file needs a file");
             }
             o.debugFile = arg;
             return std::string();
         }},
        {"--debug-pty", nullptr,
         "make the debug terminal a pseudo-terminal (its name is printed) for a terminal program",
         [](Options& o, const std::string&) {
             o.debugPty = true;
             return std::string();
         }},
        {"--scale", "N", "show the desktop N times its size, 1 to 8 (default: the largest that fits the screen)",
         [](Options& o, const std::string& arg) { return ParseNumber("--scale", arg, 1, 8, o.scale); }},
        {"--heapwalker", nullptr, "open the heap walker once the program has started (F11 opens it too)",
         [](Options& o, const std::string&) {
             o.heapWalker = true;
             return std::string();
         }},
        {"--instances", "N", "start N instances of the program, 1 to 16 (Ctrl+Alt+N starts one more)",
         [](Options& o, const std::string& arg) { return ParseNumber("--instances", arg, 1, 16, o.instances); }},
        {"--heap-history", "N", "the heap walker keeps the last N steps of a heap's history, 1 to 100000 (default 256)",
         [](Options& o, const std::string& arg) {
             return ParseNumber("--heap-history", arg, 1, 100000, o.heapHistory);
         }},
        {"--fail", "SERVICE[:N]",
         "make the Nth call (1 when left out) of a service fail, counted from the start (repeatable)",
         [](Options& o, const std::string& arg) {
             Options::Failure failure;
             std::string error = ParseFailure(arg, failure);
             if (error.empty()) {
                 // Repeats add up here, while a repeated option with a single field keeps its last
                 // value.
                 o.failures.push_back(failure);
             }
             return error;
         }},
        {"--version", nullptr, "show the program's name and version",
         [](Options& o, const std::string&) {
             o.version = true;
             return std::string();
         }},
        {"--help", nullptr, "show this text",
         [](Options& o, const std::string&) {
             o.help = true;
             return std::string();
         }},
    };
    return table;
}

}  // namespace

// Stops at the first error, with the options before it already applied; callers must look at error
// before using options. An error therefore also wins over an earlier --help.
ParseResult ParseOptions(const std::vector<std::string>& args)
{
    ParseResult result;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionSpec* spec = nullptr;
        std::string value;
        bool inlineValue = false;
        for (const OptionSpec& s : Table()) {
            std::string name = s.name;
            if (a == name) {
                spec = &s;
            } else if (s.argument != nullptr && a.rfind(name + "=", 0) == 0) {
                spec = &s;
                value = a.substr(name.size() + 1);
                // Tells "--script=" (an empty value, which the row refuses) from "--script" (the
                // value is the next argument). A flag never gets here, so "--headless=1" is an
                // unknown option.
                inlineValue = true;
            }
            if (spec != nullptr) {
                break;
            }
        }
        if (spec == nullptr) {
            if (a.rfind("--", 0) == 0 && a != "--") {
                result.error = "unknown option \"" + a + "\"";
                return result;
            }
            rest.push_back(a);
            continue;
        }
        if (spec->argument != nullptr && !inlineValue) {
            if (i + 1 >= args.size()) {
                result.error = std::string(spec->name) + " needs " + spec->argument;
                return result;
            }
            // The next argument is taken as it stands, even if it looks like an option, and the
            // loop then skips it.
            value = args[++i];
        }
        std::string error = spec->apply(result.options, value);
        if (!error.empty()) {
            result.error = error;
            return result;
        }
    }
    // Options may stand among the program's arguments: "foo --scale 2 bar" gives the tail "foo
    // bar". Joining with single spaces loses the shell's grouping of arguments.
    for (const std::string& r : rest) {
        if (!result.options.commandTail.empty()) {
            result.options.commandTail += ' ';
        }
        result.options.commandTail += r;
    }
    return result;
}

std::string Usage(const std::string& program)
{
    std::string text = "usage: " + program + " [options] [command tail]\n\noptions:\n";
    for (const OptionSpec& s : Table()) {
        std::string left = std::string("  ") + s.name + (s.argument != nullptr ? std::string(" ") + s.argument : "");
        // Short entries are padded so that their help starts in one column: "  --headless" has 12
        // characters and gets 6 blanks. An entry of 18 or more, such as "  --debug-file FILE" with
        // 19, gets one blank.
        if (left.size() < 18) {
            left.resize(18, ' ');
        } else {
            left += ' ';
        }
        text += left + s.help + "\n";
    }
    text +=
        "\nKeys of the desktop window: Alt+Enter full screen and back, F12 shows the monochrome display\n"
        "again once its window was closed. Closing the desktop window asks every instance to close, as\n"
        "Exit does; closing it again ends those that did not.\n"
        "\nThe debug terminal is the terminal Tarvel was started from; with no terminal (started from the\n"
        "desktop's menu) its lines go to $XDG_STATE_HOME/tarvel/debug.log (~/.local/state/tarvel/debug.log).\n"
        "Headless and scripted runs write them to standard output.\n";
    // These numbers are plain text, repeated from the constants in main.cpp; a change there has to
    // be made here too.
    text +=
        "\nExit code: what WinMain returns (of the instance that ended last, when several ran); 2 when no\n"
        "display can be opened or the command line is wrong; 3 when the session's input ran out (headless\n"
        "runs); 255 when the program faulted.\n"
        "With --script: 0 when the script ran to its end, 1 when an expect (or a step) failed, 2 when the\n"
        "script cannot be read or parsed.\n"
        "With --record: 2 when the file cannot be written.\n";
    return text;
}

std::string DebugLogPath(const char* xdgStateHome, const char* home)
{
    // The null test must come before the first character is read. An empty string has its
    // terminator there, so it falls through to HOME just as a relative path does.
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        return std::string(xdgStateHome) + "/tarvel/debug.log";
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/tarvel/debug.log";
    }
    // ChooseDebugTerminal takes the empty path as no place for a log and leaves the lines on
    // standard output. Creating the folders is also left to it.
    return "";
}

}  // namespace emu::startup
