// What the resource compiler makes of the syntax it accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/win16.h"
#include "tests/resources/rc_files.h"
#include "tools/rc/rc.h"

namespace {

using emu::res::ResourceName;

// Compiles scripts the compiler must accept and checks the structures it makes from them. A helper
// turns a compile error into a test failure and hands back the resource set; the tests then assert
// a size before they index into it, fetch with at(), or compare a whole container. The module
// definition test calls its parser directly, and the emitter test passes a compiled set to the
// generator and searches the text it returns. Scripts and headers are string literals; a real icon
// file is read from disk where image data is needed.
std::string ReadResourceFile(const std::string& name)
{
    // Binary mode keeps the icon's bytes unchanged. A file that cannot be opened gives an empty
    // string, which the caller has to check for.
    std::ifstream in(std::string(TARVEL_RESOURCES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The check inside is an EXPECT because an ASSERT cannot be used in a function that returns a
// value. After a failed compile the test therefore goes on with whatever resources the result
// holds, perhaps none.
emu::res::ResourceSet Compile(const std::string& script, const rc::Options& options = InMemory({}))
{
    rc::ScriptResult result = rc::CompileScript(script, "t.rc", options);
    EXPECT_TRUE(result.ok()) << (result.error ? result.error->ToString() : "");
    return result.resources;
}

TEST(ResourceCompiler, CommentsDefinesIncludesAndBothBlockForms)
{
    // The header makes MENU_ID 7 and IDM_OPEN 0x10 | 1 = 17, so the two items get 17 and 17 + 1 =
    // 18. Because the header has defined IDM_OPEN, the #ifndef branch, which is not valid script,
    // is skipped and the menu after #else is read. The items follow each other on one line with
    // nothing between them.
    auto set = Compile(
        "// a line comment\n"
        "#include \"ids.h\"\n"
        "/* a block\n   comment */ MENU_ID MENU PRELOAD DISCARDABLE\n"
        "{ POPUP \"&File\" { MENUITEM \"&Open\", IDM_OPEN MENUITEM \"&Save\", IDM_OPEN + 1 } }\n"
        "#ifndef IDM_OPEN\n  this is skipped\n#else\nNamed MENU BEGIN END\n#endif\n",
        InMemory({{"ids.h", "#ifndef IDS\n#define IDS\n#define MENU_ID 7\n#define IDM_OPEN (0x10 | 1)\n#endif\n"}}));
    ASSERT_EQ(set.menus.size(), 2u);
    EXPECT_EQ(set.menus[0].name, (ResourceName{7, ""}));
    ASSERT_EQ(set.menus[0].items.size(), 1u);
    const auto& file = set.menus[0].items[0];
    EXPECT_EQ(file.text, "&File");
    EXPECT_EQ(file.flags, MF_POPUP);
    ASSERT_EQ(file.items.size(), 2u);
    EXPECT_EQ(file.items[0].id, 17);
    EXPECT_EQ(file.items[1].id, 18);
    // A named resource has id 0 and its name in upper case; a numbered one has its id and an empty
    // text.
    EXPECT_EQ(set.menus[1].name, (ResourceName{0, "NAMED"}));
}

TEST(ResourceCompiler, ConditionalsSkipWhatTheyLeaveOut)
{
    // In the part skipped by #if 0, the stray @, the open quote and #bogus would be errors if they
    // were read. The skipper must still count nested conditionals: the inner #else and #endif
    // belong to the #ifdef, and taking one for the outer block would let string 9 in.
    auto set = Compile(
        "#define HAVE 1\n"
        "#if 0\n"
        "  anything @ goes \"even open quotes\n"
        "  #ifdef HAVE\n  #else\n  STRINGTABLE BEGIN 9 \"no\" END\n  #endif\n"
        "  #bogus directive\n"
        "#else\n"
        "STRINGTABLE BEGIN 1 \"zero was false\" END\n"
        "#endif\n"
        "#if defined(HAVE)\nSTRINGTABLE BEGIN 2 \"defined\" END\n#endif\n"
        "#if defined NOTHING\nSTRINGTABLE BEGIN 3 \"no\" END\n#else /* a comment */\nSTRINGTABLE BEGIN 4 \"else\" "
        "END\n#endif\n"
        "#ifndef HAVE\n#if 1\nSTRINGTABLE BEGIN 5 \"no\" END\n#endif\n#endif\n");
    // Comparing the whole map also proves that strings 3, 5 and 9 were left out.
    EXPECT_EQ(set.strings, (std::map<WORD, std::string>{{1, "zero was false"}, {2, "defined"}, {4, "else"}}));

    // #elif is refused both after a branch that was taken and after one that was skipped, so it
    // cannot pass unnoticed. An arithmetic condition and an unfinished defined( are errors as
    // well.
    for (const char* bad :
         {"#if HAVE + 1\n#endif\n", "#if 1\n#elif 0\n#endif\n", "#if 0\n#elif 1\n#endif\n", "#if defined(\n#endif\n"}) {
        SCOPED_TRACE(bad);
        rc::ScriptResult result = rc::CompileScript(bad, "c.rc", InMemory({}));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->file, "c.rc");
    }
}

TEST(ResourceCompiler, MenuOptionsAndSeparators)
{
    // Options may be separated by commas or by blanks alone. INACTIVE becomes MF_DISABLED, and
    // options on a popup are added to MF_POPUP.
    auto set = Compile(
        "1 MENU BEGIN\n"
        "  MENUITEM \"a\", 1, CHECKED GRAYED\n"
        "  MENUITEM \"b\", 2, INACTIVE, MENUBREAK\n"
        "  MENUITEM SEPARATOR\n"
        "  MENUITEM \"c\", 3, MENUBARBREAK, HELP\n"
        "  POPUP \"d\", GRAYED BEGIN END\n"
        "END\n");
    const auto& items = set.menus.at(0).items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].flags, MF_CHECKED | MF_GRAYED);
    EXPECT_EQ(items[1].flags, MF_DISABLED | MF_MENUBREAK);
    EXPECT_EQ(items[2].flags, MF_SEPARATOR);
    EXPECT_EQ(items[2].text, "");
    EXPECT_EQ(items[3].flags, MF_MENUBARBREAK | MF_HELP);
    EXPECT_EQ(items[4].flags, MF_POPUP | MF_GRAYED);
}

TEST(ResourceCompiler, StringEscapes)
{
    // With the C++ escapes removed, the first string ends in three quotes: two stand for one quote
    // character and the third closes the string. \101 is octal for 65, the letter A, and \x
    // without digits after it stays as it is. The third string shows that a pair of quotes on its
    // own is an empty string. The comma after the number is optional.
    auto set = Compile(
        "STRINGTABLE BEGIN\n"
        "  1, \"say \\\"hi\\\" and \"\"bye\"\"\"\n"
        "  2 \"tab\\there\\nnew \\\\ \\101\\x\"\n"
        "  3 \"\"\n"
        "END\n");
    EXPECT_EQ(set.strings.at(1), "say \"hi\" and \"bye\"");
    EXPECT_EQ(set.strings.at(2), "tab\there\nnew \\ A\\x");
    EXPECT_EQ(set.strings.at(3), "");
}

TEST(ResourceCompiler, AcceleratorKeysAndOptions)
{
    // "^C" becomes 3, the code of C less 64 (67 - 64). A letter given with VIRTKEY is raised to
    // upper case, so "b" is stored as 'B', while "a" with ASCII keeps its case. The bare 65 gets
    // no flag, so it counts as a character.
    auto set = Compile(
        "1 ACCELERATORS BEGIN\n"
        "  VK_F5, 10, VIRTKEY\n"
        "  \"^C\", 11\n"
        "  \"a\", 12, ASCII, ALT\n"
        "  \"b\", 13, VIRTKEY, SHIFT, CONTROL, NOINVERT\n"
        "  65, 14\n"
        "  VK_X, 15, VIRTKEY, ALT\n"
        "END\n");
    using namespace emu::res;
    const auto& e = set.accelerators.at(0).entries;
    ASSERT_EQ(e.size(), 6u);
    struct Want {
        WORD key, id;
        BYTE flags;
    };
    const Want want[] = {{VK_F5, 10, kAccelVirtKey},
                         {3, 11, 0},
                         {'a', 12, kAccelAlt},
                         {'B', 13, kAccelVirtKey | kAccelShift | kAccelControl | kAccelNoInvert},
                         {65, 14, 0},
                         {'X', 15, kAccelVirtKey | kAccelAlt}};
    // The size was asserted to be six above, which keeps the index inside the table of six wanted
    // entries.
    for (size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].key, want[i].key);
        EXPECT_EQ(e[i].id, want[i].id);
        EXPECT_EQ(e[i].flags, want[i].flags);
    }
}

