/*
 * Turns script text into one flat list of tokens, with directives carried out, include files
 * merged in place and macros expanded. Preprocess runs a single Preprocessor over the main text
 * and then takes its list, closed by an End token. Run reads a file through its own FileLexer and
 * either obeys a directive or hands the token to Emit, which expands names; an #include calls Run
 * again one level deeper. Macros, output and the include count are shared by all the files, while
 * conditionals belong to one file. Each error is thrown as a CompileError with file and line, so
 * there is no partial result.
 */
#include "tools/rc/lexer.h"

#include <algorithm>
#include <cctype>

namespace rc {
namespace {

// The main script is depth 0, so includes may nest 16 levels below it. This is what ends a file
// that includes itself.
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxIncludes = 256;  // files brought in by one compilation, in all
// A chain of 32 macros, each naming the next, still expands; a 33rd is an error.
constexpr int kMaxExpansionDepth = 32;
constexpr size_t kMaxTokens = 1u << 17;  // some hundred times what a large script needs

// The body is kept as written and expanded only at each use, so it follows the definitions in
// force there, not those at its #define.
struct Macro {
    std::vector<Token> body;
};

// Keeps the final slash so that a name can be appended directly: "a/b/main.rc" gives "a/b/", and
// "main.rc" gives an empty string, meaning the current folder.
std::string FolderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// The dot lets an unquoted file name such as app.ico come through as one identifier.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

class Preprocessor {
public:
    explicit Preprocessor(const Options& options) : options_(options) {}

