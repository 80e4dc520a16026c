// Tarvel's compiled resources and module definition, as the program receives them.
#include <gtest/gtest.h>

#include "platform/user/resources/resource_set.h"
#include "platform/user/windows/window.h"
#include "platform/win16.h"

namespace {

using emu::res::MenuItem;

// Compares the resources and the module definition built into the program with tables of literal
// values. A menu is found by number, flattened into rows and compared with the wanted rows in
// order; a dialog is found by name and then compared field by field and control by control. Sizes
// are checked as well as contents, so an extra menu, string, icon, dialog or control fails just as
// a missing one does. The rows point into the text of the resource set, so they must not outlive
// it.
struct Entry {
    const char* popup;  // the popup the entry is in
    const char* text;   // null for a separator
    WORD id;
};

// Flattens a menu into (popup, entry) rows, checking on the way that nothing is checked,
// greyed or disabled and that popups hold no popups.
std::vector<Entry> Rows(const std::vector<MenuItem>& bar)
{
    std::vector<Entry> rows;
    for (const MenuItem& popup : bar) {
        // The checks in this function are EXPECTs, since an ASSERT cannot return from a function
        // with a value. A wrong flag is reported and the remaining rows are still built.
        EXPECT_EQ(popup.flags, MF_POPUP) << popup.text;
        for (const MenuItem& item : popup.items) {
            EXPECT_TRUE(item.items.empty());
            // The flags must equal MF_SEPARATOR exactly. A separator with a further flag falls
            // into the other branch and fails there, because its flags are not 0.
            if (item.flags == MF_SEPARATOR) {
                EXPECT_EQ(item.text, "");
                // Null, not an empty string, marks the separator, so it stays distinct from an
                // item whose text happens to be empty.
                rows.push_back({popup.text.c_str(), nullptr, 0});
            } else {
                EXPECT_EQ(item.flags, 0u) << item.text;
                rows.push_back({popup.text.c_str(), item.text.c_str(), item.id});
            }
        }
    }
    return rows;
}

// An ASSERT that fails here leaves this helper but not the test that called it. The menu tests
// make a single call each, so nothing runs on after a failure.
void ExpectMenu(WORD id, const std::vector<Entry>& want)
{
    const auto& set = emu::ProgramResources();
    const emu::res::Menu* menu = nullptr;
    // The name must be an integer as well as match, because the id of a resource named by text
    // says nothing about it. If two menus had the same number, the last would be taken.
    for (const auto& m : set.menus)
        if (m.name.IsInteger() && m.name.id == id) menu = &m;
    ASSERT_NE(menu, nullptr);
    std::vector<Entry> got = Rows(menu->items);
    // The sizes must agree before the loop, which indexes both lists by the wanted size.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(got[i].popup, want[i].popup);
        if (want[i].text)
            EXPECT_STREQ(got[i].text, want[i].text);
        else
            EXPECT_EQ(got[i].text, nullptr);
        EXPECT_EQ(got[i].id, want[i].id);
    }
}

TEST(TarvelResources, FrameMenu4)
{
    // Rows are listed in menu order, which is not the order of the ids: Exit, 259, comes after
    // 261. The two popups have no row of their own; they show only as the first column.
    ExpectMenu(4, {
                      {"&Heap", "&New Heap", 257},
                      {"&Heap", nullptr, 0},
                      {"&Heap", "&FarLocal Test", 260},
                      {"&Heap", "&ListMgr Test", 261},
                      {"&Heap", "&Exit", 259},
                      {"&Heap", "A&bout...", 258},
                      {"&Window", "&Tile", 768},
                      {"&Window", "&Cascade", 769},
                      {"&Window", "Arrange &Icons", 770},
                      {"&Window", "Close &All", 771},
                  });
}

TEST(TarvelResources, HeapMenu5)
{
    // Heap and Window repeat the ids of menu 4, so one command means the same in both menus, but
    // the texts of 260 and 261 differ. Action is the added popup. Its ids have gaps at 515 and
    // 517, so they cannot be worked out by counting.
    ExpectMenu(5, {
                      {"&Heap", "&New Heap", 257},
                      {"&Heap", nullptr, 0},
                      {"&Heap", "&FarLocal Test MDA", 260},
                      {"&Heap", "&ListMgr Test Com1", 261},
                      {"&Heap", "&Exit", 259},
                      {"&Heap", "A&bout...", 258},
                      {"&Action", "&Allocate...", 512},
                      {"&Action", "&Compact", 513},
                      {"&Action", "&Discard...", 514},
                      {"&Action", "&Free...", 516},
                      {"&Action", "&Lock...", 518},
                      {"&Action", "&ReAlloc...", 519},
                      {"&Action", "&Shrink...", 520},
                      {"&Action", "&Unlock...", 521},
                      {"&Window", "&Tile", 768},
                      {"&Window", "&Cascade", 769},
                      {"&Window", "Arrange &Icons", 770},
                      {"&Window", "Close &All", 771},
                  });
}

