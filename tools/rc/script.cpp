// The resource-script parser: statements, resource types and their bodies.
#include <algorithm>
#include <cctype>

#include "platform/win16/user.h"
#include "tools/rc/constants.h"
#include "tools/rc/lexer.h"

namespace rc {

// Compiles a resource script into a ResourceSet. CompileScript has the text turned into one token
// list, and a Parser walks it with a single position that only moves forward, choosing a method by
// each statement's resource type. Those methods share the token helpers and the 32-bit expression
// reader, and add their results to the set. An icon file is checked as a whole before it is
// stored. An error is thrown as a CompileError at the offending token and becomes a Diagnostic in
// CompileScript, which still hands back the resources finished by then.
std::vector<BYTE> CheckIconFile(const std::string& bytes, const std::string& name, int& imageCount, const Token& at);

namespace {

using emu::res::ResourceName;

constexpr int kMaxMenuDepth = 16;
constexpr int kMaxExpressionDepth = 64;
constexpr size_t kMaxStringLength = 255;  // a string table entry carries its length in a byte

// Collects the two halves of a style expression until the default they apply to is known. Removal
// comes last, so a bit both set and cleared ends up cleared: with base 0x0F, set 0x30 and cleared
// 0x01, Apply gives 0x3E.
struct StyleBits {
    int64_t set = 0;
    int64_t cleared = 0;
    DWORD Apply(DWORD base) const { return (base | static_cast<DWORD>(set)) & ~static_cast<DWORD>(cleared); }
};

class Parser {
public:
    // The token list must hold at least one token and end in TokenKind::End, since Run stops only
    // there and the helpers use the last token as a wall.
    Parser(std::vector<Token> tokens, const Options& options) : tokens_(std::move(tokens)), options_(options) {}

    // Not const, so that CompileScript can move the set out, after a failure as well as after
    // success.
    emu::res::ResourceSet& resources() { return set_; }

    // Every statement either takes at least one token or throws, so the loop ends.
    void Run()
    {
        while (Peek().kind != TokenKind::End) Statement();
    }

private:
    // ---- Tokens ---------------------------------------------------------------------------------

    const Token& Peek(size_t ahead = 0) const
    {
        // Looking past the end gives the last token again, so callers need no bounds check of
        // their own.
        size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[at];
    }
    // The last token is returned but not passed, so End can be taken repeatedly. The reference
    // points into tokens_ and stays good after the position moves on, which lets callers keep a
    // token for a later error message.
    const Token& Take()
    {
        const Token& token = tokens_[pos_];
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return token;
    }
    // The file comes from the token and not from the parser, because text from included files sits
    // in the same list. Every token passed here must have its file set.
    [[noreturn]] void Fail(const Token& at, const std::string& reason) const
    {
        throw CompileError(*at.file, at.line, reason);
    }
    static std::string Describe(const Token& token)
    {
        switch (token.kind) {
        case TokenKind::End:
            return "end of file";
        case TokenKind::String:
            return "\"" + token.text + "\"";
        default:
            return "'" + token.text + "'";
        }
    }
    void Expect(char punct)
    {
        if (!Peek().Is(punct)) Fail(Peek(), std::string("expected '") + punct + "' before " + Describe(Peek()));
        Take();
    }
    bool Accept(char punct)
    {
        if (!Peek().Is(punct)) return false;
        Take();
        return true;
    }
    bool AcceptWord(std::string_view word)
    {
        if (!Peek().IsWord(word)) return false;
        Take();
        return true;
    }
    std::string ExpectString(const char* what)
    {
        if (Peek().kind != TokenKind::String)
            Fail(Peek(), std::string("expected ") + what + " before " + Describe(Peek()));
        return Take().text;
    }

    // BEGIN or '{'.
    void ExpectBegin()
    {
        if (!AcceptWord("BEGIN") && !Accept('{')) Fail(Peek(), "expected BEGIN before " + Describe(Peek()));
    }
    // True (and consumed) at END or '}'; a script that runs out first is missing its END.
    bool AtBlockEnd(const Token& opener)
    {
        // Running out of tokens is tested first so that the message names the opening line,
        // instead of coming from whichever body rule meets the end.
        if (Peek().kind == TokenKind::End)
            Fail(Peek(), "missing END for the block opened on line " + std::to_string(opener.line));
        return AcceptWord("END") || Accept('}');
    }

