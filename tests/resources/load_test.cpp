// Loading resources from an instance: strings, accelerators, icons, cursors, dialog templates.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/user/resources/resource.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

// The program's module definition and resources are given at boot, so instance finds them from the
// start; an instance made later with CreateInstance has none until AttachResources is called for
// it.
class LoadResources : public testsupport::BootedMachine {
protected:
    LoadResources() : BootedMachine({.module = emu::ProgramModuleDefinition(), .resources = &emu::ProgramResources()})
    {
    }
};

TEST_F(LoadResources, LoadStringCopiesAtMostSizeMinusOneCharacters)
{
    struct Case {
        UINT id;
        int16_t size;
        const char* text;
        int16_t result;
    };
    // The size counts the closing zero. The 12 characters of string 1 need 13: with 12 the last
    // one is cut off, and with 1 there is room for the zero alone. Ids 2 and 0 give no text, but
    // the buffer still gets its zero.
    const Case cases[] = {
        {1, 80, "Tarvel V 1.0", 12},
        {1, 13, "Tarvel V 1.0", 12},
        {1, 12, "Tarvel V 1.", 11},
        {1, 7, "Tarvel", 6},
        {1, 1, "", 0},
        {2, 80, "", 0},
        {0, 80, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.size);
        char buffer[100];
        // Filling with x makes a missing closing zero or a byte too many visible; at 100 bytes the
        // buffer still has a place to check after the largest size, 80.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadString(instance, c.id, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.size], 'x');  // nothing written past the size given
    }
    char buffer[8] = "keep";
    // With size 0 not even the closing zero may be written, unlike an id without text, which
    // empties the buffer.
    EXPECT_EQ(LoadString(instance, 1, buffer, 0), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(LoadString(instance, 1, nullptr, 80), 0);
    EXPECT_EQ(LoadString(0, 1, buffer, 8), 0);
    EXPECT_EQ(LoadString(0x1234, 1, buffer, 8), 0);
}

TEST_F(LoadResources, LoadAcceleratorsByNumberGivesOneTable)
{
    HACCEL table = LoadAccelerators(instance, MAKEINTRESOURCE(1));
    ASSERT_NE(table, 0);
    // A repeated load hands out the same handle, and "#1" is the text form of number 1.
    EXPECT_EQ(LoadAccelerators(instance, MAKEINTRESOURCE(1)), table);
    EXPECT_EQ(LoadAccelerators(instance, "#1"), table);
    EXPECT_EQ(LoadAccelerators(instance, MAKEINTRESOURCE(2)), 0);
    EXPECT_EQ(LoadAccelerators(instance, "Keys"), 0);
    EXPECT_EQ(LoadAccelerators(0, MAKEINTRESOURCE(1)), 0);
    EXPECT_EQ(LoadAccelerators(instance, nullptr), 0);
    const auto* entries = emu::user::AcceleratorEntries(table);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->size(), 2u);
    EXPECT_EQ(emu::user::AcceleratorEntries(static_cast<HACCEL>(table + 1)), nullptr);

    // The injected failure costs one call only and leaves the loaded table alone: the next load
    // gives the same handle as before.
    emu::FailNthCall("LoadAccelerators", 1);
    EXPECT_EQ(LoadAccelerators(instance, MAKEINTRESOURCE(1)), 0);
    EXPECT_EQ(LoadAccelerators(instance, MAKEINTRESOURCE(1)), table);
}

