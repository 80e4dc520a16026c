// DialogBox as a modal loop: EndDialog's value, controls readable after EndDialog, the owner
// disabled while the dialog runs and active again afterwards, windows underneath repainting, and
// the number rules of GetDlgItemInt / SetDlgItemInt.
#include "dialog_fixture.h"

namespace {

// Runs a small number dialog through DialogBox and checks what the modal loop does for its caller,
// its owner and its dialog procedure. Scripted steps look at the dialog while it is up; results go
// into locals or the two owner counters and are compared after DialogBox returns. Tests that need
// nothing typed end the dialog during WM_INITDIALOG or let the empty script end the input. Some
// need a real owner window, which MakeOwner creates with a procedure that counts paints and
// clicks.
constexpr int16_t kEdit = 100;

// Globals, because the window procedure is a plain function with no test object to reach; SetUp
// clears them so that one test's counts don't leak into the next.
int g_ownerPaints = 0;
int g_ownerClicks = 0;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ++g_ownerPaints;
        PAINTSTRUCT ps;
        // BeginPaint validates the update region. Without it the window would stay invalid and
        // WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        ++g_ownerClicks;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class ModalTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddTemplate("NUMBER", {
                                  Control("Edit", "", kEdit, WS_BORDER | WS_TABSTOP, 5, 5, 60, 12),
                                  Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 30, 40, 14),
                                  Control("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 30, 40, 14),
                              });
        g_ownerPaints = 0;
        g_ownerClicks = 0;
    }

    HWND MakeOwner()
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = instance;
        // A system colour given as a class brush is its index plus one, so that index 0 is not
        // taken for no brush.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "Owner";
        RegisterClass(&wc);
        HWND owner = CreateWindow("Owner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 600, 440, 0, 0, instance, 0);
        ShowWindow(owner, SW_SHOWNORMAL);
        // Paints the owner at once, so this first paint is counted before a test takes its
        // starting count.
        UpdateWindow(owner);
        return owner;
    }
};

// The typed digits fill the empty edit and Enter presses OK. The reads come after EndDialog on
// purpose: 1234 can come back only if the controls live on until the procedure has returned.
TEST_F(ModalTest, EndDialogOnlyMarksTheDialogSoItsControlsCanStillBeRead)
{
    HWND dialog = 0;
    UINT readAfterEnd = 0;
    BOOL translated = FALSE;
    BOOL stillThere = FALSE;
    Script({[&] {
        for (char c : std::string("1234")) {
            emu::InjectChar(static_cast<BYTE>(c));
        }
        emu::InjectKeyStroke(VK_RETURN);
    }});
    int16_t result = RunDialog("NUMBER", [&](HWND h, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            dialog = h;
            return TRUE;
        }
        if (message == WM_COMMAND && wParam == IDOK) {
            EndDialog(h, 77);
            readAfterEnd = GetDlgItemInt(h, kEdit, &translated, FALSE);
            stillThere = IsWindow(GetDlgItem(h, kEdit));
        }
        return FALSE;
    });
    EXPECT_EQ(result, 77);
    EXPECT_EQ(readAfterEnd, 1234u);
    EXPECT_TRUE(translated);
    EXPECT_TRUE(stillThere);
    EXPECT_FALSE(IsWindow(dialog));  // gone once DialogBox has returned
}

TEST_F(ModalTest, TheProcedureHearsOfTheDialogsLifeInOrder)
{
    struct Heard {
        UINT message;
        WPARAM wParam;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    Script({[&] { emu::InjectKeyStroke(VK_RETURN); }});
    RunDialog("NUMBER", [&](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        bool click = message == WM_COMMAND && HIWORD(lParam) == BN_CLICKED;
        if (message == WM_INITDIALOG || click || message == WM_DESTROY || message == WM_NCDESTROY) {
            // wParam is kept for the click alone; WM_INITDIALOG carries a window handle there,
            // which a fixed expected list could not match.
            heard.push_back({message, click ? wParam : WPARAM{0}});
        }
        if (click) {
            EndDialog(h, 1);
        }
        return message == WM_INITDIALOG;
    });
    const std::vector<Heard> expected = {{WM_INITDIALOG, 0}, {WM_COMMAND, IDOK}, {WM_DESTROY, 0}, {WM_NCDESTROY, 0}};
    EXPECT_EQ(heard, expected);
}

// FALSE from WM_INITDIALOG tells the dialog manager that the focus has been set. With TRUE it
// would move it to the edit, the first tab stop.
TEST_F(ModalTest, AProcedureThatSetsTheFocusItselfKeepsIt)
{
    int16_t focus = 0;
    Script({[&] {
        focus = GetDlgCtrlID(GetFocus());
        emu::InjectKeyStroke(VK_ESCAPE);
    }});
    RunDialog("NUMBER", [&](HWND h, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            SetFocus(GetDlgItem(h, IDCANCEL));
            return FALSE;
        }
        if (message == WM_COMMAND && wParam == IDCANCEL) {
            EndDialog(h, 0);
        }
        return FALSE;
    });
    EXPECT_EQ(focus, IDCANCEL);
}