    // Memory options that the platform once honoured and that mean nothing here.
    void SkipMemoryOptions()
    {
        static constexpr std::string_view kOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                                        "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
        // Options may come in any order and may repeat; the first other token is left for the
        // caller.
        while (
            std::any_of(std::begin(kOptions), std::end(kOptions), [&](std::string_view o) { return Peek().IsWord(o); }))
            Take();
    }

    // ---- Numbers --------------------------------------------------------------------------------

    int64_t Primary()
    {
        // Nesting costs stack; no sensible script comes near this.
        struct Depth {
            // Counts the Primary calls now active, through brackets and through chains of '-' or
            // '~'. The destructor lowers the count on return and on a throw alike. 63 brackets
            // around a number make 64 calls and pass; one more bracket is refused.
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } guard(expressionDepth_);
        const Token& token = Peek();
        if (expressionDepth_ > kMaxExpressionDepth) Fail(token, "expression nested too deeply");
        if (token.Is('(')) {
            Take();
            int64_t value = Expression();
            Expect(')');
            return value;
        }
        if (token.Is('-')) {
            Take();
            return -Primary();
        }
        if (token.Is('~')) {
            Take();
            return ~Primary();
        }
        if (token.kind == TokenKind::Number) return Take().number;
        // END and BEGIN are kept out so that a missing number at the edge of a block is reported
        // as such and not as an unknown constant.
        if (token.kind == TokenKind::Identifier && !token.IsWord("END") && !token.IsWord("BEGIN")) {
            if (auto value = BuiltinConstant(token.text)) {
                Take();
                return *value;
            }
            Fail(token, "unknown constant '" + token.text + "'");
        }
        Fail(token, "expected a number before " + Describe(token));
    }
    int64_t Expression()
    {
        // Operators are applied strictly left to right with equal rank, unlike in C++: 4 | 1 & 2
        // is (4 | 1) & 2, which is 0, where C++ would give 4. Brackets are the way to group.
        int64_t value = Primary();
        while (true) {
            if (Accept('|'))
                value |= Primary();
            else if (Accept('&'))
                value &= Primary();
            else if (Accept('+'))
                value += Primary();
            else if (Accept('-'))
                value -= Primary();
            else
                break;
            // A negative result therefore becomes a large positive one: 1 - 2 gives 0xFFFFFFFF.
            // Word and Coordinate turn it back. A lone -1 meets no operator, skips this line and
            // stays negative, so both forms have to be handled there.
            value &= 0xFFFFFFFFll;  // the compiler's numbers are 32 bits wide
        }
        return value;
    }
    // A style: terms joined with '|', where NOT term takes bits away from the default.
    StyleBits Style()
    {
        StyleBits bits;
        do {
            if (AcceptWord("NOT"))
                bits.cleared |= Primary();
            else {
                // Expression cannot be used here, because it would take the '|' itself and the
                // outer loop would never get to see a NOT after it. NOT covers a single primary,
                // so several bits need brackets or a NOT each.
                int64_t value = Primary();
                while (true) {
                    if (Accept('&'))
                        value &= Primary();
                    else if (Accept('+'))
                        value += Primary();
                    else if (Accept('-'))
                        value -= Primary();
                    else
                        break;
                }
                bits.set |= value;
            }
        } while (Accept('|'));
        // A term such as ~0 is -1 in 64 bits; the mask leaves 0xFFFFFFFF.
        bits.set &= 0xFFFFFFFFll;
        bits.cleared &= 0xFFFFFFFFll;
        return bits;
    }
    // A 16-bit value; negative numbers are taken in two's complement (-1 is 0xFFFF).
    WORD Word(const char* what)
    {
        const Token& at = Peek();
        int64_t value = Expression();
        // Brings back a negative number that Expression masked to 32 bits. Only 0xFFFF8000 to
        // 0xFFFFFFFF qualify, standing for -32768 to -1: 0xFFFFFFFF becomes -1 and is returned as
        // 0xFFFF. 0x10000 is left alone and refused by the range check.
        if (value > 0xFFFF && value <= 0xFFFFFFFFll && (value & 0xFFFF8000ll) == 0xFFFF8000ll) value -= 0x100000000ll;
        if (value < -32768 || value > 0xFFFF) Fail(at, std::string(what) + " out of range: " + std::to_string(value));
        return static_cast<WORD>(value);
    }
    int16_t Coordinate()
    {
        const Token& at = Peek();
        int64_t value = Expression();
        // Coordinates are signed, so the whole upper half of the 32-bit range is read as negative:
        // 5 - 8 arrives as 0xFFFFFFFD and becomes -3. Unlike in Word, 40000 is out of range.
        if (value > 0x7FFFFFFFll) value -= 0x100000000ll;
        if (value < -32768 || value > 32767) Fail(at, "coordinate out of range: " + std::to_string(value));
        return static_cast<int16_t>(value);
    }

