// Reading scripts: what each command accepts, the reasons it gives for what it refuses, and
// random text, which must always give a script or a reason, never anything else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <streambuf>
#include <string>
#include <thread>

#include "platform/script/script.h"

namespace {

using emu::script::Op;
using emu::script::ParseError;
using emu::script::ParseScript;

TEST(ParseScript, AcceptsEveryCommand)
{
    const std::string text =
        "# a comment\n"
        "\n"
        "  KEY Alt+H  \n"
        "type  12 34 \n"
        "click 10 20\n"
        "dblclick 1 2 right\n"
        "drag 1 2 3 4 RIGHT\n"
        "menu Heap >  New Heap\n"
        "button OK\n"
        "wait 250\n"
        "screenshot a.png\n"
        "monoshot b.PNG\n"
        "dump\n"
        "expect Arena Table\n"
        "expectline \"  x  \"\n"
        "expectnot \"a\\nb\\\\\"\n"
        "fail globalalloc 3\n"
        "fail CreateWindow\n";
    ParseError error;
    auto script = ParseScript("s", text, error);
    // ASSERT rather than EXPECT, because the script is dereferenced next; the size check below
    // likewise guards the indexing up to c[15].
    ASSERT_TRUE(script) << error.Message();
    const auto& c = script->commands;
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(c[0].op, Op::Key);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].key.vk, 'H');
    EXPECT_TRUE(c[0].key.alt);
    // Spaces around the text are dropped and the one inside it stays.
    EXPECT_EQ(c[1].text, "12 34");
    EXPECT_EQ(c[2].op, Op::Click);
    EXPECT_EQ(c[2].x1, 10);
    EXPECT_EQ(c[2].y1, 20);
    EXPECT_FALSE(c[2].right);
    EXPECT_EQ(c[3].op, Op::DoubleClick);
    EXPECT_TRUE(c[3].right);
    EXPECT_EQ(c[4].op, Op::Drag);
    EXPECT_EQ(c[4].x2, 3);
    EXPECT_EQ(c[4].y2, 4);
    EXPECT_TRUE(c[4].right);
    // The path is split at '>' and each entry is trimmed, so the space inside "New Heap" survives
    // while those around the separator do not.
    EXPECT_EQ(c[5].path, (std::vector<std::string>{"Heap", "New Heap"}));
    EXPECT_EQ(c[6].text, "OK");
    EXPECT_EQ(c[7].ms, 250u);
    EXPECT_EQ(c[8].op, Op::Screenshot);
    EXPECT_EQ(c[9].op, Op::MonoShot);
    EXPECT_EQ(c[10].op, Op::Dump);
    EXPECT_EQ(c[11].text, "Arena Table");
    EXPECT_EQ(c[12].op, Op::ExpectLine);
    // Quotes keep the outer spaces that unquoted text would lose.
    EXPECT_EQ(c[12].text, "  x  ");
    EXPECT_EQ(c[13].op, Op::ExpectNot);
    EXPECT_EQ(c[13].text, "a\nb\\");
    EXPECT_EQ(c[14].op, Op::Fail);
    // The service comes back in its proper spelling, although the script wrote it in lower case.
    EXPECT_EQ(c[14].text, "GlobalAlloc");
    EXPECT_EQ(c[14].nth, 3);
    // Without a count, fail means the very next call.
    EXPECT_EQ(c[15].nth, 1);
}

// Each message is compared whole, as name, line and reason. Two of them list all commands and all
// services, so adding either to the language means changing the expected text here too.
TEST(ParseScript, RefusesWithTheLineAndTheReason)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The tab in "type a\tb" is a real control character, while "expectnot \"a\\tb\"" holds a
    // backslash followed by t; they are refused for different reasons. The "dump\nkey" case shows
    // that the line reported is that of the bad command, not the first.
    const Case cases[] = {
        {"jump 1 2",
         "s:1: unknown command \"jump\" (key, type, click, dblclick, drag, menu, button, wait, "
         "screenshot, monoshot, dump, expect, expectline, expectnot, fail)"},
        {"dump\nkey", "s:2: key wants one key, like alt+h or enter"},
        {"key +", "s:1: unknown key \"+\""},
        {"key a b", "s:1: key wants one key, like alt+h or enter"},
        {"key hyper+a", "s:1: unknown modifier \"hyper\" (alt, ctrl or shift)"},
        {"key f13", "s:1: unknown key \"f13\""},
        {"key ctrl+", "s:1: unknown key \"ctrl+\""},
        {"type", "s:1: type wants the text to type"},
        {"type a\tb", "s:1: type takes printable characters only"},
        {"click 1", "s:1: click wants X Y [right]"},
        {"click 1 y", "s:1: \"y\" is not a screen coordinate"},
        {"click 1 99999", "s:1: \"99999\" is not a screen coordinate"},
        {"drag 1 2 3", "s:1: drag wants X1 Y1 X2 Y2 [right]"},
        {"menu Heap >", "s:1: menu wants entries separated by '>', like: menu Heap > New Heap"},
        {"menu", "s:1: menu wants entries separated by '>', like: menu Heap > New Heap"},
        {"button", "s:1: button wants the text of a control, like: button OK"},
        {"wait -1", "s:1: wait wants milliseconds, from 0 to 3600000"},
        {"wait 3600001", "s:1: wait wants milliseconds, from 0 to 3600000"},
        {"screenshot a.bmp", "s:1: screenshot wants a file name ending in .png"},
        {"dump now", "s:1: dump takes nothing after it"},
        {"expect", "s:1: expect wants the text to look for"},
        {"expectline \"\"", "s:1: expectline wants the text to look for"},
        {"expectnot \"a\\tb\"", "s:1: only \\n and \\\\ may follow a backslash inside \"...\""},
        {"fail", "s:1: fail wants a service and which of its next calls fails, like: fail GlobalAlloc 1"},
        {"fail LocalFree 1",
         "s:1: unknown service \"LocalFree\" (GlobalAlloc, GlobalReAlloc, GlobalLock, "
         "GlobalFree, LocalInit, LocalAlloc, LocalReAlloc, CreateWindow, LoadMenu, "
         "LoadAccelerators, RegisterClass)"},
        {"fail GlobalAlloc 0", "s:1: \"0\" is not a call count from 1 to 1000000"},
        {"fail GlobalAlloc 1 2",
         "s:1: fail wants a service and which of its next calls fails, like: fail GlobalAlloc 1"},
    };
    for (const Case& c : cases) {
        // A fresh error for each case, so that a message left by the case before cannot satisfy
        // the comparison.
        ParseError error;
        EXPECT_FALSE(ParseScript("s", c.text, error)) << c.text;
        EXPECT_EQ(error.Message(), c.message) << c.text;
    }
}

