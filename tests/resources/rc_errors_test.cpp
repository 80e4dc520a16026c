// The resource compiler refuses bad scripts with "file:line: reason".
#include <gtest/gtest.h>

#include <map>

#include "tests/resources/rc_files.h"
#include "tools/rc/rc.h"

namespace {

// Feeds the resource compiler and the module definition parser input they must refuse, and checks
// what the error says. Two tables pair a bad text with the line and a part of the reason expected,
// and one loop runs through each table; separate tests cover cases that need their own files or
// generated input. A compile takes its files through the options passed to it and returns its own
// result, so the cases share no state. The tests assert that a result is not ok before they read
// its error, which may be empty after a success.
struct BadScript {
    const char* script;
    int line;
    const char* reason;  // a part of the reason
};

const BadScript kBadScripts[] = {
    {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", 3, "missing END for the block opened on line 2"},
    {"1 MENU\nBEGIN\n  POPUP \"a\"\n  BEGIN\n  END\n", 5, "missing END for the block opened on line 2"},
    {"1 FOO BEGIN END", 1, "unknown resource type 'FOO'"},
    {"1 MENU\nBEGIN\n  MENUITEMS \"a\", 1\nEND", 3, "expected MENUITEM or POPUP"},
    {"1 MENU BEGIN MENUITEM \"a\", 12x END", 1, "bad number '12x'"},
    {"1 MENU BEGIN MENUITEM \"a\", 0x END", 1, "bad number '0x'"},
    {"1 MENU BEGIN MENUITEM \"a\", 99999999999 END", 1, "number too large"},
    {"1 MENU BEGIN MENUITEM \"a\", 70000 END", 1, "command id out of range"},
    {"1 MENU BEGIN MENUITEM \"a\", IDM_NOPE END", 1, "unknown constant 'IDM_NOPE'"},
    {"1 MENU BEGIN MENUITEM \"a\", 1, SHINY END", 1, "expected MENUITEM or POPUP"},
    {"1 MENU BEGIN MENUITEM \"abc, 1 END", 1, "unterminated string"},
    {"\n/* never closed\n1 MENU BEGIN END", 2, "unterminated comment"},
    {"#include \"missing.h\"\n", 1, "cannot open include file 'missing.h'"},
    {"#define F(x) x\n", 1, "macros with parameters"},
    {"#ifdef A\n", 1, "missing #endif"},
    {"#endif\n", 1, "#endif without #if"},
    {"#frobnicate\n", 1, "unknown directive #frobnicate"},
    {"2 ICON \"none.ico\"\n", 1, "cannot open icon file 'none.ico'"},
    {"2 ICON \"bad.ico\"\n", 1, "is not an icon file"},
    {"1 ACCELERATORS BEGIN \"ab\", 1 END", 1, "bad accelerator key"},
    {"1 ACCELERATORS BEGIN \"^C\", 1, VIRTKEY END", 1, "control character cannot be a VIRTKEY"},
    {"1 ACCELERATORS BEGIN \"a\", 1, SHIFT END", 1, "need a VIRTKEY"},
    {"1 ACCELERATORS BEGIN VK_F5, 1, VIRTKEY, LOUD END", 1, "unknown accelerator option"},
    {"STRINGTABLE BEGIN 1 \"a\" 1 \"b\" END", 1, "string 1 is already defined"},
    {"STRINGTABLE BEGIN 1 2 END", 1, "expected the string"},
    {"D DIALOG 1, 2, 3\nBEGIN END", 2, "expected ','"},
    {"D DIALOG 1, 2, 3, 4\nSTYLE WS_POPUP | WS_NOPE\nBEGIN END", 2, "unknown constant 'WS_NOPE'"},
    {"D DIALOG 1, 2, 3, 4\nCOLOUR 3\nBEGIN END", 2, "unknown keyword 'COLOUR'"},
    {"D DIALOG 1, 2, 3, 4\nBEGIN\n  BUTTONISH \"a\", 1, 2, 3, 4, 5\nEND", 3, "unknown control keyword"},
    {"D DIALOG 1, 2, 3, 4\nBEGIN\n  LTEXT \"a\", 1, 2, 3, 4\nEND", 4, "expected ','"},
    {"D DIALOG 1, 2, 3, 40000\nBEGIN END", 1, "coordinate out of range"},
    {"D DIALOG 1, 2, 3, 4\nBEGIN\n  CONTROL \"a\", 1, 7, 0, 1, 2, 3, 4\nEND", 3, "expected the control's class"},
    {"D DIALOG 1, 2, 3, 4 BEGIN END\nd DIALOG 1, 2, 3, 4 BEGIN END", 2, "duplicate DIALOG D"},
    {"4 MENU BEGIN END\n4 MENU BEGIN END", 2, "duplicate MENU 4"},
    {"1 MENU BEGIN MENUITEM \"a\" @ END", 1, "unexpected character '@'"},
    {"1 CURSOR \"arrow.cur\"", 1, "CURSOR is not supported"},
    {"MENU", 1, "expected a resource type"},
};

TEST(ResourceCompilerErrors, EachBadScriptIsRefusedWithFileAndLine)
{
    // bad.ico is the one file that exists here. missing.h and none.ico therefore fail on opening,
    // while bad.ico opens and fails on its contents.
    rc::Options options = InMemory({{"bad.ico", "not an icon at all"}});
    for (const BadScript& bad : kBadScripts) {
        // The checks below are shared by all rows, so the trace is what tells which script failed.
        SCOPED_TRACE(bad.script);
        rc::ScriptResult result = rc::CompileScript(bad.script, "bad.rc", options);
        // Leaves the test at the first script that is accepted, since the checks below dereference
        // the error.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->file, "bad.rc");
        EXPECT_EQ(result.error->line, bad.line);
        EXPECT_NE(result.error->reason.find(bad.reason), std::string::npos) << result.error->reason;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test, for example for "bad.rc:3: ".
        EXPECT_EQ(result.error->ToString().rfind("bad.rc:" + std::to_string(bad.line) + ": ", 0), 0u);
    }
}

TEST(ResourceCompilerErrors, AnErrorInAnIncludedFileNamesThatFile)
{
    // The script is dir/main.rc and asks for "ids.h"; the file is found as dir/ids.h, so the
    // include is resolved against the directory of the including script.
    rc::Options options = InMemory({{"dir/ids.h", "#define A 1\n#define B 2 +\n"}});
    rc::ScriptResult result =
        rc::CompileScript("#include \"ids.h\"\n1 MENU BEGIN MENUITEM \"x\", B END\n", "dir/main.rc", options);
    ASSERT_FALSE(result.ok());
    // The macro's tokens are reported where they are used.
    EXPECT_EQ(result.error->ToString(), "dir/main.rc:2: expected a number before 'END'");

    result = rc::CompileScript("#include \"ids.h\"\n", "dir/main.rc", InMemory({{"dir/ids.h", "\n#bogus\n"}}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->ToString(), "dir/ids.h:2: unknown directive #bogus");
}

TEST(ResourceCompilerErrors, SelfIncludingFilesAndSelfReferringDefinesStop)
{
    // The text compiled and the file it includes are the same, so each include opens one more
    // level and only a depth limit can end it.
    rc::ScriptResult result =
        rc::CompileScript("#include \"me.rc\"\n", "me.rc", InMemory({{"me.rc", "#include \"me.rc\"\n"}}));
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error->reason.find("nested too deeply"), std::string::npos);

    // A name that refers to itself stays a name, as in C.
    result = rc::CompileScript("#define A A\n1 MENU BEGIN MENUITEM \"x\", A END\n", "x.rc", InMemory({}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->ToString(), "x.rc:2: unknown constant 'A'");
}

TEST(ResourceCompilerErrors, DeepNestingAndIncludeFloodsStopWithAnError)
{
    // The parentheses are left open on purpose: the depth limit must be met long before the end of
    // the text, or a parser that recurses for each one could exhaust the stack.
    std::string deep = "1 MENU BEGIN MENUITEM \"x\", " + std::string(100000, '(') + "1 END";
    rc::ScriptResult result = rc::CompileScript(deep, "deep.rc", InMemory({}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->reason, "expression nested too deeply");

    std::string popups = "1 MENU BEGIN ";
    // None of the 50 popups is closed either. The exact reason checked below shows that the depth
    // limit acts before the missing END is noticed.
    for (int i = 0; i < 50; ++i) popups += "POPUP \"p\" BEGIN ";
    result = rc::CompileScript(popups, "deep.rc", InMemory({}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->reason, "popups nested too deeply");

    // Wide rather than deep: the number of files brought in is bounded too.
    std::string many;
    // Each include of t.h ends before the next begins, so the depth stays at one and the nesting
    // limit cannot catch this.
    for (int i = 0; i < 300; ++i) many += "#include \"t.h\"\n";
    result = rc::CompileScript(many, "t.rc", InMemory({{"t.h", "// nothing\n"}}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->reason, "too many #include files");

    // Definitions that double at every level stop at the size limit.
    std::string doubling;
    // M0 becomes two M1, these become four M2, and so on; thirty levels would give 2^30, over a
    // billion, copies of M30. The limit has to act while the macro is being expanded, not on the
    // finished text.
    for (int i = 0; i < 30; ++i)
        doubling +=
            "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" + std::to_string(i + 1) + "\n";
    result = rc::CompileScript(doubling + "M0\n", "d.rc", InMemory({}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->reason, "script too large");
}

TEST(ResourceCompilerErrors, AMissingScriptFileIsReported)
{
    // Called without in-memory options. Only the file name is checked, so the wording and the line
    // are left open.
    rc::ScriptResult result = rc::CompileScriptFile("/nonexistent/tarvel.rc");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->file, "/nonexistent/tarvel.rc");
}

struct BadDef {
    const char* text;
    int line;
    const char* reason;
};

// A value too large gets the same reason as one that is no number: HEAPSIZE 70000 and STACKSIZE
// lots both "need a number". Two exports of F clash even though their ordinals differ.
const BadDef kBadDefs[] = {
    {"DESCRIPTION 'x'\n", 1, "no NAME"},
    {"NAME A\nNAME B\n", 2, "NAME given twice"},
    {"NAME A\nHEAPSIZE 70000\n", 2, "HEAPSIZE needs a number"},
    {"NAME A\nSTACKSIZE lots\n", 2, "STACKSIZE needs a number"},
    {"NAME A\nEXETYPE OS2\n", 2, "EXETYPE must be WINDOWS"},
    {"NAME A\nDATA MULTIPLE SPARKLY\n", 2, "unknown DATA option 'SPARKLY'"},
    {"NAME A\nDESCRIPTION 'open\n", 2, "unterminated quoted string"},
    {"NAME A\nEXPORTS\n  F @1\n  F @2\n", 4, "'F' exported twice"},
    {"NAME A\nEXPORTS\n  F @x\n", 3, "bad ordinal"},
    {"NAME A\nWHATEVER\n", 2, "unknown keyword 'WHATEVER'"},
    {"LIBRARY A\n", 1, "LIBRARY modules are not supported"},
};

TEST(ModuleDefinitionErrors, EachBadFileIsRefusedWithFileAndLine)
{
    for (const BadDef& bad : kBadDefs) {
        SCOPED_TRACE(bad.text);
        rc::ModuleResult result = rc::ParseModuleDefinition(bad.text, "bad.def");
        ASSERT_FALSE(result.ok());
        // The line and the reason are compared here, but not the file name.
        EXPECT_EQ(result.error->line, bad.line);
        EXPECT_NE(result.error->reason.find(bad.reason), std::string::npos) << result.error->reason;
    }
}

}  // namespace