    // Processes one file from start to end, adding to the shared token list. The text need only
    // live until the call returns, since tokens hold copies of their characters.
    void Run(std::string_view text, const std::string& fileName, int depth)
    {
        // Shared by all tokens lexed from this file, so that each can name its source without its
        // own copy and after this call has ended.
        auto file = std::make_shared<const std::string>(fileName);
        FileLexer lexer{text, file};
        // Conditional stack: each entry says whether its branch is taken.
        std::vector<bool> taking;
        // The three stacks are pushed and popped together, one entry per open conditional: whether
        // an #else was already met, and the line to report if #endif is missing.
        std::vector<bool> sawElse;
        std::vector<int> openedOn;
        // Text counts only if every enclosing branch is taken; with no conditional open the answer
        // is true.
        auto active = [&] {
            for (bool t : taking)
                if (!t) return false;
            return true;
        };
        while (true) {
            // Comments are skipped even inside an untaken branch, so an #endif within a comment
            // does not close anything.
            lexer.SkipBlanksAndComments();
            if (lexer.AtEnd()) break;
            if (lexer.Peek() == '#' && lexer.AtLineStart()) {
                // Noted before the rest is read, because a block comment or a continued line can
                // move lexer.line on before an error is reported.
                int line = lexer.line;
                lexer.Advance();
                auto fail = [&](const std::string& reason) { throw CompileError(*file, line, reason); };
                lexer.SkipBlanksAndComments(true);
                if (lexer.AtEnd() || lexer.Peek() == '\n') continue;  // a lone '#' is allowed
                if (!active()) {
                    // In a skipped group only the conditionals count; the rest of a line is not read.
                    std::string skippedName;
                    // Just the directive's name is lexed. The remainder may hold characters that
                    // Next would reject, and those must not stop the compilation while they are
                    // skipped.
                    if (IsIdentStart(lexer.Peek())) skippedName = lexer.Next().text;
                    lexer.SkipLine();
                    if (skippedName == "if" || skippedName == "ifdef" || skippedName == "ifndef") {
                        // The condition is not evaluated, but the entry is still needed so that
                        // the matching #endif closes this group and not the outer one.
                        taking.push_back(false);
                        sawElse.push_back(false);
                        openedOn.push_back(line);
                        continue;
                    }
                    // Refused even here: ignoring it could drop a branch that ought to be
                    // compiled.
                    if (skippedName == "elif") fail("#elif is not supported");
                    if (skippedName != "else" && skippedName != "endif") continue;
                    // #else and #endif can end the skipping, so they go on to the common code
                    // below. The rest of their line is already gone, hence the name is passed on
                    // by itself.
                    lexer.pendingDirective = skippedName;
                }
                std::vector<Token> words;
                if (!lexer.pendingDirective.empty()) {
                    words.push_back(lexer.Make(TokenKind::Identifier, lexer.pendingDirective));
                    lexer.pendingDirective.clear();
                } else {
                    words = lexer.RestOfLine();
                }
                // There is at least one word: the end of the file and of the line were ruled out
                // above.
                const Token& directive = words[0];
                // A directive that does not start with an identifier gets an empty name and ends
                // up in the unknown-directive error, as "# 12" does.
                std::string name = directive.kind == TokenKind::Identifier ? directive.text : "";
                if (name == "ifdef" || name == "ifndef") {
                    if (words.size() < 2 || words[1].kind != TokenKind::Identifier) fail("#" + name + " needs a name");
                    bool defined = macros_.count(words[1].text) > 0;
                    taking.push_back(name == "ifdef" ? defined : !defined);
                    sawElse.push_back(false);
                    openedOn.push_back(line);
                } else if (name == "if") {
                    // Enough for "#if 0" and "#if defined(NAME)"; no arithmetic.
                    bool value = false;
                    // Words of a directive are not macro-expanded, so "#if NAME" fails even when
                    // NAME is defined as a number.
                    if (words.size() == 2 && words[1].kind == TokenKind::Number) {
                        value = words[1].number != 0;
                    } else if (words.size() >= 3 && words[1].text == "defined") {
                        bool parens = words[2].Is('(');
                        size_t at = parens ? 3 : 2;
                        // Counting the #if itself, "defined NAME" makes three words and
                        // "defined(NAME)" five; extra words are an error.
                        if (words.size() != (parens ? 5u : 3u) || words[at].kind != TokenKind::Identifier ||
                            (parens && !words[4].Is(')')))
                            fail("#if takes a number or defined(NAME)");
                        value = macros_.count(words[at].text) > 0;
                    } else {
                        fail("#if takes a number or defined(NAME)");
                    }
                    taking.push_back(value);
                    sawElse.push_back(false);
                    openedOn.push_back(line);
                } else if (name == "elif") {
                    fail("#elif is not supported");
                } else if (name == "else") {
                    if (taking.empty() || sawElse.back()) fail("#else without #if");
                    // Flipping is right even within a skipped group: inside "#if 0", a nested
                    // #ifdef was pushed as false and its #else makes it true, but the outer false
                    // still keeps active() false.
                    taking.back() = !taking.back();
                    sawElse.back() = true;
                } else if (name == "endif") {
                    if (taking.empty()) fail("#endif without #if");
                    taking.pop_back();
                    sawElse.pop_back();
                    openedOn.pop_back();
                } else if (!active()) {
                    // Other directives in a skipped branch are not looked at.
                } else if (name == "define") {
                    if (words.size() < 2 || words[1].kind != TokenKind::Identifier) fail("#define needs a name");
                    // Only a parenthesis directly after the name means parameters: "#define A(x)"
                    // is refused, while "#define A (1)" defines A as three tokens.
                    if (words[1].glued) fail("macros with parameters are not supported");
                    // A second #define silently replaces the first. With nothing after the name
                    // the body is empty, so uses of the name vanish from the output.
                    macros_[words[1].text] = Macro{std::vector<Token>(words.begin() + 2, words.end())};
                } else if (name == "undef") {
                    if (words.size() < 2 || words[1].kind != TokenKind::Identifier) fail("#undef needs a name");
                    macros_.erase(words[1].text);
                } else if (name == "include") {
                    if (words.size() != 2 || words[1].kind != TokenKind::String) fail("#include needs a \"file\"");
                    if (depth >= kMaxIncludeDepth) fail("#include nested too deeply");
                    // Counts every inclusion, repeats too, since a file included twice is read
                    // twice. The depth limit alone would let a file that includes itself twice
                    // grow exponentially.
                    if (++includes_ > kMaxIncludes) fail("too many #include files");
                    Include(words[1].text, *file, line, depth);
                } else if (name == "pragma") {
                    // Nothing to do for the compiler.
                } else {
                    fail("unknown directive #" + (name.empty() ? directive.text : name));
                }
                continue;
            }
            if (!active()) {
                lexer.SkipLine();
                continue;
            }
            Emit(lexer.Next(), 0);
        }
        // Checked for each file by itself, so a conditional cannot be opened in one file and
        // closed in another. The innermost open one is reported.
        if (!taking.empty()) throw CompileError(*file, openedOn.back(), "missing #endif");
    }