TEST(ParseScript, LinesHaveALimit)
{
    ParseError error;
    std::string longest = "type " + std::string(emu::script::kMaxScriptLine - 5, 'x');
    EXPECT_TRUE(ParseScript("s", longest, error)) << error.Message();
    EXPECT_FALSE(ParseScript("s", "dump\n" + longest + "x", error));
    EXPECT_EQ(error.Message(), "s:2: the line is longer than 4096 characters");
}

// An endless input, like /dev/zero or a program that never stops writing: `pattern` over and
// over. It counts what was taken from it.
class EndlessInput : public std::streambuf {
public:
    // The buffer holds whole copies of the pattern, so starting it over never cuts a line in two.
    // The 17 characters of "dump\n# a comment\n" are repeated 241 times, giving 4097. The pattern
    // must not be empty, or the loop would never end.
    explicit EndlessInput(std::string pattern) : pattern_(std::move(pattern))
    {
        while (buffer_.size() < 4096) {
            buffer_ += pattern_;
        }
    }
    // Counts whole buffers, each added only when the next is asked for. What was read from the
    // current buffer is not in it, so the figure can lag behind the true one by up to a buffer.
    size_t taken() const { return taken_; }

protected:
    // Never reports end of file, so a reader ends only through a limit of its own. Each call
    // counts the buffer just used up and hands out the same one again; on the first call there is
    // none yet, hence the null check.
    int_type underflow() override
    {
        if (gptr() != nullptr) {
            taken_ += static_cast<size_t>(egptr() - eback());
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        // to_int_type keeps a character from being mistaken for the end-of-file value, whatever
        // its sign.
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::string pattern_;
    std::string buffer_;
    size_t taken_ = 0;
};

TEST(ReadScript, EndlessInputsStopAtTheFirstLimit)
{
    // One endless line: refused on line 1 after the limit and a few kilobytes at most.
    EndlessInput zeros(std::string(1, '\0'));
    std::istream zeroStream(&zeros);
    ParseError error;
    EXPECT_FALSE(emu::script::ReadScript("/dev/zero", zeroStream, error));
    EXPECT_EQ(error.Message(), "/dev/zero:1: the line is longer than 4096 characters");
    // Room for two full buffers of zeros; a reader that collected the whole line before measuring
    // it would never get here.
    EXPECT_LE(zeros.taken(), 2 * emu::script::kMaxScriptLine);

    // Endless short lines: refused at the size limit, read no further than it.
    EndlessInput dumps("dump\n# a comment\n");
    std::istream dumpStream(&dumps);
    EXPECT_FALSE(emu::script::ReadScript("endless", dumpStream, error));
    EXPECT_EQ(error.reason, "the script is longer than 16 MB");
    // Two lines take 17 characters, so 16 MB hold nearly two million of them. The bound is loose
    // on purpose, to show only that reading went on to the size limit.
    EXPECT_GT(error.line, 1000000);
    EXPECT_LE(dumps.taken(), emu::script::kMaxScriptBytes + 2 * emu::script::kMaxScriptLine);

    // Just under the limit is a script.
    std::string large;
    while (large.size() + 5 <= emu::script::kMaxScriptBytes) {
        large += "wait 0\n";
    }
    auto script = ParseScript("large", large, error);
    ASSERT_TRUE(script) << error.Message();
    // "wait 0\n" is 7 characters, so the division gives the number of lines, each of them one
    // command.
    EXPECT_EQ(script->commands.size(), large.size() / 7);
}

TEST(LoadScript, DirectoriesAndMissingFilesAreRefusedPipesRead)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tarvel-load-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    ParseError error;
    EXPECT_FALSE(emu::script::LoadScript(dir.string(), error));
    // An error about the file as a whole carries no line number, unlike those about its text.
    EXPECT_EQ(error.Message(), dir.string() + ": is a directory, not a script");
    EXPECT_FALSE(emu::script::LoadScript((dir / "missing.script").string(), error));
    EXPECT_EQ(error.Message(), (dir / "missing.script").string() + ": cannot read the script");

    // A named pipe is read as its writer writes it.
    std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs its
    // own thread. The temporary stream closes at the end of the statement, which is what gives the
    // reader its end of file.
    std::thread writer([&] { std::ofstream(fifo) << "key enter\n\nwait 10\n"; });
    auto script = emu::script::LoadScript(fifo.string(), error);
    // Joined before the ASSERTs, since one that returned early would destroy a running thread and
    // end the whole test program.
    writer.join();
    ASSERT_TRUE(script) << error.Message();
    ASSERT_EQ(script->commands.size(), 2u);
    EXPECT_EQ(script->commands[1].line, 3);
    EXPECT_EQ(script->commands[1].op, Op::Wait);
    std::filesystem::remove_all(dir);
}

// Names have synonyms (enter and return, ctrl and control) and ignore case. A modifier on its own,
// as in "alt", is the key itself: VK_MENU with the alt flag off. In "alt+-" and "alt+=" the last
// character is the key, without shift.
TEST(ParseKeySpec, NamesAndModifiers)
{
    struct Case {
        const char* spec;
        WORD vk;
        bool shift, ctrl, alt;
    };
    const Case cases[] = {
        {"enter", VK_RETURN, false, false, false},   {"Return", VK_RETURN, false, false, false},
        {"alt+-", VK_OEM_MINUS, false, false, true}, {"ctrl+f4", VK_F4, false, true, false},
        {"shift+tab", VK_TAB, true, false, false},   {"control+shift+alt+z", 'Z', true, true, true},
        {"f12", VK_F12, false, false, false},        {"7", '7', false, false, false},
        {"alt+=", VK_OEM_PLUS, false, false, true},  {"ESC", VK_ESCAPE, false, false, false},
        {"alt", VK_MENU, false, false, false},       {"pgdn", VK_NEXT, false, false, false},
    };
    for (const Case& c : cases) {
        emu::script::KeySpec key;
        std::string reason;
        ASSERT_TRUE(emu::script::ParseKeySpec(c.spec, key, reason)) << c.spec << ": " << reason;
        EXPECT_EQ(key.vk, c.vk) << c.spec;
        EXPECT_EQ(key.shift, c.shift) << c.spec;
        EXPECT_EQ(key.ctrl, c.ctrl) << c.spec;
        EXPECT_EQ(key.alt, c.alt) << c.spec;
    }
}

// Random lines made of the language's own words, numbers and odd characters: every text gives
// a script, or an error on a line that the text has.
TEST(ParseScript, RandomTextGivesAScriptOrAReason)
{
    const char* words[] = {
        "key",  "type",   "click",      "dblclick",  "drag", "menu",  "button", "wait",        "screenshot", "monoshot",
        "dump", "expect", "expectline", "expectnot", "fail", "alt+",  "ctrl+",  "f4",          ">",          "\"",
        "\\",   "\\n",    "right",      "-1",        "0",    "65536", "x.png",  "GlobalAlloc", "#",          "\t",
        "\r",   "\x01",   "\xff",       "+",         " ",    "enter", "4096"};
    // A fixed seed, and the generator's sequence is set by the C++ standard, so a failure comes
    // back with the same text on the next run.
    std::mt19937 random(20261222);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int lines = 1 + static_cast<int>(random() % 4);
        for (int l = 0; l < lines; ++l) {
            // From 0 to 5 words, so blank lines occur as well.
            int n = static_cast<int>(random() % 6);
            for (int w = 0; w < n; ++w) {
                text += words[random() % std::size(words)];
                // A space follows only about half the words, so some run together: "alt+" and "f4"
                // can make a valid key, "key" and "enter" an unknown command.
                if (random() % 2) {
                    text += ' ';
                }
            }
            text += '\n';
        }
        ParseError error;
        auto script = ParseScript("r", text, error);
        if (script) {
            ++accepted;
            for (const auto& c : script->commands) {
                // No word holds a newline ("\\n" is a backslash and an n), so the text has exactly
                // `lines` lines and any number beyond that is wrong.
                EXPECT_GE(c.line, 1);
                EXPECT_LE(c.line, lines);
            }
        } else {
            EXPECT_GE(error.line, 1) << text;
            EXPECT_LE(error.line, lines) << text;
            EXPECT_FALSE(error.reason.empty()) << text;
        }
    }
    EXPECT_GT(accepted, 100);  // the mix reaches both outcomes
    EXPECT_LT(accepted, 2900);
}

}  // namespace