    // ---- Statements -----------------------------------------------------------------------------

    ResourceName Name()
    {
        // A number or known constant gives an integer id, and since Word reads a full expression,
        // "1 + 1" names id 2. Any other identifier or string becomes an upper-case text name, so
        // spellings that differ only in case are the same resource. A quoted "12" is a text name,
        // not id 12.
        const Token& token = Peek();
        if (token.kind == TokenKind::Number) return ResourceName{Word("resource id"), ""};
        if (token.kind == TokenKind::String) {
            if (token.text.empty()) Fail(token, "empty resource name");
            return ResourceName{0, UpperCase(Take().text)};
        }
        if (token.kind == TokenKind::Identifier) {
            if (BuiltinConstant(token.text)) return ResourceName{Word("resource id"), ""};
            return ResourceName{0, UpperCase(Take().text)};
        }
        Fail(token, "expected a resource name before " + Describe(token));
    }
    static std::string ShowName(const ResourceName& name)
    {
        return name.IsInteger() ? std::to_string(name.id) : name.text;
    }
    template <typename List>
    void CheckUnique(const List& list, const ResourceName& name, const Token& at, const char* type)
    {
        // Each type is searched in its own list, so a MENU and a DIALOG may both be called 1.
        for (const auto& item : list)
            if (item.name == name) Fail(at, std::string("duplicate ") + type + " " + ShowName(name));
    }

    void Statement()
    {
        // This has to come before Name, since a string table has no name and the keyword would be
        // taken for one.
        if (Peek().IsWord("STRINGTABLE")) {
            Take();
            StringTable();
            return;
        }
        // Kept so that a duplicate, which can be noticed only once the type is known, is reported
        // at the name.
        const Token& nameToken = Peek();
        ResourceName name = Name();
        const Token& type = Peek();
        if (type.kind != TokenKind::Identifier) Fail(type, "expected a resource type before " + Describe(type));
        Take();
        if (type.IsWord("MENU")) {
            CheckUnique(set_.menus, name, nameToken, "MENU");
            SkipMemoryOptions();
            emu::res::Menu menu{name, {}};
            const Token& opener = Peek();
            ExpectBegin();
            MenuItems(menu.items, opener, 0);
            // Stored only after its whole body has parsed, so an error inside leaves no half-built
            // menu in the set. The tables, dialogs and icons follow the same rule; strings go in
            // one by one.
            set_.menus.push_back(std::move(menu));
        } else if (type.IsWord("ACCELERATORS")) {
            CheckUnique(set_.accelerators, name, nameToken, "ACCELERATORS");
            SkipMemoryOptions();
            Accelerators(name);
        } else if (type.IsWord("DIALOG")) {
            CheckUnique(set_.dialogs, name, nameToken, "DIALOG");
            SkipMemoryOptions();
            Dialog(name);
        } else if (type.IsWord("ICON")) {
            CheckUnique(set_.icons, name, nameToken, "ICON");
            SkipMemoryOptions();
            Icon(name);
        } else if (type.IsWord("CURSOR") || type.IsWord("BITMAP") || type.IsWord("FONT") || type.IsWord("RCDATA")) {
            // These types are recognised only to give a clearer message than a misspelt type gets.
            Fail(type, "resource type " + UpperCase(type.text) + " is not supported");
        } else {
            Fail(type, "unknown resource type '" + type.text + "'");
        }
    }

    // ---- MENU -----------------------------------------------------------------------------------

    WORD MenuOptions()
    {
        WORD flags = 0;
        while (true) {
            // The comma is optional before each option, so "CHECKED, GRAYED" and "CHECKED GRAYED"
            // both give MF_CHECKED | MF_GRAYED. The first token that is no option ends the list
            // and stays for the caller.
            Accept(',');
            if (AcceptWord("CHECKED"))
                flags |= MF_CHECKED;
            else if (AcceptWord("GRAYED"))
                flags |= MF_GRAYED;
            else if (AcceptWord("INACTIVE"))
                flags |= MF_DISABLED;
            else if (AcceptWord("MENUBREAK"))
                flags |= MF_MENUBREAK;
            else if (AcceptWord("MENUBARBREAK"))
                flags |= MF_MENUBARBREAK;
            else if (AcceptWord("HELP"))
                flags |= MF_HELP;
            else
                return flags;
        }
    }