TEST(TarvelResources, AcceleratorsStringsIconsAndNothingElse)
{
    const auto& set = emu::ProgramResources();
    EXPECT_EQ(set.menus.size(), 2u);
    ASSERT_EQ(set.accelerators.size(), 1u);
    EXPECT_EQ(set.accelerators[0].name, (emu::res::ResourceName{1, ""}));
    const auto& keys = set.accelerators[0].entries;
    ASSERT_EQ(keys.size(), 2u);
    // 0x74 and 0x75 are the virtual key codes of F5 and F6. Their ids, 768 and 769, are those of
    // Tile and Cascade in the Window popups, so a key sends the same command as its menu item.
    EXPECT_EQ(keys[0].key, 0x74);
    EXPECT_EQ(keys[0].id, 768);
    EXPECT_EQ(keys[0].flags, emu::res::kAccelVirtKey);
    EXPECT_EQ(keys[1].key, 0x75);
    EXPECT_EQ(keys[1].id, 769);
    EXPECT_EQ(keys[1].flags, emu::res::kAccelVirtKey);

    // The whole map is compared, so a second string would fail the test.
    EXPECT_EQ(set.strings, (std::map<WORD, std::string>{{1, "Tarvel V 1.0"}}));

    ASSERT_EQ(set.icons.size(), 2u);
    EXPECT_EQ(set.icons[0].name.id, 2);
    // Image numbers run on from one icon to the next: the first icon's image is 1 and the second's
    // is 2, whatever the icons' own ids, 2 and 3.
    EXPECT_EQ(set.icons[0].iconIds, (std::vector<WORD>{1}));
    EXPECT_EQ(set.icons[1].name.id, 3);
    EXPECT_EQ(set.icons[1].iconIds, (std::vector<WORD>{2}));
    // The minimum of 22 bytes is the 6-byte header plus one 16-byte directory entry, which keeps
    // the indexes below in range.
    for (const auto& icon : set.icons) {
        // One 32 x 32 image in 16 colours.
        ASSERT_GE(icon.icoFile.size(), 22u);
        // Byte 4 is the low byte of the image count. Bytes 6, 7 and 8 open the first directory
        // entry with its width, height and number of colours.
        EXPECT_EQ(icon.icoFile[4], 1);
        EXPECT_EQ(icon.icoFile[6], 32);
        EXPECT_EQ(icon.icoFile[7], 32);
        EXPECT_EQ(icon.icoFile[8], 16);
    }
}

struct Control {
    const char* cls;
    // Signed, so that the -1 of labels that need no id compares equal.
    int16_t id;
    const char* text;
    int16_t x, y, cx, cy;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
};

struct Dialog {
    const char* name;
    DWORD style;
    const char* caption;
    int16_t x, y, cx, cy;
    // Compared by position, so the order here must be that of the template.
    std::vector<Control> controls;
};

