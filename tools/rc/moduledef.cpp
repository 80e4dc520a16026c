// Module definition files: NAME, DESCRIPTION, EXETYPE, STUB, CODE, DATA, HEAPSIZE, STACKSIZE,
// EXPORTS and IMPORTS, one statement a line, ';' starting a comment.
#include <algorithm>
#include <cctype>

#include "tools/rc/lexer.h"

namespace rc {
namespace {

// Turns the text of a module definition file into an emu::ModuleDefinition, one line at a time.
// Each line is split into words, and its first word either names a statement or, under EXPORTS or
// IMPORTS, begins an entry. The current section is the state carried between lines, and the other
// statements close it. The first error ends the parse with the number of its line, leaving in the
// result what was read before it.
struct Word {
    std::string text;
    bool quoted = false;
};

// Splits one line into words and quoted strings; false when a quote is left open.
bool SplitLine(std::string_view line, std::vector<Word>& words)
{
    // A quoted string is taken whole, so a ';' inside it starts no comment, and '=' and '@' are
    // words of their own even without spaces. "Foo=Bar @1" gives Foo, =, Bar, @ and 1. A carriage
    // return counts as white space, so lines ending in CR LF need no special care.
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'' || c == '"') {
            size_t close = line.find(c, i + 1);
            if (close == std::string_view::npos) return false;
            words.push_back({std::string(line.substr(i + 1, close - i - 1)), true});
            i = close + 1;
        } else if (c == '=' || c == '@') {
            words.push_back({std::string(1, c), false});
            ++i;
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';' &&
                   line[i] != '=' && line[i] != '@' && line[i] != '\'' && line[i] != '"')
                ++i;
            words.push_back({std::string(line.substr(start, i - start)), false});
        }
    }
    return true;
}

std::optional<uint32_t> ParseUnsigned(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    int base = 10;
    size_t first = 0;
    // The prefix counts only with something after it: "0x" alone stays decimal and is refused at
    // the 'x'. A leading zero does not mean octal, so "010" is ten.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        first = 2;
    }
    uint64_t value = 0;
    for (size_t i = first; i < text.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot wrap however long the text is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

bool IsSegmentOption(const std::string& upper)
{
    static constexpr std::string_view kOptions[] = {"PRELOAD",  "LOADONCALL",  "MOVEABLE",    "MOVABLE",
                                                    "FIXED",    "DISCARDABLE", "PURE",        "IMPURE",
                                                    "SHARED",   "NONSHARED",   "EXECUTEONLY", "EXECUTEREAD",
                                                    "READONLY", "READWRITE",   "CONFORMING",  "NONCONFORMING"};
    return std::find(std::begin(kOptions), std::end(kOptions), upper) != std::end(kOptions);
}

}  // namespace