    void MenuItems(std::vector<emu::res::MenuItem>& items, const Token& opener, int depth)
    {
        // The menu's own body is depth 0 and each popup adds one, so 16 popups inside each other
        // pass and the 17th is refused. The limit bounds the recursion.
        if (depth > kMaxMenuDepth) Fail(opener, "popups nested too deeply");
        while (!AtBlockEnd(opener)) {
            const Token& keyword = Peek();
            emu::res::MenuItem item;
            if (AcceptWord("MENUITEM")) {
                if (AcceptWord("SEPARATOR")) {
                    // A separator takes no text, id or options; its other fields keep their
                    // defaults.
                    item.flags = MF_SEPARATOR;
                } else {
                    item.text = ExpectString("the entry's text");
                    Expect(',');
                    item.id = Word("command id");
                    item.flags = MenuOptions();
                }
            } else if (AcceptWord("POPUP")) {
                item.text = ExpectString("the popup's text");
                item.flags = static_cast<WORD>(MF_POPUP | MenuOptions());
                const Token& popupOpener = Peek();
                ExpectBegin();
                // The popup's entries are read into the item before it is moved into its parent's
                // list, so the order is that of the script at each level. An empty body is
                // accepted.
                MenuItems(item.items, popupOpener, depth + 1);
            } else {
                Fail(keyword, "expected MENUITEM or POPUP before " + Describe(keyword));
            }
            items.push_back(std::move(item));
        }
    }

    // ---- ACCELERATORS ---------------------------------------------------------------------------

    void Accelerators(const ResourceName& name)
    {
        emu::res::AcceleratorTable table{name, {}};
        const Token& opener = Peek();
        ExpectBegin();
        while (!AtBlockEnd(opener)) {
            const Token& event = Peek();
            // A text key is held back until the options have been read, because its value depends
            // on VIRTKEY, which comes after it.
            std::optional<std::string> keyText;
            int64_t key = 0;
            if (event.kind == TokenKind::String)
                keyText = Take().text;
            else
                key = Word("key");
            Expect(',');
            emu::res::Accelerator entry;
            entry.id = Word("command id");
            // ASCII sets no flag, as it is what an entry without VIRTKEY already means. It is
            // remembered only to refuse the two together.
            bool ascii = false;
            while (Accept(',')) {
                const Token& option = Peek();
                if (AcceptWord("VIRTKEY"))
                    entry.flags |= emu::res::kAccelVirtKey;
                else if (AcceptWord("ASCII"))
                    ascii = true;
                else if (AcceptWord("NOINVERT"))
                    entry.flags |= emu::res::kAccelNoInvert;
                else if (AcceptWord("SHIFT"))
                    entry.flags |= emu::res::kAccelShift;
                else if (AcceptWord("CONTROL"))
                    entry.flags |= emu::res::kAccelControl;
                else if (AcceptWord("ALT"))
                    entry.flags |= emu::res::kAccelAlt;
                else
                    Fail(option, "unknown accelerator option " + Describe(option));
            }
            bool virtKey = entry.flags & emu::res::kAccelVirtKey;
            if (ascii && virtKey) Fail(event, "an accelerator is either ASCII or VIRTKEY");
            // ALT is left out of this test and may go with either kind of key.
            if (!virtKey && (entry.flags & (emu::res::kAccelShift | emu::res::kAccelControl)))
                Fail(event, "SHIFT and CONTROL need a VIRTKEY accelerator");
            if (keyText) {
                const std::string& text = *keyText;
                // '^' and a letter stand for a control character: "^c" is raised to 'C', 67, and
                // less '@', 64, gives 3. The allowed range '@' to '_' yields 0 to 31. A lone "^"
                // has length 1 and is the plain character.
                if (text.size() == 2 && text[0] == '^') {
                    if (virtKey) Fail(event, "a control character cannot be a VIRTKEY");
                    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
                    if (letter < '@' || letter > '_') Fail(event, "bad control character \"" + text + "\"");
                    key = letter - '@';
                } else if (text.size() == 1) {
                    unsigned char c = static_cast<unsigned char>(text[0]);
                    // With VIRTKEY, "a" gives 65, the code of 'A'; without it the case is kept and
                    // gives 97. Going through unsigned char keeps characters above 127 positive.
                    key = virtKey ? std::toupper(c) : c;
                } else {
                    Fail(event, "bad accelerator key \"" + text + "\"");
                }
            }
            entry.key = static_cast<WORD>(key);
            table.entries.push_back(entry);
        }
        set_.accelerators.push_back(std::move(table));
    }