TEST_F(LoadResources, DialogTemplatesAreFoundWithoutRegardToCase)
{
    for (const char* name : {"MainAbout", "NewHeap", "ShrinkHeap", "Alloc", "Memory", "ReAlloc"}) {
        SCOPED_TRACE(name);
        const auto* found = emu::user::FindDialogTemplate(instance, name);
        ASSERT_NE(found, nullptr);
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Compares addresses, so both spellings must lead to the same template object, not to an
        // equal copy.
        EXPECT_EQ(emu::user::FindDialogTemplate(instance, lower.c_str()), found);
        EXPECT_EQ(found->name.text, emu::user::FindDialogTemplate(instance, name)->name.text);
    }
    EXPECT_EQ(emu::user::FindDialogTemplate(instance, "MainAbou"), nullptr);
    EXPECT_EQ(emu::user::FindDialogTemplate(instance, ""), nullptr);
    EXPECT_EQ(emu::user::FindDialogTemplate(instance, MAKEINTRESOURCE(4)), nullptr);
    EXPECT_EQ(emu::user::FindDialogTemplate(instance, nullptr), nullptr);
    EXPECT_EQ(emu::user::FindDialogTemplate(0, "Alloc"), nullptr);
}

TEST_F(LoadResources, IconsOfTheInstanceAndOfTheSystem)
{
    HICON frame = LoadIcon(instance, MAKEINTRESOURCE(2));
    HICON heap = LoadIcon(instance, MAKEINTRESOURCE(3));
    EXPECT_NE(frame, 0);
    EXPECT_NE(heap, 0);
    EXPECT_NE(frame, heap);
    EXPECT_EQ(LoadIcon(instance, MAKEINTRESOURCE(2)), frame);
    EXPECT_EQ(LoadIcon(instance, MAKEINTRESOURCE(1)), 0);  // an icon, not a group icon
    EXPECT_EQ(LoadIcon(instance, "Frame"), 0);
    EXPECT_EQ(LoadIcon(instance, nullptr), 0);

    std::vector<HICON> system;
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        HICON icon = LoadIcon(0, id);
        EXPECT_NE(icon, 0);
        for (HICON other : system) EXPECT_NE(icon, other);
        system.push_back(icon);
    }
    // The two sets of icons are kept apart: number 2 loads from the instance but not from instance
    // 0, and a system id is not looked up for an instance that lacks it.
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(2)), 0);
    EXPECT_EQ(LoadIcon(instance, IDI_HAND), 0);  // the instance has no such icon
}

TEST_F(LoadResources, TheArrowCursor)
{
    // The handle of the arrow is the number behind IDC_ARROW itself.
    EXPECT_EQ(LoadCursor(0, IDC_ARROW), 32512);
    EXPECT_TRUE(emu::user::IsSystemCursor(LoadCursor(0, IDC_ARROW)));
    EXPECT_EQ(LoadCursor(instance, IDC_ARROW), 0);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(5)), 0);
    EXPECT_EQ(LoadCursor(0, "Arrow"), 0);
}

TEST_F(LoadResources, EveryInstanceSeesItsAttachmentUntilDetached)
{
    HINSTANCE second = emu::CreateInstance(emu::ProgramModuleDefinition());
    ASSERT_NE(second, 0);
    char buffer[80];
    EXPECT_EQ(LoadString(second, 1, buffer, 80), 0);
    emu::AttachResources(second, emu::ProgramResources());
    EXPECT_EQ(LoadString(second, 1, buffer, 80), 12);
    // Both instances are attached to the same resource set, so the table has one handle for both.
    EXPECT_EQ(LoadAccelerators(second, MAKEINTRESOURCE(1)), LoadAccelerators(instance, MAKEINTRESOURCE(1)));
    // Detaching touches the second instance alone; the first must still read its string.
    emu::DetachResources(second);
    EXPECT_EQ(LoadString(second, 1, buffer, 80), 0);
    EXPECT_EQ(LoadString(instance, 1, buffer, 80), 12);
}

TEST_F(LoadResources, ANewMachineForgetsTheAttachments)
{
    emu::Shutdown();
    emu::Boot();
    char buffer[80];
    // The variable still holds the handle from the machine that was shut down; nothing is attached
    // to it in the new one, so the string is not found.
    EXPECT_EQ(LoadString(instance, 1, buffer, 80), 0);
}

}  // namespace
