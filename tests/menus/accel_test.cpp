// Accelerators: which key messages a table takes, and TranslateAccelerator's WM_COMMAND.
#include <gtest/gtest.h>

#include <vector>

#include "platform/user/messages/input.h"
#include "platform/user/resources/resource.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

using emu::res::Accelerator;
using emu::user::KeyModifiers;

// Builds a message that carries just its kind and key. Every other field stays zero, including
// hwnd, so a test that wants a target window in the message has to set it afterwards.
MSG Key(UINT message, WPARAM key)
{
    MSG msg{};
    msg.message = message;
    msg.wParam = key;
    return msg;
}

TEST(MatchAccelerator, KeysModifiersAndMessageKinds)
{
    using namespace emu::res;
    // Each row is key, command id, flags. The ids all differ, so the id that comes back tells
    // which row matched. Rows with kAccelVirtKey are matched against key-down messages, the two
    // without it against character messages.
    const std::vector<Accelerator> table = {
        {VK_F5, 768, kAccelVirtKey},
        {VK_F6, 769, kAccelVirtKey},
        {VK_DELETE, 30, kAccelVirtKey | kAccelShift},
        {'C', 31, kAccelVirtKey | kAccelControl},
        {VK_F4, 32, kAccelVirtKey | kAccelAlt},
        {'a', 33, 0},
        {'b', 34, kAccelAlt},
    };
    struct Case {
        UINT message;
        WPARAM key;
        KeyModifiers modifiers;
        int id;  // -1: not taken
    };
    // The fields are set by position: Shift, then Control, then Alt.
    const KeyModifiers none{}, shift{true, false, false}, ctrl{false, true, false}, alt{false, false, true};
    // Alt is judged by the modifiers argument, not by the message kind: WM_SYSKEYDOWN with F5 and
    // no modifiers still gives 768, while the same message with F6 and alt gives nothing. Key code
    // and character are kept apart too, so 'a' in a WM_KEYDOWN does not reach the character row
    // for 'a'.
    const Case cases[] = {
        {WM_KEYDOWN, VK_F5, none, 768},    {WM_KEYDOWN, VK_F6, none, 769},
        {WM_SYSKEYDOWN, VK_F5, none, 768}, {WM_KEYUP, VK_F5, none, -1},
        {WM_CHAR, VK_F5, none, -1},        {WM_KEYDOWN, VK_F5, shift, -1},  // exactly the table's modifiers
        {WM_KEYDOWN, VK_F6, ctrl, -1},     {WM_SYSKEYDOWN, VK_F6, alt, -1},
        {WM_KEYDOWN, VK_F7, none, -1},     {WM_KEYDOWN, VK_DELETE, shift, 30},
        {WM_KEYDOWN, VK_DELETE, none, -1}, {WM_KEYDOWN, 'C', ctrl, 31},
        {WM_SYSKEYDOWN, VK_F4, alt, 32},   {WM_KEYDOWN, VK_F4, none, -1},
        {WM_CHAR, 'a', none, 33},          {WM_CHAR, 'a', shift, 33},  // a character entry does not look at Shift
        {WM_KEYDOWN, 'a', none, -1},       {WM_SYSCHAR, 'a', alt, -1},
        {WM_SYSCHAR, 'b', alt, 34},        {WM_CHAR, 'b', none, -1},
    };
    for (const Case& c : cases) {
        // Both numbers print in hex, so WM_KEYDOWN with VK_F5 reads "100 74".
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.key);
        auto id = emu::user::MatchAccelerator(table, Key(c.message, c.key), c.modifiers);
        // A refused key must give an empty optional, not some special id. In the other branch
        // whole optionals are compared, so an empty result fails the check without being
        // dereferenced.
        if (c.id < 0)
            EXPECT_FALSE(id.has_value());
        else
            EXPECT_EQ(id, std::optional<WORD>(static_cast<WORD>(c.id)));
    }
}

// A window procedure is a plain function with no link to the fixture, so the commands it sees are
// collected in a global, in order of arrival.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) g_commands.emplace_back(wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Gives each test a booted machine, a window whose procedure records WM_COMMAND, and an
// accelerator table loaded from the program's resources.
class Translate : public testsupport::BootedMachine {
protected:
    Translate() : BootedMachine({.module = emu::ProgramModuleDefinition(), .resources = &emu::ProgramResources()}) {}

    void SetUp() override
    {
        BootedMachine::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = instance;
        wc.lpszClassName = "AccelTest";
        ASSERT_NE(RegisterClass(&wc), 0);
        hwnd = CreateWindow("AccelTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, instance, 0);
        ASSERT_NE(hwnd, 0);
        // The tests count on this resource mapping plain F5 to 768 and plain F6 to 769, and having
        // no entry for F7 or Shift+F5.
        table = LoadAccelerators(instance, MAKEINTRESOURCE(1));
        ASSERT_NE(table, 0);
        // Cleared last, so commands left by an earlier test or recorded during window creation are
        // not counted.
        g_commands.clear();
    }
    void TearDown() override
    {
        // Releases the Shift key that a test may have pressed, also when that test stopped early
        // on a failed assertion.
        emu::user::UpdateKeyState(VK_SHIFT, false);
        BootedMachine::TearDown();
    }

    HWND hwnd = 0;
    HACCEL table = 0;
};

TEST_F(Translate, F5AndF6BecomeTileAndCascadeFromAnAccelerator)
{
    MSG f5 = Key(WM_KEYDOWN, VK_F5);
    f5.hwnd = hwnd;
    // Unlike f5, this message keeps a null hwnd. Both commands still reach the window, because the
    // target is the handle passed to TranslateAccelerator.
    MSG f6 = Key(WM_KEYDOWN, VK_F6);
    EXPECT_EQ(TranslateAccelerator(hwnd, table, &f5), 1);
    EXPECT_EQ(TranslateAccelerator(hwnd, table, &f6), 1);
    using Command = std::pair<WPARAM, LPARAM>;
    // The commands are here without any message loop having run, so they are sent during the call,
    // not posted. In lParam the low word is 0 and the high word 1, which marks an accelerator as
    // the source.
    EXPECT_EQ(g_commands, (std::vector<Command>{{768, MAKELONG(0, 1)}, {769, MAKELONG(0, 1)}}));
}

TEST_F(Translate, OtherKeysModifiersAndBadArgumentsAreNotTaken)
{
    MSG f7 = Key(WM_KEYDOWN, VK_F7);
    MSG up = Key(WM_KEYUP, VK_F5);
    MSG f5 = Key(WM_KEYDOWN, VK_F5);
    EXPECT_EQ(TranslateAccelerator(hwnd, table, &f7), 0);
    EXPECT_EQ(TranslateAccelerator(hwnd, table, &up), 0);
    EXPECT_EQ(TranslateAccelerator(hwnd, 0, &f5), 0);
    // A nonzero handle that LoadAccelerators did not return, as opposed to the null one above.
    EXPECT_EQ(TranslateAccelerator(hwnd, static_cast<HACCEL>(table + 7), &f5), 0);
    EXPECT_EQ(TranslateAccelerator(0, table, &f5), 0);
    EXPECT_EQ(TranslateAccelerator(hwnd, table, nullptr), 0);
    emu::user::UpdateKeyState(VK_SHIFT, true);  // Shift+F5 is not in the table
    EXPECT_EQ(TranslateAccelerator(hwnd, table, &f5), 0);
    EXPECT_TRUE(g_commands.empty());
}

}  // namespace