TEST_F(ModalTest, TheOwnerIsDisabledWhileTheDialogRunsAndRepaintsUnderneath)
{
    HWND owner = MakeOwner();
    ASSERT_NE(owner, 0);
    HWND dialog = 0;
    // Starts as TRUE, so the check below fails if the step that reads it does not run.
    BOOL enabledDuring = TRUE;
    int paintsBefore = 0;
    int paintsAfterInvalidate = 0;
    HWND activeDuring = 0;
    Script({
        [&] {
            enabledDuring = IsWindowEnabled(owner);
            activeDuring = GetActiveWindow();
            paintsBefore = g_ownerPaints;
            // The paint this asks for has to be dispatched by the dialog's own modal loop; the
            // next step compares the count.
            InvalidateRect(owner, nullptr, TRUE);
        },
        [&] {
            paintsAfterInvalidate = g_ownerPaints;
            // A click on the owner, clear of the dialog, goes nowhere while the dialog is up.
            RECT r{};
            GetWindowRect(owner, &r);
            // The owner is 600 by 440 at the screen origin, so this clicks at 580, 420.
            emu::InjectClick(r.right - 20, r.bottom - 20);
        },
        [&] { emu::InjectKeyStroke(VK_ESCAPE); },
    });
    int16_t result = RunDialog(
        "NUMBER",
        [&](HWND h, UINT message, WPARAM wParam, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                return TRUE;
            }
            if (message == WM_COMMAND && wParam == IDCANCEL) {
                EndDialog(h, 0);
            }
            return FALSE;
        },
        owner);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(activeDuring, dialog);
    EXPECT_GT(paintsAfterInvalidate, paintsBefore);
    EXPECT_EQ(g_ownerClicks, 0);
    // Both are DialogBox's work on the way out: the owner takes input again and becomes the active
    // window.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(ModalTest, TheTemplatePlacesTheClientAreaRelativeToTheOwnersClientArea)
{
    HWND owner = MakeOwner();
    POINT ownerOrigin{0, 0};
    ClientToScreen(owner, &ownerOrigin);
    POINT dialogOrigin{0, 0};
    RECT client{};
    Script({});
    RunDialog(
        "NUMBER",
        [&](HWND h, UINT message, WPARAM, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG) {
                ClientToScreen(h, &dialogOrigin);
                GetClientRect(h, &client);
                EndDialog(h, 0);
            }
            return FALSE;
        },
        owner);
    // The base units, measured as the dialog manager measures them.
    HDC dc = GetDC(0);
    // Average letter width, rounded: dividing the width of 52 letters by 26 gives twice the
    // average, and adding 1 before halving rounds it. A width of 420 gives 16, then 17 / 2 = 8.
    int cx = (LOWORD(GetTextExtent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52)) / 26 + 1) / 2;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(0, dc);
    // AddTemplate places the dialog at 10, 10 with a size of 160 by 100 dialog units; a unit is a
    // quarter of the base width across and an eighth of the base height down. With a base of 8 by
    // 16 that makes an offset of 20, 20 and a client area of 320 by 200.
    EXPECT_EQ(dialogOrigin.x - ownerOrigin.x, 10 * cx / 4);
    EXPECT_EQ(dialogOrigin.y - ownerOrigin.y, 10 * tm.tmHeight / 8);
    EXPECT_EQ(client.right, 160 * cx / 4);
    EXPECT_EQ(client.bottom, 100 * tm.tmHeight / 8);
}