TEST(ResourceCompiler, DialogOptionsAndControlForms)
{
    // The controls cover the short keywords, which bring their own class and default style, and
    // CONTROL, which spells both out. ICON may leave out its size, and EDITTEXT has no text.
    auto set = Compile(
        "Box DIALOG 1, 2, 300, 200\n"
        "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\n"
        "CAPTION \"Title\"\n"
        "FONT 8, \"Helv\"\n"
        "CLASS \"MyDlg\"\n"
        "BEGIN\n"
        "  LTEXT \"l\", 10, 1, 2, 3, 4\n"
        "  RTEXT \"r\", 11, 1, 2, 3, 4, NOT WS_GROUP\n"
        "  CTEXT \"c\", 12, 1, 2, 3, 4, SS_NOPREFIX\n"
        "  EDITTEXT 13, 5, 6, 7, 8, ES_AUTOHSCROLL\n"
        "  PUSHBUTTON \"p\", IDCANCEL, 1, 2, 3, 4\n"
        "  DEFPUSHBUTTON \"d\", IDOK, 1, 2, 3, 4\n"
        "  CHECKBOX \"x\", 14, 1, 2, 3, 4\n"
        "  GROUPBOX \"g\", 15, 1, 2, 3, 4\n"
        "  ICON 2, 16, 9, 10\n"
        "  ICON \"Face\", 17, 9, 10, 11, 12\n"
        "  CONTROL \"k\", -1, BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, -1, -2, 30, 40\n"
        "  CONTROL \"s\", 18, \"Static\", SS_LEFT | NOT WS_VISIBLE, 0, 0, 1, 1\n"
        "  CONTROL \"m\", 19, \"MyClass\", 0, 0, 0, 1, 1\n"
        "END\n");
    ASSERT_EQ(set.dialogs.size(), 1u);
    const auto& d = set.dialogs[0];
    EXPECT_EQ(d.name.text, "BOX");
    // DS_SETFONT is not in the STYLE line; the FONT statement adds it.
    EXPECT_EQ(d.style, static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(d.caption, "Title");
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.fontPointSize, 8);
    EXPECT_EQ(d.fontName, "Helv");
    EXPECT_EQ(d.className, "MyDlg");
    constexpr DWORD kCV = WS_CHILD | WS_VISIBLE;
    struct Want {
        const char* cls;
        const char* text;
        int16_t id;
        DWORD style;
        int16_t x, y, cx, cy;
    };
    // Styles given in the script are added to the keyword's defaults, and NOT takes a bit away:
    // RTEXT loses its default WS_GROUP, and the "s" control loses WS_VISIBLE, which controls
    // otherwise get. A known class is stored in upper case ("Static" becomes STATIC), while an
    // unknown one such as MyClass keeps its spelling. The id is signed so that -1 compares as
    // written.
    const Want want[] = {
        {"STATIC", "l", 10, kCV | SS_LEFT | WS_GROUP, 1, 2, 3, 4},
        {"STATIC", "r", 11, kCV | SS_RIGHT, 1, 2, 3, 4},
        {"STATIC", "c", 12, kCV | SS_CENTER | WS_GROUP | SS_NOPREFIX, 1, 2, 3, 4},
        {"EDIT", "", 13, kCV | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 5, 6, 7, 8},
        {"BUTTON", "p", IDCANCEL, kCV | BS_PUSHBUTTON | WS_TABSTOP, 1, 2, 3, 4},
        {"BUTTON", "d", IDOK, kCV | BS_DEFPUSHBUTTON | WS_TABSTOP, 1, 2, 3, 4},
        {"BUTTON", "x", 14, kCV | BS_CHECKBOX | WS_TABSTOP, 1, 2, 3, 4},
        {"BUTTON", "g", 15, kCV | BS_GROUPBOX, 1, 2, 3, 4},
        {"STATIC", "", 16, kCV | SS_ICON, 9, 10, 0, 0},
        {"STATIC", "Face", 17, kCV | SS_ICON, 9, 10, 11, 12},
        {"BUTTON", "k", -1, kCV | BS_AUTOCHECKBOX | WS_TABSTOP, -1, -2, 30, 40},
        {"STATIC", "s", 18, WS_CHILD | SS_LEFT, 0, 0, 1, 1},
        {"MyClass", "m", 19, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1},
    };
    ASSERT_EQ(d.controls.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const auto& c = d.controls[i];
        EXPECT_EQ(c.className, want[i].cls);
        EXPECT_EQ(c.text, want[i].text);
        EXPECT_EQ(c.id, want[i].id);
        EXPECT_EQ(c.style, want[i].style);
        EXPECT_EQ(c.x, want[i].x);
        EXPECT_EQ(c.y, want[i].y);
        EXPECT_EQ(c.cx, want[i].cx);
        EXPECT_EQ(c.cy, want[i].cy);
    }
    // Control 8 is ICON 2: a number in place of the text goes into textId and leaves the text
    // empty.
    EXPECT_EQ(d.controls[8].textId, 2);
}