// Used by both NEWHEAP and SHRINKHEAP, which differ in name and caption alone. It must stay above
// kDialogs: objects like these are initialised in the order they are defined in a file, and
// kDialogs copies this vector while it is being built.
const std::vector<Control> kSizeControls = {
    {"EDIT", 1280, "", 35, 5, 30, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "KBytes", 5, 5, 25, 10, SS_LEFT},
    {"BUTTON", 1, "OK", 5, 20, 25, 10, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", 2, "Cancel", 40, 20, 25, 10, BS_PUSHBUTTON | WS_TABSTOP},
};

// Names are in upper case, as the compiler stores them, and the lookup compares them exactly. The
// style of a dialog is given in full, whereas that of a control leaves out the two bits the test
// adds. Ids 1 and 2 are IDOK and IDCANCEL. The edit fields 1280 and 1281 appear in more than one
// dialog, so an id identifies a control only within its own dialog.
const Dialog kDialogs[] = {
    {"MAINABOUT",
     WS_POPUP | WS_DLGFRAME,
     "",
     22,
     17,
     156,
     100,
     {
         {"STATIC", -1, "Tarvel V 1.0", 0, 8, 152, 8, SS_CENTER | WS_GROUP},
         {"STATIC", -1, "For Microsoft Windows v3.xx", 0, 40, 152, 8, SS_CENTER | WS_GROUP},
         {"STATIC", -1, "Local heap test bench", 0, 60, 152, 8, SS_CENTER | WS_GROUP},
         {"BUTTON", 1, "Ok", 60, 80, 32, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
     }},
    {"NEWHEAP", WS_POPUP | WS_CAPTION, "Initial Heap Size", 110, 40, 70, 35, kSizeControls},
    {"SHRINKHEAP", WS_POPUP | WS_CAPTION, "Desired Heap Size", 110, 40, 70, 35, kSizeControls},
    {"ALLOC",
     WS_POPUP | WS_CAPTION,
     "Allocate",
     110,
     40,
     100,
     105,
     {
         {"STATIC", -1, "Bytes", 5, 5, 25, 10, SS_LEFT},
         {"EDIT", 1536, "", 35, 5, 60, 12, WS_BORDER | WS_TABSTOP},
         {"BUTTON", 1537, "LMEM_DISCARDABLE", 5, 20, 85, 10, BS_CHECKBOX | WS_TABSTOP},
         {"BUTTON", 1538, "LMEM_FIXED", 5, 30, 75, 10, BS_CHECKBOX | WS_TABSTOP},
         {"BUTTON", 1539, "LMEM_MOVEABLE", 5, 40, 75, 10, BS_CHECKBOX | WS_TABSTOP},
         {"BUTTON", 1540, "LMEM_NOCOMPACT", 5, 50, 80, 10, BS_CHECKBOX | WS_TABSTOP},
         {"BUTTON", 1541, "LMEM_NODISCARD", 5, 60, 80, 10, BS_CHECKBOX | WS_TABSTOP},
         {"BUTTON", 1542, "LMEM_ZEROINIT", 5, 70, 75, 10, BS_CHECKBOX | WS_TABSTOP},
         {"BUTTON", 1, "OK", 5, 85, 40, 15, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {"BUTTON", 2, "Cancel", 60, 85, 35, 15, BS_PUSHBUTTON | WS_TABSTOP},
     }},
    {"MEMORY",
     WS_POPUP | WS_CAPTION,
     "Enter Handle",
     110,
     40,
     45,
     50,
     {
         {"EDIT", 1281, "", 8, 5, 30, 12, WS_BORDER | WS_TABSTOP},
         {"BUTTON", 1, "OK", 8, 20, 30, 10, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {"BUTTON", 2, "Cancel", 8, 36, 30, 10, BS_PUSHBUTTON | WS_TABSTOP},
     }},
    {"REALLOC",
     WS_POPUP | WS_CAPTION,
     "Realloc",
     110,
     40,
     78,
     60,
     {
         {"EDIT", 1281, "", 36, 6, 32, 12, WS_BORDER | WS_TABSTOP},
         {"EDIT", 1280, "", 36, 24, 32, 12, WS_BORDER | WS_TABSTOP},
         {"STATIC", -1, "Handle", 6, 6, 24, 12, SS_LEFT},
         {"STATIC", -1, "Size", 6, 24, 24, 12, SS_LEFT},
         {"BUTTON", 1, "OK", 6, 42, 30, 12, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {"BUTTON", 2, "Cancel", 42, 42, 30, 12, BS_PUSHBUTTON | WS_TABSTOP},
     }},
};

TEST(TarvelResources, TheSixDialogTemplates)
{
    const auto& set = emu::ProgramResources();
    // With equal counts and each of the six different names found below, no unexpected dialog can
    // be left over.
    ASSERT_EQ(set.dialogs.size(), std::size(kDialogs));
    for (const Dialog& want : kDialogs) {
        SCOPED_TRACE(want.name);
        const emu::res::DialogTemplate* got = nullptr;
        // The templates may come in any order, since they are looked up by name; got stays null
        // when none matches.
        for (const auto& d : set.dialogs)
            if (d.name.text == want.name) got = &d;
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->style, want.style);
        EXPECT_EQ(got->caption, want.caption);
        EXPECT_EQ(got->x, want.x);
        EXPECT_EQ(got->y, want.y);
        EXPECT_EQ(got->cx, want.cx);
        EXPECT_EQ(got->cy, want.cy);
        EXPECT_FALSE(got->hasFont);  // the system font
        EXPECT_EQ(got->className, "");
        // Must hold before the loop, which indexes the template's controls by the wanted count.
        ASSERT_EQ(got->controls.size(), want.controls.size());
        for (size_t i = 0; i < want.controls.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& c = got->controls[i];
            const Control& w = want.controls[i];
            EXPECT_EQ(c.className, w.cls);
            EXPECT_EQ(c.id, w.id);
            EXPECT_EQ(c.text, w.text);
            EXPECT_EQ(c.x, w.x);
            EXPECT_EQ(c.y, w.y);
            EXPECT_EQ(c.cx, w.cx);
            EXPECT_EQ(c.cy, w.cy);
            // An exact comparison, so a default style bit that the table does not list fails as
            // well.
            EXPECT_EQ(c.style, WS_CHILD | WS_VISIBLE | w.style);
        }
    }
}

TEST(TarvelResources, ModuleDefinition)
{
    const emu::ModuleDefinition& module = emu::ProgramModuleDefinition();
    EXPECT_EQ(module.name, "Tarvel");
    EXPECT_EQ(module.heapSize, 4096);
    EXPECT_EQ(module.stackSize, 8192);
    EXPECT_TRUE(module.multipleInstances);
    // The order counts as well as the names, because the vectors are compared element by element.
    EXPECT_EQ(module.exports,
              (std::vector<std::string>{"MDIFrameWndProc", "MDIChildWndProc", "MainDlgAbout", "NewHeapDlgProc",
                                        "AllocDlgProc", "HandleDlgProc", "ReAllocDlgProc"}));
}

}  // namespace