    // Closes the list with an End token placed where the last token stood, so that an error at the
    // end of input has a position; the arguments serve only when there are no tokens. It moves the
    // list out, so it is to be called once, after Run.
    std::vector<Token> Take(const std::string& fileName, int line)
    {
        Token end;
        end.kind = TokenKind::End;
        end.file = tokens_.empty() ? std::make_shared<const std::string>(fileName) : tokens_.back().file;
        end.line = tokens_.empty() ? line : tokens_.back().line;
        tokens_.push_back(end);
        return std::move(tokens_);
    }

private:
    // Lexes one file's characters.
    struct FileLexer {
        std::string_view text;
        std::shared_ptr<const std::string> file;
        size_t pos = 0;
        int line = 1;
        size_t lineStart = 0;

        bool AtEnd() const { return pos >= text.size(); }
        // Gives '\0' past the end, which makes looking ahead harmless. A zero byte in the text
        // looks the same, so the end itself is tested with AtEnd.
        char Peek(size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
        // Every move forward goes through here, one character at a time, to keep the line count
        // and line start right. It must not be called at the end of the text.
        void Advance()
        {
            if (text[pos] == '\n') {
                ++line;
                lineStart = pos + 1;
            }
            ++pos;
        }
        // True if nothing but blanks precede the position on its line, which is what makes a '#' a
        // directive.
        bool AtLineStart() const
        {
            for (size_t i = lineStart; i < pos; ++i)
                if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
            return true;
        }
        [[noreturn]] void Fail(const std::string& reason) const { throw CompileError(*file, line, reason); }

        // Skips blanks and comments; with `stopAtNewline`, stops before a line break.
        void SkipBlanksAndComments(bool stopAtNewline = false)
        {
            while (!AtEnd()) {
                char c = Peek();
                if (c == '\n' && stopAtNewline) return;
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                    Advance();
                } else if (c == '/' && Peek(1) == '/') {
                    while (!AtEnd() && Peek() != '\n') Advance();
                } else if (c == '/' && Peek(1) == '*') {
                    // Remembered so that an unterminated comment is reported where it opens, not
                    // at the end of the file.
                    int startLine = line;
                    Advance();
                    Advance();
                    while (!AtEnd() && !(Peek() == '*' && Peek(1) == '/')) Advance();
                    if (AtEnd()) throw CompileError(*file, startLine, "unterminated comment");
                    Advance();
                    Advance();
                } else if (c == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
                    // Runs even with stopAtNewline, which is how a #define can go on over several
                    // lines.
                    Advance();  // a line continued
                    if (Peek() == '\r') Advance();
                    Advance();
                } else {
                    return;
                }
            }
        }

        std::string pendingDirective = {};  // a conditional met in a skipped group, still to be handled

        // Skips the rest of the line; comments are still comments.
        void SkipLine()
        {
            // Stops on the line break without consuming it. A block comment that begins on this
            // line is passed whole, even when it ends lines later.
            while (!AtEnd() && Peek() != '\n') {
                if (Peek() == '/' && (Peek(1) == '*' || Peek(1) == '/'))
                    SkipBlanksAndComments(true);
                else
                    Advance();
            }
        }