    // ---- STRINGTABLE ----------------------------------------------------------------------------

    void StringTable()
    {
        SkipMemoryOptions();
        const Token& opener = Peek();
        ExpectBegin();
        while (!AtBlockEnd(opener)) {
            const Token& at = Peek();
            WORD id = Word("string id");
            // The comma between id and text may be left out.
            Accept(',');
            std::string text = ExpectString("the string");
            if (text.size() > kMaxStringLength)
                Fail(at, "string " + std::to_string(id) + " is longer than 255 characters");
            // All STRINGTABLE blocks fill the same map, so an id used in an earlier block is
            // refused too, and the first string stays. The length above is counted in bytes: 255
            // pass, 256 do not.
            if (!set_.strings.emplace(id, std::move(text)).second)
                Fail(at, "string " + std::to_string(id) + " is already defined");
        }
    }

    // ---- DIALOG ---------------------------------------------------------------------------------

    void Dialog(const ResourceName& name)
    {
        emu::res::DialogTemplate dialog;
        dialog.name = name;
        dialog.x = Coordinate();
        Expect(',');
        dialog.y = Coordinate();
        Expect(',');
        dialog.cx = Coordinate();
        Expect(',');
        dialog.cy = Coordinate();
        // Without STYLE, a dialog is a bordered popup with a system menu.
        dialog.style = static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU);
        while (true) {
            const Token& option = Peek();
            if (AcceptWord("STYLE")) {
                // STYLE replaces the default entirely, hence the base of 0: NOT can only take away
                // bits named in the same statement. A later STYLE replaces an earlier one.
                dialog.style = StyleBits(Style()).Apply(0);
            } else if (AcceptWord("CAPTION")) {
                dialog.caption = ExpectString("the caption");
            } else if (AcceptWord("FONT")) {
                dialog.hasFont = true;
                dialog.fontPointSize = Word("point size");
                Expect(',');
                dialog.fontName = ExpectString("the font name");
            } else if (AcceptWord("CLASS")) {
                dialog.className = ExpectString("the class name");
            } else if (AcceptWord("MENU")) {
                dialog.menu = Name();
            } else if (option.IsWord("BEGIN") || option.Is('{')) {
                // The opener is left in place so that the lines after the loop can note its
                // position and consume it.
                break;
            } else {
                Fail(option, "unknown keyword " + Describe(option) + " in a DIALOG");
            }
        }
        // Done after the loop because a STYLE that follows FONT would otherwise wipe the bit out.
        if (dialog.hasFont) dialog.style |= DS_SETFONT;
        const Token& opener = Peek();
        ExpectBegin();
        while (!AtBlockEnd(opener)) dialog.controls.push_back(Control());
        set_.dialogs.push_back(std::move(dialog));
    }

    // One row for each short control keyword. hasText tells whether a text comes before the id,
    // which decides how the rest of the line is read.
    struct ControlKind {
        std::string_view keyword;
        std::string_view className;
        DWORD style;  // besides WS_CHILD | WS_VISIBLE
        bool hasText;
    };

    // The system's control classes are stored as the platform names them, whatever case the
    // script uses; other classes keep their spelling.
    static std::string PredefinedClassName(const std::string& name)
    {
        static constexpr std::string_view kPredefined[] = {"BUTTON",  "EDIT",      "STATIC",
                                                           "LISTBOX", "SCROLLBAR", "COMBOBOX"};
        std::string upper = UpperCase(name);
        for (std::string_view predefined : kPredefined)
            if (upper == predefined) return upper;
        return name;
    }