TEST(ResourceCompiler, ADialogWithoutStyleIsABorderedPopupWithASystemMenu)
{
    auto set = Compile("7 DIALOG 0, 0, 10, 10 BEGIN END");
    EXPECT_EQ(set.dialogs.at(0).style, static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU));
    EXPECT_FALSE(set.dialogs.at(0).hasFont);
}

TEST(ResourceCompiler, IconsAreNumberedInTheOrderTheyAppear)
{
    std::string ico = ReadResourceFile("frame.ico");
    ASSERT_FALSE(ico.empty());
    // A file of two images: the same image listed twice.
    std::string two = ico;
    // An icon file starts with a 6-byte header whose count is a little-endian word at offset 4, so
    // changing the low byte is enough for 2.
    two[4] = 2;
    std::string entry = ico.substr(6, 16);
    // The directory entries are 16 bytes each and follow the header. The copy goes in at 22, right
    // behind the first entry and ahead of the image data.
    two.insert(6 + 16, entry);
    // Offsets move by the added entry.
    for (int e = 0; e < 2; ++e) {
        // The image offset is at byte 12 of an entry: position 18 for the first and 34 for the
        // second.
        size_t at = 6 + 16 * static_cast<size_t>(e) + 12;
        // The casts keep bytes of 0x80 and above from being sign-extended. Just the low two bytes
        // of the offset are read and written back.
        uint32_t offset = static_cast<unsigned char>(two[at]) | static_cast<unsigned char>(two[at + 1]) << 8;
        // Both entries point at the same image, which the insertion pushed back by 16: data that
        // began at 22 now begins at 38.
        offset += 16;
        two[at] = static_cast<char>(offset & 0xFF);
        two[at + 1] = static_cast<char>(offset >> 8);
    }
    // Image numbers run on through the whole script: 1 for the first icon, 2 and 3 for the file of
    // two images, then 4. Using a.ico again does not reuse number 1. The file name may also stand
    // without quotes.
    auto set =
        Compile("5 ICON \"a.ico\"\nApp ICON two.ico\n9 ICON \"a.ico\"\n", InMemory({{"a.ico", ico}, {"two.ico", two}}));
    ASSERT_EQ(set.icons.size(), 3u);
    EXPECT_EQ(set.icons[0].iconIds, (std::vector<WORD>{1}));
    EXPECT_EQ(set.icons[1].name.text, "APP");
    EXPECT_EQ(set.icons[1].iconIds, (std::vector<WORD>{2, 3}));
    EXPECT_EQ(set.icons[2].iconIds, (std::vector<WORD>{4}));
    EXPECT_EQ(set.icons[0].icoFile.size(), ico.size());
}

