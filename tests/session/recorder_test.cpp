// The recorder on sessions written by hand: what each way of giving a command comes out as, and
// the parts of the language a recording needs (every key's name read back, drags by way of
// points).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tarvel.h"
#include "platform/script/recorder.h"
#include "platform/script/script.h"
#include "platform/user/messages/session_observer.h"
#include "platform/user/windows/window.h"

namespace {

// What the recorder's sink saw on the way: the recording when the script's last command had
// had its effect (before the session was ended), and every piece of text it took back.
struct Seen {
    std::string atScriptEnd;
    std::vector<std::string> takenBack;
};

// Runs `script` against Tarvel with a recorder listening; gives what it wrote (less the last
// comment) once the script's commands have had their effect.
// `canTakeBack`: the sink can take text back (a file; not a pipe).
std::string Record(const std::string& text, Seen* seen = nullptr, bool canTakeBack = true)
{
    emu::Boot();
    emu::SetDebugSink([](const std::string&) {});
    emu::StartHeadlessScreen(640, 480);
    HINSTANCE instance = emu::CreateInstance(emu::ProgramModuleDefinition());
    emu::AttachResources(instance, emu::ProgramResources());
    std::string recording;
    Seen ignored;
    Seen& saw = seen != nullptr ? *seen : ignored;
    emu::script::Recorder::TakeBack takeBack;
    if (canTakeBack) {
        takeBack = [&recording, &saw](size_t count) {
            EXPECT_LE(count, recording.size());
            saw.takenBack.push_back(recording.substr(recording.size() - count));
            recording.erase(recording.size() - count);
            return true;
        };
    }
    emu::script::Recorder recorder([&recording](const std::string& piece) { recording += piece; }, takeBack);
    emu::user::SetSessionObserver(&recorder);
    emu::script::ParseError error;
    auto script = emu::script::ParseScript("s", text, error);
    EXPECT_TRUE(script) << error.Message();
    emu::script::Runner runner(script ? std::move(*script) : emu::script::Script{}, [](const std::string&) {});
    runner.SetFailWatcher([&](const std::string& service, int nth) { recorder.NoteFail(service, nth); });
    emu::SetIdleHandler([&] {
        if (runner.ranToEnd()) {
            if (!recorder.finished()) {
                saw.atScriptEnd = recording;
            }
            recorder.Finish("end");
        }
        return runner.Idle();
    });
    emu::RunAsTask(instance, [instance] { return WinMain(instance, 0, 0, SW_SHOWNORMAL); });
    recorder.Finish("end");
    EXPECT_EQ(runner.failure(), "");
    emu::user::SetSessionObserver(nullptr);
    emu::SetIdleHandler(nullptr);
    emu::DetachResources(instance);
    emu::DestroyInstance(instance);
    emu::Shutdown();
    EXPECT_EQ(recording.substr(recording.size() - 6), "# end\n");
    return recording.substr(0, recording.size() - 6);
}

TEST(Recorder, WritesWhatInputCameToInTheTermsAPersonReads)
{
    struct Case {
        const char* given;
        const char* recorded;
    };
    const Case cases[] = {
        // Menus by mouse, by Alt and the mnemonics, by F10 and the arrows.
        {"menu Heap > New Heap\nbutton OK\n", "menu Heap > New Heap\nbutton OK\n"},
        {"key alt\nkey h\nkey n\n", "menu Heap > New Heap\n"},
        {"key alt+h\nkey down\nkey enter\nkey esc\n", "menu Heap > FarLocal Test\nbutton Cancel\n"},
        {"key f10\nkey right\nkey down\nkey down\nkey enter\n", "menu Window > Cascade\n"},
        // A system menu: opened with its key, the entry by name.
        {"key alt+space\nkey n\n", "key alt+space\nmenu Minimize\n"},
        {"menu Heap > New Heap\nkey enter\nkey alt+-\nkey x\n",
         "menu Heap > New Heap\nbutton OK\nkey alt+-\nmenu Maximize\n"},
        // A menu looked at and left with the keyboard leaves nothing; but while a failure waits
        // for its call it stays, as the menu's popup may take the failure (here it does, and the
        // menu never shows).
        {"key alt\nkey right\nkey esc\n", ""},
        {"fail CreateWindow 1\nkey alt+space\nkey esc\nkey f5\n",
         "fail CreateWindow 1\nkey alt+space\nkey esc\nkey f5\n"},
        // Buttons by Enter, Esc, Space and a click; text typed by keys or as text, blanks
        // inside kept and blanks at the ends as keys.
        {"menu Heap > New Heap\nkey 1\nkey 2\nkey enter\n", "menu Heap > New Heap\ntype 12\nbutton OK\n"},
        {"menu Heap > New Heap\ntype 1 2\nkey space\nkey tab\nkey space\n",
         "menu Heap > New Heap\ntype 1 2\nkey space\nkey tab\nbutton OK\n"},
        {"menu Heap > New Heap\nkey space\ntype 3\nkey esc\n",
         "menu Heap > New Heap\nkey space\ntype 3\nbutton Cancel\n"},
        // Keys that name nothing else, with their modifiers; clicks and drags where nothing
        // names the target.
        {"key f5\nkey ctrl+f6\nkey shift+tab\n", "key f5\nkey ctrl+f6\nkey shift+tab\n"},
        {"click 300 200\ndrag 200 8 260 40\n", "click 300 200\ndrag 200 8 260 40\n"},
        {"click 300 200 alt\ndrag 200 8 260 40 shift ctrl alt\n",
         "click 300 200 alt\ndrag 200 8 260 40 shift ctrl alt\n"},
        // Two clicks on one spot: a double click stays one; apart in time, they stay apart.
        {"dblclick 300 200\n", "click 300 200\nclick 300 200\n"},
        {"click 300 200\nwait 2000\nclick 300 200\n", "click 300 200\nwait 500\nclick 300 200\n"},
        // Two clicks apart in time on a system menu box, at two points of it: a replay's
        // quick presses anywhere in the box would close the window.
        {"click 8 8\nwait 2000\nclick 16 16\n", "click 8 8\nwait 500\nclick 16 16\n"},
        // The same on an icon, which stands for its window's box (quick presses restore it).
        {"key alt+space\nkey n\nclick 20 440\nwait 2000\nclick 40 460\nkey esc\n",
         "key alt+space\nmenu Minimize\nclick 20 440\nwait 500\nclick 40 460\nkey esc\n"},
        // A menu entry chosen by a click that the next press joins into a double click: the
        // click goes where it was (`menu` would click the entry's middle, and the pair would
        // come apart).
        {"key alt+space\nkey x\nkey alt+space\ndblclick 120 25\n",
         "key alt+space\nmenu Maximize\nkey alt+space\nclick 120 25\nclick 120 25\n"},
        // A press the program ended with (the second of a double click on the only frame's
        // system menu box, its menu left before) stays, though its release never came.
        {"click 8 8\nkey esc\nclick 8 8\n", "click 8 8\nkey esc\nclick 8 8\n"},
        // A failure goes in where it was asked for.
        {"menu Heap > New Heap\nfail LocalAlloc 1\nbutton OK\n",
         "menu Heap > New Heap\nfail LocalAlloc 1\nbutton OK\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record(c.given), c.recorded) << "given:\n" << c.given;
    }
}

// A menu chosen by a click is in the recording as soon as the loop ends, before any gesture
// after it; when the next press makes a double click with that click, the `menu` text is taken
// back and the loop goes as its gestures.
TEST(Recorder, AMenuChosenByAClickIsWrittenAtOnceAndTakenBackWhenTheNextPressPairsWithIt)
{
    struct Case {
        const char* given;
        const char* atScriptEnd;
        std::vector<std::string> takenBack;
        const char* recorded;
    };
    const Case cases[] = {
        {"menu Heap > New Heap\n", "menu Heap > New Heap\n", {}, "menu Heap > New Heap\n"},
        {"key alt+space\nkey x\nkey alt+space\nclick 120 25\n",
         "key alt+space\nmenu Maximize\nkey alt+space\nmenu Restore\n",
         {},
         "key alt+space\nmenu Maximize\nkey alt+space\nmenu Restore\n"},
        // The text goes at the second press (the press itself is written once it has settled).
        {"key alt+space\nkey x\nkey alt+space\ndblclick 120 25\n",
         "key alt+space\nmenu Maximize\nkey alt+space\nclick 120 25\n",
         {"key alt+space\nmenu Restore\n"},
         "key alt+space\nmenu Maximize\nkey alt+space\nclick 120 25\nclick 120 25\n"},
    };
    for (const Case& c : cases) {
        Seen seen;
        EXPECT_EQ(Record(c.given, &seen), c.recorded) << "given:\n" << c.given;
        EXPECT_EQ(seen.atScriptEnd, c.atScriptEnd) << "given:\n" << c.given;
        EXPECT_EQ(seen.takenBack, c.takenBack) << "given:\n" << c.given;
        // A sink that cannot take text back gets the same recording: the `menu` text waits for
        // the next gesture instead.
        EXPECT_EQ(Record(c.given, nullptr, false), c.recorded) << "given, to a pipe:\n" << c.given;
    }
}

TEST(Recorder, EveryKeyOfTheDesktopHasANameThatReadsBack)
{
    std::vector<WORD> keys = {VK_BACK,     VK_TAB,    VK_RETURN,   VK_SHIFT,   VK_CONTROL, VK_MENU,    VK_PAUSE,
                              VK_CAPITAL,  VK_ESCAPE, VK_SPACE,    VK_PRIOR,   VK_NEXT,    VK_END,     VK_HOME,
                              VK_LEFT,     VK_UP,     VK_RIGHT,    VK_DOWN,    0x2C,       VK_INSERT,  VK_DELETE,
                              VK_MULTIPLY, VK_ADD,    VK_SUBTRACT, VK_DECIMAL, VK_DIVIDE,  VK_NUMLOCK, 0x91,
                              0xBA,        0xBB,      0xBC,        0xBD,       0xBE,       0xBF,       0xC0,
                              0xDB,        0xDC,      0xDD,        0xDE};
    for (WORD vk = 'A'; vk <= 'Z'; ++vk) keys.push_back(vk);
    for (WORD vk = '0'; vk <= '9'; ++vk) keys.push_back(vk);
    for (WORD vk = VK_NUMPAD0; vk <= VK_NUMPAD0 + 9; ++vk) keys.push_back(vk);
    for (WORD vk = VK_F1; vk <= VK_F12; ++vk) keys.push_back(vk);
    for (WORD vk : keys) {
        for (int mods = 0; mods < 8; ++mods) {
            emu::script::KeySpec key{vk, (mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0};
            std::string text = emu::script::KeySpecText(key);
            emu::script::KeySpec back;
            std::string reason;
            ASSERT_TRUE(emu::script::ParseKeySpec(text, back, reason)) << vk << " as \"" << text << "\": " << reason;
            EXPECT_EQ(back.vk, vk) << text;
            EXPECT_EQ(back.shift, key.shift && vk != VK_SHIFT) << text;
            EXPECT_EQ(back.ctrl, key.ctrl && vk != VK_CONTROL) << text;
            EXPECT_EQ(back.alt, key.alt && vk != VK_MENU) << text;
        }
    }
}

TEST(Recorder, DragsGoByWayOfTheirPointsAndMouseCommandsHoldKeys)
{
    emu::script::ParseError error;
    auto script = emu::script::ParseScript(
        "s", "drag 1 2 3 4 5 6 right\nclick 7 8 shift ctrl\ndrag 1 2 3 4\nclick 9 10 alt\n", error);
    ASSERT_TRUE(script) << error.Message();
    const auto& c = script->commands;
    ASSERT_EQ(c[0].through.size(), 1u);
    EXPECT_EQ(c[0].through[0].x, 3);
    EXPECT_EQ(c[0].through[0].y, 4);
    EXPECT_EQ(c[0].x2, 5);
    EXPECT_EQ(c[0].y2, 6);
    EXPECT_TRUE(c[0].right);
    EXPECT_TRUE(c[1].key.shift && c[1].key.ctrl);
    EXPECT_TRUE(c[2].through.empty());
    EXPECT_FALSE(c[1].key.alt);
    EXPECT_TRUE(c[3].key.alt && !c[3].key.shift && !c[3].key.ctrl);
    EXPECT_FALSE(emu::script::ParseScript("s", "drag 1 2 3 4 5\n", error));
    EXPECT_EQ(error.Message(), "s:1: drag wants X1 Y1 X2 Y2 [right]");
}

}  // namespace