// The empty script ends the input at the first wait and the procedure does not call EndDialog, so
// the 0 comes from the loop itself. GetMessage must still find WM_QUIT afterwards, or an outer
// message loop would not learn that it should end.
TEST_F(ModalTest, EndOfInputEndsTheDialogAsCancelledAndKeepsTheQuitMessage)
{
    Script({});
    int16_t result = RunDialog("NUMBER", [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; });
    EXPECT_EQ(result, 0);
    MSG msg{};
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(ModalTest, AFreedProcedureInstanceFaultsTheTaskAndLeavesNoDialogBehind)
{
    // Calls DialogBox directly below, because RunDialog would make a live instance of its own.
    FARPROC proc = MakeProcInstance(TestDialogProc, instance);
    FreeProcInstance(proc);
    std::string caption;
    // -1 means that the step did not run, which the final comparison with 0 would catch.
    int dialogsLeft = -1;
    Script({[&] {
        caption = TextOf(GetActiveWindow());
        dialogsLeft = 0;
        // Walks the top-level windows and counts those with the template's caption "Test", while
        // the error box is still waiting for its Enter.
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
            dialogsLeft += TextOf(w) == "Test";
        }
        emu::InjectKeyStroke(VK_RETURN);
    }});
    int code = emu::RunAsTask(instance, [&] { return static_cast<int>(DialogBox(instance, "NUMBER", 0, proc)); });
    EXPECT_EQ(code, emu::kFaultedTaskExitCode);
    EXPECT_EQ(caption, "Application Error");
    EXPECT_EQ(dialogsLeft, 0);
}

// -1 keeps a dialog that could not be created apart from a cancelled one, which gives 0.
TEST_F(ModalTest, AMissingTemplateGivesMinusOne) { EXPECT_EQ(RunDialog("NOSUCHDIALOG", nullptr), -1); }

TEST_F(ModalTest, GetDlgItemIntReadsUnsignedAndSignedDecimal)
{
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    // Values must fit 16 bits: up to 65535 unsigned, -32768 to 32767 signed, with negatives
    // returned as their bit pattern, so -1 is 0xFFFF. Blanks around the digits are accepted; a
    // stray letter, a lone minus sign or an overflow gives 0 and FALSE.
    const Case cases[] = {
        {"", FALSE, 0, FALSE},         {"0", FALSE, 0, TRUE},
        {"65535", FALSE, 65535, TRUE}, {"65536", FALSE, 0, FALSE},
        {"12a", FALSE, 0, FALSE},      {" 7", FALSE, 7, TRUE},
        {"7 ", FALSE, 7, TRUE},        {"-1", FALSE, 0, FALSE},
        {"   ", FALSE, 0, FALSE},      {"99999999999", FALSE, 0, FALSE},
        {"-1", TRUE, 0xFFFF, TRUE},    {"-32768", TRUE, 0x8000, TRUE},
        {"32767", TRUE, 32767, TRUE},  {"32768", TRUE, 0, FALSE},
        {"-32769", TRUE, 0, FALSE},    {"-", TRUE, 0, FALSE},
    };
    std::vector<std::pair<UINT, BOOL>> got;
    std::vector<std::string> written;
    Script({});
    RunDialog("NUMBER", [&](HWND h, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            for (const Case& c : cases) {
                SetDlgItemText(h, kEdit, c.text);
                // Neither TRUE nor FALSE, so a call that leaves the flag unwritten shows up as a
                // mismatch.
                BOOL translated = 2;
                UINT value = GetDlgItemInt(h, kEdit, &translated, c.isSigned);
                got.emplace_back(value, translated);
            }
            GetDlgItemInt(h, kEdit, nullptr, FALSE);  // no flag asked for: nothing written
            SetDlgItemInt(h, kEdit, 65535, FALSE);
            written.push_back(TextOf(GetDlgItem(h, kEdit)));
            // The last argument makes the value signed, so the text gets a minus sign instead of a
            // large positive number.
            SetDlgItemInt(h, kEdit, static_cast<UINT>(-5), TRUE);
            written.push_back(TextOf(GetDlgItem(h, kEdit)));
            EndDialog(h, 0);
        }
        return FALSE;
    });
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, cases[i].value) << '"' << cases[i].text << '"';
        EXPECT_EQ(got[i].second, cases[i].translated) << '"' << cases[i].text << '"';
    }
    EXPECT_EQ(written, (std::vector<std::string>{"65535", "-5"}));
}

}  // namespace