    static const ControlKind* FindControlKind(const Token& token)
    {
        static const ControlKind kKinds[] = {
            {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
            {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
            {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
            {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
            {"LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER, false},
            {"SCROLLBAR", "SCROLLBAR", SBS_HORZ, false},
            {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
            {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
            {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON | WS_TABSTOP, true},
            {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
            {"ICON", "STATIC", SS_ICON, true},
        };
        // The result points into a static table and stays valid after the call; null means that
        // the keyword is unknown.
        for (const ControlKind& kind : kKinds)
            if (token.IsWord(kind.keyword)) return &kind;
        return nullptr;
    }

    // Control text: a string; an ICON control may name its icon by number or bare name too.
    void ControlText(emu::res::DialogControl& control, bool isIcon)
    {
        const Token& token = Peek();
        if (token.kind == TokenKind::String) {
            control.text = Take().text;
        } else if (isIcon && (token.kind == TokenKind::Number || token.kind == TokenKind::Identifier)) {
            // An icon number, or a constant that stands for one, goes to textId; a bare name goes
            // to text in upper case. A quoted text is stored as written.
            ResourceName icon = Name();
            if (icon.IsInteger())
                control.textId = icon.id;
            else
                control.text = icon.text;
        } else {
            Fail(token, "expected the control's text before " + Describe(token));
        }
    }

    void Rect(emu::res::DialogControl& control, bool sizeOptional)
    {
        control.x = Coordinate();
        Expect(',');
        control.y = Coordinate();
        // An ICON control may stop after x and y, which leaves the width and height at their
        // defaults.
        if (sizeOptional && !Peek().Is(',')) return;
        Expect(',');
        if (sizeOptional && !(Peek().kind == TokenKind::Number || Peek().Is('(') || Peek().Is('-'))) {
            // ICON text, id, x, y, style is not a form the platform knows; sizes come first.
            Fail(Peek(), "expected the icon's width before " + Describe(Peek()));
        }
        control.cx = Coordinate();
        Expect(',');
        control.cy = Coordinate();
    }

    emu::res::DialogControl Control()
    {
        const Token& keyword = Peek();
        constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
        emu::res::DialogControl control;
        if (AcceptWord("CONTROL")) {
            ControlText(control, false);
            Expect(',');
            // The id is read as 16 bits and then stored as signed, so -1 and 65535 both end up as
            // -1.
            control.id = static_cast<int16_t>(Word("control id"));
            Expect(',');
            const Token& cls = Peek();
            // A quoted class is raised to upper case only if it is one of the system's, so
            // "Button" becomes BUTTON and "MyGrid" stays. An unquoted class is always raised. A
            // known constant is refused, as it suggests that the class was left out.
            if (cls.kind == TokenKind::String)
                control.className = PredefinedClassName(Take().text);
            else if (cls.kind == TokenKind::Identifier && !BuiltinConstant(cls.text))
                control.className = UpperCase(Take().text);
            else
                Fail(cls, "expected the control's class before " + Describe(cls));
            if (control.className.empty()) Fail(cls, "empty class name");
            Expect(',');
            // In this form the style comes before the rectangle and is required, while the short
            // forms below have it last and optional. NOT WS_VISIBLE removes the bit that the base
            // supplies.
            control.style = Style().Apply(kChildVisible);
            Expect(',');
            Rect(control, false);
            return control;
        }
        const ControlKind* kind = FindControlKind(keyword);
        if (!kind) Fail(keyword, "unknown control keyword " + Describe(keyword));
        Take();
        bool isIcon = kind->keyword == "ICON";
        if (kind->hasText) {
            ControlText(control, isIcon);
            Expect(',');
        }
        control.className = std::string(kind->className);
        control.id = static_cast<int16_t>(Word("control id"));
        Expect(',');
        Rect(control, isIcon);
        // Without a style both halves stay zero and Apply returns the defaults unchanged. With NOT
        // WS_TABSTOP, a PUSHBUTTON keeps its other default bits and loses that one.
        StyleBits extra;
        if (Accept(',')) extra = Style();
        control.style = extra.Apply(kChildVisible | kind->style);
        return control;
    }

    // ---- ICON -----------------------------------------------------------------------------------

    void Icon(const ResourceName& name)
    {
        const Token& fileToken = Peek();
        if (fileToken.kind != TokenKind::String && fileToken.kind != TokenKind::Identifier)
            Fail(fileToken, "expected the icon's file name before " + Describe(fileToken));
        std::string file = Take().text;
        std::string folder;
        // The folder is that of the file holding this statement, which may be an included one. An
        // icon named in "res/app.rc" is looked for in "res/" first; a file name without a slash
        // gives an empty folder, so the icon's path is used as it stands.
        auto slash = fileToken.file->find_last_of('/');
        if (slash != std::string::npos) folder = fileToken.file->substr(0, slash + 1);
        std::optional<std::string> bytes;
        std::vector<std::string> candidates;
        if (!file.empty() && file[0] == '/')
            candidates.push_back(file);
        else {
            candidates.push_back(folder + file);
            for (const std::string& dir : options_.includeDirs)
                candidates.push_back(dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file);
        }
        // The first candidate that can be read wins, so an icon beside the script hides one of the
        // same name in an include folder. An absolute path is the only candidate.
        for (const std::string& path : candidates) {
            bytes = options_.readFile ? options_.readFile(path) : ReadDiskFile(path);
            if (bytes) break;
        }
        if (!bytes) Fail(fileToken, "cannot open icon file '" + file + "'");
        int images = 0;
        emu::res::IconGroup group;
        group.name = name;
        // Throws on a bad file, before any number has been given out or the group stored.
        group.icoFile = CheckIconFile(*bytes, file, images, fileToken);
        // Individual icons are numbered in the order the script brings them in.
        for (int i = 0; i < images; ++i) group.iconIds.push_back(++iconCount_);
        set_.icons.push_back(std::move(group));
    }

    // Never changed after construction; the token references held throughout the parser depend on
    // that.
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    // A reference, so the options must outlive the parser.
    const Options& options_;
    emu::res::ResourceSet set_;
    // Runs on across all ICON statements: a first file with two images gets 1 and 2, and the next
    // file starts at 3.
    WORD iconCount_ = 0;
    int expressionDepth_ = 0;
};

}  // namespace

// Checks that `bytes` is an icon file: a directory of images that all lie inside the file.
std::vector<BYTE> CheckIconFile(const std::string& bytes, const std::string& name, int& imageCount, const Token& at)
{
    auto fail = [&](const std::string& why) {
        throw CompileError(*at.file, at.line, "'" + name + "' is not an icon file: " + why);
    };
    // Reads two bytes, low byte first, so 0x34 0x12 is 0x1234. There is no bounds check here,
    // which is why each size test below must come before the reads it covers.
    auto word = [&](size_t offset) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset]) |
                                     (static_cast<unsigned char>(bytes[offset + 1]) << 8));
    };
    auto dword = [&](size_t offset) { return word(offset) | (word(offset + 2) << 16); };
    if (bytes.size() < 6) fail("too short");
    if (word(0) != 0 || word(2) != 1) fail("bad header");
    uint32_t count = word(4);
    if (count == 0) fail("no images");
    // The header takes 6 bytes and each directory entry 16, so two images need at least 38 bytes.
    // This must hold before the loop reads any entry.
    if (bytes.size() < 6 + 16 * static_cast<size_t>(count)) fail("directory cut short");
    for (uint32_t i = 0; i < count; ++i) {
        size_t entry = 6 + 16 * static_cast<size_t>(i);
        // Both values are widened to 64 bits so that their sum cannot wrap and slip under the file
        // size. An image of 744 bytes at offset 22 needs a file of at least 766.
        uint64_t size = dword(entry + 8);
        uint64_t offset = dword(entry + 12);
        if (size < 40 || offset + size > bytes.size())
            fail("image " + std::to_string(i + 1) + " lies outside the file");
    }
    // Set only once every image has passed, so the caller's count is untouched on failure.
    imageCount = static_cast<int>(count);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

ScriptResult CompileScript(std::string_view text, const std::string& fileName, const Options& options)
{
    ScriptResult result;
    try {
        Parser parser(Preprocess(text, fileName, options), options);
        // The inner handler exists because the parser is destroyed on the way to the outer one;
        // the finished resources have to be moved out first. An error from Preprocess comes before
        // there is a parser and leaves the set empty.
        try {
            parser.Run();
        } catch (const CompileError&) {
            result.resources = std::move(parser.resources());
            throw;
        }
        result.resources = std::move(parser.resources());
    } catch (const CompileError& error) {
        result.error = Diagnostic{error.file, error.line, error.what()};
    }
    return result;
}

ScriptResult CompileScriptFile(const std::string& path, const Options& options)
{
    // The script itself goes through the caller's reader too, so a reader that records paths sees
    // it along with the files it names.
    auto text = options.readFile ? options.readFile(path) : ReadDiskFile(path);
    if (!text) {
        ScriptResult result;
        result.error = Diagnostic{path, 0, "cannot open the script"};
        return result;
    }
    return CompileScript(*text, path, options);
}

}  // namespace rc