TEST(ModuleDefinition, ReadsEveryStatement)
{
    // The semicolon inside the quotes must not start a comment. SINGLE turns multipleInstances
    // off, and 0x400 is read as 1024. For "Other = Inner" the exported name is the one on the
    // left; ordinals and RESIDENTNAME leave no trace in the list of names.
    rc::ModuleResult result = rc::ParseModuleDefinition(
        "; comment\n"
        "NAME  Demo WINDOWAPI\n"
        "DESCRIPTION \"A demo; with a semicolon\"\n"
        "EXETYPE WINDOWS 3.0\n"
        "CODE PRELOAD MOVEABLE DISCARDABLE\n"
        "DATA PRELOAD MOVEABLE SINGLE\n"
        "HEAPSIZE 0x400\n"
        "STACKSIZE 5120\n"
        "IMPORTS\n  KERNEL.LocalAlloc\n"
        "EXPORTS WndProc @1\n"
        "  DlgProc @2 RESIDENTNAME\n"
        "  Other = Inner\n",
        "demo.def");
    // The streamed message is evaluated only on failure, so the error is not dereferenced when
    // there is none.
    ASSERT_TRUE(result.ok()) << result.error->ToString();
    EXPECT_EQ(result.module.name, "Demo");
    EXPECT_EQ(result.module.description, "A demo; with a semicolon");
    EXPECT_FALSE(result.module.multipleInstances);
    EXPECT_EQ(result.module.heapSize, 1024);
    EXPECT_EQ(result.module.stackSize, 5120);
    EXPECT_EQ(result.module.exports, (std::vector<std::string>{"WndProc", "DlgProc", "Other"}));
}

