// The support library's own tests: message-order tables against runs of messages (optional
// entries, sent against posted, parameters, the report of a mismatch), and the message log on a
// booted machine telling a dispatched message from a sent one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/booted_machine.h"
#include "support/message_log.h"
#include "support/message_order.h"

namespace testsupport {
namespace {

// Two distinct made-up handles for the table tests, which compare and print them but call no
// window function with them. In the reports they read 0x0010 and 0x0020.
constexpr HWND kA = 0x10, kB = 0x20;

// Builds the entry the log would hold for a message that was not dispatched through it. The zero
// defaults are real values to the matcher: a table entry that names another wParam or lParam does
// not fit them.
Received Called(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return {hwnd, message, wParam, lParam, Arrival::Called};
}
Received Dispatched(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return {hwnd, message, wParam, lParam, Arrival::Dispatched};
}
// Differs from Called in the arrival alone, which Sent accepts and FromOtherTask requires.
Received FromTask(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return {hwnd, message, wParam, lParam, Arrival::FromOtherTask};
}

// One row of the table test below: a message order, the run of messages held against it, and a
// label that tells which row failed.
struct Case {
    const char* what;
    MessageOrder table;
    std::vector<Received> got;
    // Empty when the messages follow the table; else a piece the report must hold.
    std::string parts;
};

TEST(MessageOrder, TablesAgainstRunsOfMessages)
{
    // Rows with an empty last string must match. In "another lParam" the table asks for
    // MAKELONG(kB, kA), 0x00100020, and the message carries 0x00100000, so the piece looked for
    // can come just from the message's line. With three WM_USER against an optional and a required
    // one, the furthest state is [2][2], so the report names message 3.
    const Case cases[] = {
        {"nothing against nothing", {}, {}, ""},
        {"every entry in turn",
         {Msg(kA, WM_CREATE), Msg(kA, WM_SIZE, SIZENORMAL), Msg(kB, WM_MDIACTIVATE, TRUE, MAKELONG(kB, kA))},
         {Called(kA, WM_CREATE, 0, 0x1234), Called(kA, WM_SIZE, SIZENORMAL, MAKELONG(100, 50)),
          Called(kB, WM_MDIACTIVATE, TRUE, MAKELONG(kB, kA))},
         ""},
        {"another window", {Msg(kA, WM_CREATE)}, {Called(kB, WM_CREATE)}, "message 1 (window 0x0020 WM_CREATE"},
        {"another wParam",
         {Msg(kA, WM_SIZE, SIZEICONIC)},
         {Called(kA, WM_SIZE, SIZENORMAL)},
         "they part after 0 matching messages"},
        {"another lParam",
         {Msg(kA, WM_MDIACTIVATE, FALSE, MAKELONG(kB, kA))},
         {Called(kA, WM_MDIACTIVATE, FALSE, MAKELONG(0, kA))},
         "lParam 0x00100000"},
        {"an optional entry missing",
         {Msg(kA, WM_PAINT), Msg(kA, WM_NCPAINT).Optional(), Msg(kA, WM_ERASEBKGND)},
         {Called(kA, WM_PAINT), Called(kA, WM_ERASEBKGND)},
         ""},
        {"an optional entry there",
         {Msg(kA, WM_PAINT), Msg(kA, WM_NCPAINT).Optional(), Msg(kA, WM_ERASEBKGND)},
         {Called(kA, WM_PAINT), Called(kA, WM_NCPAINT), Called(kA, WM_ERASEBKGND)},
         ""},
        {"an optional entry out of its place",
         {Msg(kA, WM_PAINT), Msg(kA, WM_NCPAINT).Optional(), Msg(kA, WM_ERASEBKGND)},
         {Called(kA, WM_PAINT), Called(kA, WM_ERASEBKGND), Called(kA, WM_NCPAINT)},
         "message 3 (window 0x0010 WM_NCPAINT"},
        {"an optional entry before one like it, once",
         {Msg(kA, WM_USER).Optional(), Msg(kA, WM_USER)},
         {Called(kA, WM_USER)},
         ""},
        {"an optional entry before one like it, twice",
         {Msg(kA, WM_USER).Optional(), Msg(kA, WM_USER)},
         {Called(kA, WM_USER), Called(kA, WM_USER)},
         ""},
        {"an optional entry is there once at most",
         {Msg(kA, WM_USER).Optional(), Msg(kA, WM_USER)},
         {Called(kA, WM_USER), Called(kA, WM_USER), Called(kA, WM_USER)},
         "they part after 2 matching messages: message 3 (window 0x0010 WM_USER"},
        {"a required entry missing at the end",
         {Msg(kA, WM_CREATE), Msg(kA, WM_SIZE), Msg(kA, WM_MOVE)},
         {Called(kA, WM_CREATE), Called(kA, WM_SIZE)},
         "the messages end where the table wants entry 3"},
        {"a message past the table's end",
         {Msg(kA, WM_CREATE)},
         {Called(kA, WM_CREATE), Called(kA, WM_SIZE)},
         "message 2 (window 0x0010 WM_SIZE wParam 0x0000 lParam 0x00000000, called) where the table wants no more"},
        {"sent and posted as they came",
         {Posted(kA, WM_USER), Sent(kA, WM_USER + 2), Posted(kA, WM_USER + 1), FromOtherTask(kB, WM_USER + 3)},
         {Dispatched(kA, WM_USER), Called(kA, WM_USER + 2), Dispatched(kA, WM_USER + 1), FromTask(kB, WM_USER + 3)},
         ""},
        {"a send from another task is sent", {Sent(kA, WM_USER)}, {FromTask(kA, WM_USER)}, ""},
        {"posted where it was sent",
         {Posted(kA, WM_USER)},
         {Called(kA, WM_USER)},
         "called) where the table wants entry 1"},
        {"sent where it was posted",
         {Sent(kA, WM_USER)},
         {Dispatched(kA, WM_USER)},
         "dispatched) where the table wants entry 1"},
        {"from another task where the task sent it",
         {FromOtherTask(kA, WM_USER)},
         {Called(kA, WM_USER)},
         "where the table wants entry 1"},
        {"an optional posted entry does not take a sent one",
         {Posted(kA, WM_PAINT).Optional(), Sent(kA, WM_PAINT)},
         {Called(kA, WM_PAINT)},
         ""},
        {"either entry may come next",
         {Msg(kA, WM_NCPAINT).Optional(), Msg(kA, WM_ERASEBKGND)},
         {Called(kA, WM_SIZE)},
         "where the table wants entry 1 or entry 2"},
    };
    for (const Case& c : cases) {
        const ::testing::AssertionResult result = FollowsOrder(c.got, c.table);
        if (c.parts.empty()) {
            EXPECT_TRUE(result) << c.what;
        } else {
            EXPECT_FALSE(result) << c.what;
            // The failure alone would not show that the match stopped at the right place, so the
            // report must also hold the row's piece. On a miss the whole report is printed.
            EXPECT_NE(std::string(result.message()).find(c.parts), std::string::npos) << c.what << ": the report was\n"
                                                                                      << result.message();
        }
    }
}

TEST(MessageOrder, TheReportListsTheTableAndTheMessages)
{
    // The second message agrees with entry 3 in window, number and wParam, so its arrival alone
    // makes it fail. Entry 2 is optional and can be passed over, which leaves states [1][1] and
    // [2][1] and makes the report end with "entry 2 or entry 3".
    const ::testing::AssertionResult result =
        FollowsOrder({Called(kA, WM_CREATE), Dispatched(kA, WM_USER + 1, 2, 3)},
                     {Sent(kA, WM_CREATE), Msg(kA, WM_NCPAINT).Optional(), Sent(kA, WM_USER + 1, 2)});
    ASSERT_FALSE(result);
    // Compares the full text, so a change to the wording, the spacing or the digit counts in
    // FollowsOrder or Describe has to be made here as well.
    EXPECT_EQ(std::string(result.message()),
              "the messages do not follow the table\n"
              "  expected:\n"
              "    1. window 0x0010 WM_CREATE, sent\n"
              "    2. window 0x0010 WM_NCPAINT (optional)\n"
              "    3. window 0x0010 WM_USER+1 wParam 0x0002, sent\n"
              "  got:\n"
              "    1. window 0x0010 WM_CREATE wParam 0x0000 lParam 0x00000000, called\n"
              "    2. window 0x0010 WM_USER+1 wParam 0x0002 lParam 0x00000003, dispatched\n"
              "  they part after 1 matching message: message 2 (window 0x0010 WM_USER+1 wParam 0x0002 lParam "
              "0x00000003, dispatched) where the table wants entry 2 or entry 3");
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recording comes before the nested send, so WM_USER stands ahead of WM_USER + 1 in the log
    // and is the one marked as dispatched.
    Log().Record(hwnd, message, wParam, lParam);
    if (message == WM_USER) {
        // Sends from inside the handling of a posted message, to show that the nested message is
        // logged as sent although a dispatch is still under way.
        SendMessage(hwnd, WM_USER + 1, 0, 0);
    }
    // The default handling matters to the test: it lets window creation go on, and for WM_PAINT it
    // calls BeginPaint, which sends WM_ERASEBKGND and validates the window. Without that, WM_PAINT
    // would keep coming and Pump would not see the queue empty.
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Boots the machine with a default ScreenSize, so that the test can create a visible window and
// have it painted.
class LoggedWindow : public BootedMachine {
protected:
    LoggedWindow() : BootedMachine({.screen = ScreenSize{}}) {}
};

TEST_F(LoggedWindow, TheLogTellsADispatchedMessageFromASentOne)
{
    // The log is shared by the tests, so entries left from an earlier one would upset the order
    // checked below.
    EXPECT_TRUE(Log().empty()) << "the fixture starts with an empty log";
    // Zeroed, so the class has no background brush; WM_ERASEBKGND is still sent, and the log needs
    // no more than that.
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = instance;
    wc.lpszClassName = "Logged";
    ASSERT_NE(RegisterClass(&wc), 0);
    const HWND h = CreateWindow("Logged", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 80, 0, 0, instance, 0);
    ASSERT_NE(h, 0);
    // Creating and showing the window brings messages of its own, a first paint among them. They
    // are worked off and then cleared, so that the log holds just what the next calls cause.
    ASSERT_TRUE(Log().Pump());
    Log().clear();
    PostMessage(h, WM_USER, 7, 8);
    // Runs the window procedure before it returns, while the message posted above still waits.
    // That is why WM_USER + 2 comes first in the table though it was issued second.
    SendMessage(h, WM_USER + 2, 0, 0);
    // TRUE asks for the background to be erased, which makes BeginPaint send WM_ERASEBKGND. The
    // WM_PAINT itself is held back until the posted WM_USER has been taken.
    InvalidateRect(h, nullptr, TRUE);
    EXPECT_TRUE(Log().Pump());
    // Of narrows the log to these five messages. FollowsOrder allows no extra ones, so another
    // message that comes with painting, such as WM_NCPAINT, would otherwise break the match.
    EXPECT_TRUE(FollowsOrder(
        Log().Of(h, {WM_USER, WM_USER + 1, WM_USER + 2, WM_PAINT, WM_ERASEBKGND}),
        {
            Sent(h, WM_USER + 2), Posted(h, WM_USER, 7, 8), Sent(h, WM_USER + 1),  // sent inside the dispatched one
            Posted(h, WM_PAINT), Sent(h, WM_ERASEBKGND),                           // BeginPaint's, inside the paint
        }));
    // The quit message stays queued for the test's own loop.
    PostQuitMessage(4);
    // False says that Pump stopped at the quit message rather than at an empty queue.
    EXPECT_FALSE(Log().Pump());
    MSG msg;
    // GetMessage returns zero for WM_QUIT, and wParam carries the exit code 4 given to
    // PostQuitMessage, which proves that Pump did not use the message up.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 4);
}

}  // namespace
}  // namespace testsupport