        // The tokens up to the end of the current line (a directive's words).
        std::vector<Token> RestOfLine()
        {
            std::vector<Token> words;
            while (true) {
                SkipBlanksAndComments(true);
                if (AtEnd() || Peek() == '\n') break;
                words.push_back(Next());
            }
            return words;
        }

        Token Make(TokenKind kind, std::string tokenText) const
        {
            Token token;
            token.kind = kind;
            token.text = std::move(tokenText);
            token.file = file;
            token.line = line;
            return token;
        }

        // Expects to stand on the first character of a token, with blanks and comments already
        // skipped.
        Token Next()
        {
            char c = Peek();
            if (c == '"') return LexString();
            if (std::isdigit(static_cast<unsigned char>(c))) return LexNumber();
            if (IsIdentStart(c)) {
                size_t start = pos;
                while (!AtEnd() && IsIdentChar(Peek())) Advance();
                Token token = Make(TokenKind::Identifier, std::string(text.substr(start, pos - start)));
                // Tells a macro with parameters from one whose body starts with a parenthesis;
                // blanks in between make it false.
                token.glued = Peek() == '(';
                return token;
            }
            // A '#' that is not first on its line is not in this set, so it is an error, as is '<'
            // in an #include.
            static constexpr std::string_view kPunct = ",|{}()+-~&";
            if (kPunct.find(c) != std::string_view::npos) {
                Token token = Make(TokenKind::Punct, std::string(1, c));
                Advance();
                return token;
            }
            if (std::isprint(static_cast<unsigned char>(c))) Fail(std::string("unexpected character '") + c + "'");
            Fail("unexpected character " + std::to_string(static_cast<unsigned char>(c)));
        }

        Token LexNumber()
        {
            // Takes letters too, so that "12ab" is rejected as one bad number instead of splitting
            // into a number and a name.
            size_t start = pos;
            while (!AtEnd() && std::isalnum(static_cast<unsigned char>(Peek()))) Advance();
            std::string word(text.substr(start, pos - start));
            std::string digits = word;
            // Suffixes are dropped for the value but stay in the token's text: "100UL" has the
            // number 100. Neither letter is a hex digit, so nothing is lost from a hex number.
            while (!digits.empty() &&
                   (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'u'))
                digits.pop_back();
            // There is no octal: "010" is ten.
            int base = 10;
            size_t first = 0;
            if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
                base = 16;
                first = 2;
            }
            if (digits.size() <= first) Fail("bad number '" + word + "'");
            uint64_t value = 0;
            for (size_t i = first; i < digits.size(); ++i) {
                int digit;
                char d = digits[i];
                if (d >= '0' && d <= '9')
                    digit = d - '0';
                else if (base == 16 && d >= 'a' && d <= 'f')
                    digit = d - 'a' + 10;
                else if (base == 16 && d >= 'A' && d <= 'F')
                    digit = d - 'A' + 10;
                else
                    Fail("bad number '" + word + "'");
                value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
                // Tested after each digit, so the 64-bit value cannot overflow before the 32-bit
                // limit is noticed. A sign is a separate token, hence numbers are never negative
                // here.
                if (value > 0xFFFFFFFFull) Fail("number too large '" + word + "'");
            }
            Token token = Make(TokenKind::Number, word);
            token.number = static_cast<int64_t>(value);
            return token;
        }