TEST(EmittedSource, HoldsEveryResourceAndTheModule)
{
    auto set = Compile("1 MENU BEGIN MENUITEM \"q\\\"?\\001\", 5 END\nSTRINGTABLE BEGIN 9 \"s\" END\n");
    emu::ModuleDefinition module;
    module.name = "Mod";
    std::string source = rc::EmitSource(set, &module, {"t.rc", "ns::Res", "ns::Mod"});
    EXPECT_NE(source.find("const emu::res::ResourceSet& Res()"), std::string::npos);
    EXPECT_NE(source.find("const emu::ModuleDefinition& Mod()"), std::string::npos);
    // The question mark is escaped so that no trigraph can form in the generated source. The
    // control byte is written with three octal digits, the most such an escape can take, so a
    // digit after it could not be drawn in.
    EXPECT_NE(source.find("\"q\\\"\\?\\001\""), std::string::npos);
    EXPECT_NE(source.find("set.strings.emplace(9, \"s\")"), std::string::npos);
}

}  // namespace

TEST(ResourceCompiler, ListBoxForms)
{
    // LISTBOX brings LBS_NOTIFY and WS_BORDER by default, and NOT LBS_NOTIFY in the second one
    // removes the first of these. LBS_STANDARD stands for notify, sort, scroll bar and border
    // together. The class "listbox" is recognised in lower case.
    auto set = Compile(
        "Pick DIALOG 0, 0, 100, 100\n"
        "BEGIN\n"
        "  LISTBOX 20, 1, 2, 30, 40\n"
        "  LISTBOX 21, 1, 2, 30, 40, LBS_SORT | WS_VSCROLL | NOT LBS_NOTIFY\n"
        "  CONTROL \"\", 22, \"listbox\", LBS_STANDARD | WS_TABSTOP, 1, 2, 30, 40\n"
        "END\n");
    ASSERT_EQ(set.dialogs.size(), 1u);
    const auto& c = set.dialogs[0].controls;
    ASSERT_EQ(c.size(), 3u);
    constexpr DWORD kCV = WS_CHILD | WS_VISIBLE;
    EXPECT_EQ(c[0].className, "LISTBOX");
    EXPECT_EQ(c[0].style, kCV | LBS_NOTIFY | WS_BORDER);
    EXPECT_EQ(c[1].style, kCV | WS_BORDER | LBS_SORT | WS_VSCROLL);
    EXPECT_EQ(c[2].className, "LISTBOX");
    EXPECT_EQ(c[2].style, static_cast<DWORD>(kCV | LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP));
}

TEST(ResourceCompiler, ScrollBarForms)
{
    // A bare SCROLLBAR is horizontal and gets no WS_TABSTOP unless the script asks for it. In
    // CONTROL the class may be written without quotes.
    auto set = Compile(
        "Bars DIALOG 0, 0, 100, 100\n"
        "BEGIN\n"
        "  SCROLLBAR 30, 1, 2, 50, 8\n"
        "  SCROLLBAR 31, 1, 12, 8, 50, SBS_VERT | WS_TABSTOP\n"
        "  CONTROL \"\", 32, ScrollBar, SBS_VERT | SBS_RIGHTALIGN, 1, 2, 8, 50\n"
        "END\n");
    ASSERT_EQ(set.dialogs.size(), 1u);
    const auto& c = set.dialogs[0].controls;
    ASSERT_EQ(c.size(), 3u);
    constexpr DWORD kCV = WS_CHILD | WS_VISIBLE;
    EXPECT_EQ(c[0].className, "SCROLLBAR");
    EXPECT_EQ(c[0].style, kCV | SBS_HORZ);
    EXPECT_EQ(c[1].style, kCV | SBS_VERT | WS_TABSTOP);
    EXPECT_EQ(c[2].className, "SCROLLBAR");
    EXPECT_EQ(c[2].style, kCV | SBS_VERT | SBS_RIGHTALIGN);
}