ModuleResult ParseModuleDefinition(std::string_view text, const std::string& fileName)
{
    ModuleResult result;
    emu::ModuleDefinition& module = result.module;
    // The checks for a second NAME, a missing NAME and a repeated export look at these fields, so
    // they must start empty whatever a new ModuleDefinition holds.
    module.name.clear();
    module.exports.clear();
    enum class Section { None, Exports, Imports } section = Section::None;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        result.error = Diagnostic{fileName, lineNumber, reason};
        return result;
    };
    size_t pos = 0;
    // The comparison includes text.size() so that the stretch after the last newline is handled as
    // a line, even when it is empty. After that line pos is text.size() + 1, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        std::vector<Word> words;
        if (!SplitLine(line, words)) return fail("unterminated quoted string");
        if (words.empty()) continue;
        // A quoted first word is never a keyword; outside a section it is refused as unknown, and
        // under EXPORTS as a bad name.
        std::string keyword = words[0].quoted ? "" : UpperCase(words[0].text);
        bool entryLine = false;
        // Accepts exactly one number after the keyword and leaves the field untouched on failure.
        // "HEAPSIZE 0x400" stores 1024, while 65536 is refused rather than cut to 0.
        auto size = [&](WORD& into) -> bool {
            if (words.size() != 2) return false;
            auto value = ParseUnsigned(words[1].text);
            if (!value || *value > 0xFFFF) return false;
            into = static_cast<WORD>(*value);
            return true;
        };
        if (keyword == "NAME") {
            if (words.size() < 2 || words.size() > 3) return fail("NAME needs the module's name");
            if (!module.name.empty()) return fail("NAME given twice");
            module.name = words[1].text;
            section = Section::None;
        } else if (keyword == "LIBRARY") {
            return fail("LIBRARY modules are not supported: a program has a NAME");
        } else if (keyword == "DESCRIPTION") {
            if (words.size() != 2 || !words[1].quoted) return fail("DESCRIPTION needs a quoted text");
            module.description = words[1].text;
            section = Section::None;
        } else if (keyword == "EXETYPE") {
            if (words.size() < 2 || UpperCase(words[1].text) != "WINDOWS") return fail("EXETYPE must be WINDOWS");
            if (words.size() > 3) return fail("too many words after EXETYPE");
            section = Section::None;
        } else if (keyword == "STUB") {
            if (words.size() != 2) return fail("STUB needs a file name");
            section = Section::None;
        } else if (keyword == "CODE" || keyword == "DATA") {
            // For DATA, the last of MULTIPLE, SINGLE and NONE decides. The segment options are
            // checked for spelling and have no other effect.
            for (size_t i = 1; i < words.size(); ++i) {
                std::string option = UpperCase(words[i].text);
                if (keyword == "DATA" && option == "MULTIPLE")
                    module.multipleInstances = true;
                else if (keyword == "DATA" && (option == "SINGLE" || option == "NONE"))
                    module.multipleInstances = false;
                else if (!IsSegmentOption(option))
                    return fail("unknown " + keyword + " option '" + words[i].text + "'");
            }
            section = Section::None;
        } else if (keyword == "HEAPSIZE") {
            if (!size(module.heapSize)) return fail("HEAPSIZE needs a number from 0 to 65535");
            section = Section::None;
        } else if (keyword == "STACKSIZE") {
            if (!size(module.stackSize)) return fail("STACKSIZE needs a number from 0 to 65535");
            section = Section::None;
        } else if (keyword == "EXPORTS" || keyword == "IMPORTS") {
            section = keyword == "EXPORTS" ? Section::Exports : Section::Imports;
            // With the keyword gone, an entry on the same line has its name in words[0], just as
            // on a line of its own. Import entries are skipped unread, here and on later lines.
            words.erase(words.begin());
            if (words.empty()) continue;
            if (section == Section::Imports) continue;
            // An entry may follow on the same line.
            entryLine = true;
        } else if (section == Section::None) {
            return fail("unknown keyword '" + words[0].text + "'");
        } else {
            entryLine = true;
        }
        if (section == Section::Exports && entryLine) {
            const std::string& name = words[0].text;
            if (words[0].quoted || name.empty() ||
                !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
                return fail("bad export name '" + name + "'");
            if (std::find(module.exports.begin(), module.exports.end(), name) != module.exports.end())
                return fail("'" + name + "' exported twice");
            // The internal name, ordinal and options are checked but only the exported name is
            // kept. For "WndProc=Inner @3 NODATA", i goes from 1 past "=" and Inner to 3, then
            // past "@" and 3 to 5, where NODATA is read as an option. A "=" with nothing after it
            // is not skipped and fails as an unknown option.
            size_t i = 1;
            if (i + 1 < words.size() && words[i].text == "=") i += 2;  // an internal name
            if (i < words.size() && words[i].text == "@") {
                if (i + 1 >= words.size() || !ParseUnsigned(words[i + 1].text)) return fail("bad ordinal after '@'");
                i += 2;
            }
            for (; i < words.size(); ++i) {
                std::string option = UpperCase(words[i].text);
                if (option != "RESIDENTNAME" && option != "NODATA" && !ParseUnsigned(words[i].text))
                    return fail("unknown export option '" + words[i].text + "'");
            }
            module.exports.push_back(name);
        }
    }
    if (module.name.empty()) {
        lineNumber = std::max(lineNumber - 1, 1);
        return fail("the module has no NAME");
    }
    return result;
}

}  // namespace rc