        Token LexString()
        {
            Token token = Make(TokenKind::String, "");
            Advance();
            std::string value;
            while (true) {
                // A string must end on its own line; a backslash at the end of the line does not
                // continue it.
                if (AtEnd() || Peek() == '\n') Fail("unterminated string");
                char c = Peek();
                Advance();
                if (c == '"') {
                    if (Peek() == '"') {  // "" stands for one quote
                        value += '"';
                        Advance();
                        continue;
                    }
                    break;
                }
                if (c != '\\') {
                    value += c;
                    continue;
                }
                if (AtEnd() || Peek() == '\n') Fail("unterminated string");
                char e = Peek();
                Advance();
                switch (e) {
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 'a':
                    value += '\b';
                    break;  // right-aligns the rest of a menu entry
                case '\\':
                    value += '\\';
                    break;
                case '"':
                    value += '"';
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        int code = e - '0';
                        // Reads at most two more digits, three in all: "\101" is 65, the letter A,
                        // and "\1012" is A followed by 2. Three digits can reach 511, hence the
                        // range check.
                        for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i) {
                            code = code * 8 + (Peek() - '0');
                            Advance();
                        }
                        if (code > 0xFF) Fail("octal escape out of range");
                        value += static_cast<char>(code);
                    } else {
                        // Hex escapes fall here too, so "\x41" yields four characters.
                        value += '\\';  // an unknown escape stays as written
                        value += e;
                    }
                }
            }
            token.text = std::move(value);
            return token;
        }
    };

    // Adds a token to the output, or the full expansion of its body if it names a macro. Strings
    // and numbers pass through unchanged.
    void Emit(const Token& token, int depth)
    {
        // The test comes before each token, so macros that double at every level are stopped here:
        // 17 doublings of one token reach the limit of 131072.
        if (tokens_.size() >= kMaxTokens) throw CompileError(*token.file, token.line, "script too large");
        if (token.kind == TokenKind::Identifier) {
            auto macro = macros_.find(token.text);
            if (macro != macros_.end() &&
                std::find(expanding_.begin(), expanding_.end(), macro->first) == expanding_.end()) {
                if (depth >= kMaxExpansionDepth)
                    throw CompileError(*token.file, token.line, "#define nested too deeply");
                // No directive runs while a name is expanded, so the definitions stay put.
                expanding_.push_back(macro->first);
                // Parts take the position of the use, so errors point to the line that names the
                // macro. A name already being expanded is output as it is: with A defined as B and
                // B as A, using A gives A.
                for (const Token& bodyToken : macro->second.body) {
                    Token part = bodyToken;
                    part.file = token.file;
                    part.line = token.line;
                    Emit(part, depth + 1);
                }
                expanding_.pop_back();
                return;
            }
        }
        tokens_.push_back(token);
    }

    // Tries the including file's own folder first, then the include folders in their given order;
    // the first file that can be read wins. An absolute path is tried alone.
    void Include(const std::string& name, const std::string& from, int line, int depth)
    {
        std::vector<std::string> candidates;
        if (!name.empty() && name[0] == '/') {
            candidates.push_back(name);
        } else {
            candidates.push_back(FolderOf(from) + name);
            for (const std::string& dir : options_.includeDirs)
                candidates.push_back(dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name);
        }
        for (const std::string& path : candidates) {
            // A readFile given in the options replaces the disk entirely, for every candidate.
            auto text = options_.readFile ? options_.readFile(path) : ReadDiskFile(path);
            if (!text) continue;
            // The macros this file defines stay in force for the rest of the including file.
            Run(*text, path, depth + 1);
            return;
        }
        throw CompileError(from, line, "cannot open include file '" + name + "'");
    }

    // Held by reference, so the options must outlive this object.
    const Options& options_;
    std::map<std::string, Macro> macros_;
    // These views point at keys of macros_, which stay valid as long as their entries are not
    // erased.
    std::vector<std::string_view> expanding_;  // the names being expanded, innermost last
    std::vector<Token> tokens_;
    int includes_ = 0;
};

}  // namespace

// Compares without regard to case, but only the token's side is converted, so the word must be
// passed in upper case.
bool Token::IsWord(std::string_view word) const
{
    if (kind != TokenKind::Identifier || text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
    // above 127 can be where char is signed.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::vector<Token> Preprocess(std::string_view text, const std::string& fileName, const Options& options)
{
    Preprocessor preprocessor(options);
    // Run must finish before Take, which empties the preprocessor's list.
    preprocessor.Run(text, fileName, 0);
    return preprocessor.Take(fileName, 1);
}

}  // namespace rc
