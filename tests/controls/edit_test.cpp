// The single-line edit under typing: random keys against a plain string model (text, selection,
// EN_CHANGE), the length limit, and scrolling that keeps the caret in the box.
#include <random>

#include "../dialogs/dialog_fixture.h"

namespace {

constexpr int16_t kEdit = 100;

// What the edit control should hold: the text and both ends of the selection.
struct EditModel {
    // Both offsets count characters and stay between 0 and text.size(). The anchor stands still
    // while Shift extends the selection and the caret moves, so the caret may be the lower of the
    // two: Shift with Left from 5 to 2 leaves anchor 5 and caret 2.
    std::string text;
    size_t anchor = 0;
    size_t caret = 0;
    // With the zero it starts from, type() refuses every character, so a test sets the limit
    // before it types.
    size_t limit = 0;
    int changes = 0;

    size_t start() const { return std::min(anchor, caret); }
    size_t end() const { return std::max(anchor, caret); }
    bool selection() const { return anchor != caret; }

    // Typing and both deletions come through here, so one edit counts as one change. start() on
    // the right is worked out from the old ends before either is assigned: in "hello" with 1-3
    // selected, "z" gives "hzlo" and both ends at 2. The count goes up even for an empty string,
    // so callers first make sure there is something to remove.
    void replace(const std::string& with)
    {
        text.replace(start(), end() - start(), with);
        anchor = caret = start() + with.size();
        ++changes;
    }
    void type(char c)
    {
        // The selected characters make room for the new one. At limit 24 a full text with 3
        // selected gives 24 - 3 + 1 = 22 and the key is taken; with none selected it gives 25, and
        // neither the text nor the change count moves.
        if (text.size() - (end() - start()) + 1 <= limit) {
            replace(std::string(1, c));
        }
    }
    void backspace()
    {
        // Without a selection the character before the caret is selected first, so both cases
        // share one removal. At position 0 nothing gets selected and no change is counted.
        if (!selection() && caret > 0) {
            anchor = caret - 1;
        }
        if (selection()) {
            replace("");
        }
    }
    void del()
    {
        // The mirror of backspace(): the character after the caret is selected, and at the end of
        // the text the key does nothing.
        if (!selection() && caret < text.size()) {
            anchor = caret + 1;
        }
        if (selection()) {
            replace("");
        }
    }
    void move(WORD vk, bool shift, bool ctrl = false)
    {
        // The Ctrl cases come before the one that collapses a selection, so a word move starts
        // from the caret even when text is selected. To the right, the rest of the word goes first
        // and then the spaces: in "ab  cd" from 1 the caret passes 2 and stops at 4.
        if (ctrl && vk == VK_RIGHT) {
            while (caret < text.size() && text[caret] != ' ') {
                ++caret;
            }
            while (caret < text.size() && text[caret] == ' ') {
                ++caret;
            }
        } else if (ctrl && vk == VK_LEFT) {
            // To the left the order is reversed, spaces and then the word, which ends at a word's
            // first letter: in "ab  cd" from 4 the caret passes 2 and stops at 0.
            while (caret > 0 && text[caret - 1] == ' ') {
                --caret;
            }
            while (caret > 0 && text[caret - 1] != ' ') {
                --caret;
            }
        } else if (!shift && selection() && (vk == VK_LEFT || vk == VK_RIGHT)) {
            // An arrow without Shift drops the selection at its near edge and goes no further:
            // with 2-5 selected, Left gives 2 and Right gives 5.
            caret = vk == VK_LEFT ? start() : end();
        } else if (vk == VK_LEFT) {
            // The offset is unsigned, so taking one from 0 would wrap round to a huge value.
            caret = caret > 0 ? caret - 1 : 0;
        } else if (vk == VK_RIGHT) {
            caret = std::min(caret + 1, text.size());
        } else if (vk == VK_HOME) {
            caret = 0;
        } else if (vk == VK_END) {
            caret = text.size();
        }
        // Bringing the anchor along is what drops the selection; with Shift it stays behind and
        // the selection grows or shrinks.
        if (!shift) {
            anchor = caret;
        }
    }
};

// Runs a dialog with one edit control and counts the notifications it sends. A test hands its
// steps to Script() first and then calls RunEdit(), which returns once a step has ended the
// dialog.
class EditTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddTemplate("EDIT", {
                                Control("Edit", "", kEdit, WS_BORDER | WS_TABSTOP, 5, 5, 60, 12),
                                Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 30, 40, 14),
                            });
    }

    // The init callback prepares the control before the first step runs.
    void RunEdit(std::function<void(HWND)> init = nullptr)
    {
        RunDialog("EDIT", [this, init](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                if (init) {
                    init(h);
                }
                // Cleared after init, so that an EN_CHANGE caused by the starting text does not
                // count as typing.
                changes = 0;
                // TRUE lets the dialog manager give the focus to the first tab stop, the edit
                // control, which is where the injected keys must go.
                return TRUE;
            }
            // In the 16-bit message wParam is the control's id, and the notification code is in
            // the high word of lParam.
            if (message == WM_COMMAND && wParam == kEdit) {
                changes += HIWORD(lParam) == EN_CHANGE;
                maxText += HIWORD(lParam) == EN_MAXTEXT;
            }
            return FALSE;
        });
    }

    std::string EditText() const
    {
        HWND edit = GetDlgItem(dialog, kEdit);
        // One more than the length, because GetWindowText counts the terminator in the buffer
        // size; the resize then cuts the string to the characters copied.
        std::string text(static_cast<size_t>(GetWindowTextLength(edit)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowText(edit, text.data(), static_cast<int16_t>(text.size()))));
        return text;
    }

    HWND dialog = 0;
    int changes = 0;
    int maxText = 0;
};

TEST_F(EditTest, RandomTypingMatchesAStringModel)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        EditModel model;
        model.limit = 24;
        std::vector<std::string> divergences;
        std::vector<std::function<void()>> steps;
        for (int step = 0; step < 150; ++step) {
            // The step number is captured by value because the loop has moved on by the time the
            // step runs. The rest is captured by reference and lives until RunEdit() has returned.
            steps.push_back([&, step] {
                // Injected keys reach the control after the step that queued them, so a step first
                // checks the result of the step before it. Step 0 has nothing to check.
                if (step > 0) {
                    DWORD sel = static_cast<DWORD>(SendDlgItemMessage(dialog, kEdit, EM_GETSEL, 0, 0));
                    if (EditText() != model.text || LOWORD(sel) != model.start() || HIWORD(sel) != model.end() ||
                        changes != model.changes) {
                        divergences.push_back("step " + std::to_string(step) + ": length " +
                                              std::to_string(EditText().size()) + " selection " +
                                              std::to_string(LOWORD(sel)) + "-" + std::to_string(HIWORD(sel)) +
                                              ", model length " + std::to_string(model.text.size()) + " selection " +
                                              std::to_string(model.start()) + "-" + std::to_string(model.end()));
                    }
                }
                // A few keys at a time, as a person types.
                int keys = std::uniform_int_distribution<int>(1, 4)(random);
                for (int k = 0; k < keys; ++k) {
                    int what = std::uniform_int_distribution<int>(0, 99)(random);
                    bool shift = std::uniform_int_distribution<int>(0, 2)(random) == 0;
                    static const WORD kMoves[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END};
                    if (what < 50) {
                        // Printable characters of the platform's code page, the upper half too.
                        int c = std::uniform_int_distribution<int>(0x20, 0xDE)(random);
                        // Skips 0x7F to 0x9F: 0x7F becomes 0xA0 and the highest draw, 0xDE,
                        // becomes 0xFF.
                        if (c >= 0x7F) {
                            c += 0x21;
                        }
                        if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
                            c = ' ';  // words for Ctrl and the arrows
                        }
                        emu::InjectChar(static_cast<BYTE>(c));
                        model.type(static_cast<char>(c));
                    } else if (what < 62) {
                        emu::InjectKeyStroke(VK_BACK);
                        model.backspace();
                    } else if (what < 72) {
                        emu::InjectKeyStroke(VK_DELETE);
                        model.del();
                    } else {
                        WORD vk = kMoves[std::uniform_int_distribution<int>(0, 3)(random)];
                        bool ctrl = std::uniform_int_distribution<int>(0, 3)(random) == 0;
                        emu::InjectKeyStroke(vk, shift, ctrl);
                        model.move(vk, shift, ctrl);
                    }
                }
            });
        }
        steps.push_back([&] { EndDialog(dialog, 0); });
        Script(steps);
        // Must be the same number as model.limit, or the two part as soon as the text is full.
        RunEdit([&](HWND h) { SendDlgItemMessage(h, kEdit, EM_LIMITTEXT, 24, 0); });
        // The message is built only on failure, so front() is not called on an empty vector.
        EXPECT_TRUE(divergences.empty()) << "seed " << seed << ": " << divergences.front();
        EXPECT_LE(model.text.size(), 24u);
    }
}

TEST_F(EditTest, TypingStopsAtTheDefaultLimitAndSaysSo)
{
    std::string typedPast;
    Script({
        [&] {
            emu::InjectKeyStroke(VK_END);
            for (int i = 0; i < 5; ++i) {
                emu::InjectChar('z');
            }
        },
        [&] {
            typedPast = EditText();
            EndDialog(dialog, 0);
        },
    });
    // Two short of 30000: of the five characters typed two fit, and the other three are refused
    // with one EN_MAXTEXT each.
    RunEdit([](HWND h) { SetDlgItemText(h, kEdit, std::string(29998, 'a').c_str()); });
    EXPECT_EQ(typedPast.size(), 30000u);
    EXPECT_EQ(typedPast.substr(29998), "zz");
    EXPECT_EQ(maxText, 3);
}

TEST_F(EditTest, LongTextScrollsSoTheCaretStaysInTheBox)
{
    // The caret is the only mark that reaches from the top of a line to its bottom: look for a
    // column of the client area that is dark for the font's whole height.
    auto caretColumn = [&]() -> int {
        HWND edit = GetDlgItem(dialog, kEdit);
        RECT r{};
        GetClientRect(edit, &r);
        HDC dc = GetDC(edit);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // The line of text is taken to be centred in the box, so the scan covers just the font's
        // height there.
        int top = std::max(0, (r.bottom - tm.tmHeight) / 2);
        int found = -1;
        for (int x = 0; x < r.right && found < 0; ++x) {
            bool dark = true;
            for (int y = top; y < top + tm.tmHeight && dark; ++y) {
                dark = GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(y)) == 0;
            }
            // The scan stops at the leftmost dark column; -1 means there was none.
            found = dark ? x : -1;
        }
        ReleaseDC(edit, dc);
        return found;
    };
    int atEnd = -1, atHome = -1;
    int width = 0;
    Script({
        [&] {
            for (int i = 0; i < 80; ++i) {
                emu::InjectChar(static_cast<BYTE>('a' + i % 26));
            }
        },
        [&] {
            atEnd = caretColumn();
            // Home takes effect after this step, so the column is measured again in the next one.
            emu::InjectKeyStroke(VK_HOME);
        },
        [&] {
            atHome = caretColumn();
            RECT r{};
            GetClientRect(GetDlgItem(dialog, kEdit), &r);
            width = r.right;
            EndDialog(dialog, 0);
        },
    });
    RunEdit();
    EXPECT_EQ(EditText().size(), 0u);  // the dialog is gone
    EXPECT_GT(atEnd, width / 2) << "the caret at the end of a long text stands at the right";
    EXPECT_LT(atEnd, width);
    // Needed beside the next check, which a result of -1 would pass.
    EXPECT_GE(atHome, 0);
    EXPECT_LT(atHome, 4) << "Home scrolls back to the first character";
}

TEST_F(EditTest, TheMousePlacesTheCaretDragsASelectionAndDoubleClickTakesAWord)
{
    std::vector<DWORD> got;
    auto sel = [&] { got.push_back(static_cast<DWORD>(SendDlgItemMessage(dialog, kEdit, EM_GETSEL, 0, 0))); };
    RECT box{};
    auto at = [&](int fromLeft) {
        // Screen coordinates, counted from the window's left edge with the border included. The
        // box is filled in by the first step, so this must not be called earlier.
        return POINT{static_cast<int16_t>(box.left + fromLeft), static_cast<int16_t>((box.top + box.bottom) / 2)};
    };
    const DWORD apart = 2000;  // clicks this far apart in time are no double click
    Script({
        [&] {
            GetWindowRect(GetDlgItem(dialog, kEdit), &box);
            POINT p = at(box.right - box.left - 4);  // right of the text: the end
            emu::InjectClick(p.x, p.y);
        },
        [&] {
            sel();
            POINT from = at(2), to = at(box.right - box.left - 4);  // drag over all of it
            emu::InjectMouseButton(from.x, from.y, true, false, apart);
            emu::InjectMouseMove(to.x, to.y);
            emu::InjectMouseButton(to.x, to.y, false);
        },
        [&] {
            sel();
            POINT p = at(2);
            emu::InjectClick(p.x, p.y, false, apart);  // a plain click drops the selection
        },
        [&] {
            sel();
            POINT p = at(2);
            emu::InjectClick(p.x, p.y, false, apart);
            emu::InjectClick(p.x, p.y);  // and a second one at once: the first word
        },
        [&] {
            sel();
            EndDialog(dialog, 0);
        },
    });
    RunEdit([](HWND h) { SetDlgItemText(h, kEdit, "abc de"); });
    // In order: the click past "abc de", the drag over it, the plain click at its start, and the
    // double click, which takes "abc" without the space after it.
    std::vector<DWORD> expected = {static_cast<DWORD>(MAKELONG(6, 6)), static_cast<DWORD>(MAKELONG(0, 6)),
                                   static_cast<DWORD>(MAKELONG(0, 0)), static_cast<DWORD>(MAKELONG(0, 3))};
    EXPECT_EQ(got, expected);
}

TEST_F(EditTest, SetSelAndGetSelFollowThePlatformsRules)
{
    std::vector<DWORD> got;
    Script({[&] {
        // The parameters are 16 bits wide so that -1 fills one word of the packed lParam.
        auto sel = [&](int16_t start, int16_t end) {
            SendDlgItemMessage(dialog, kEdit, EM_SETSEL, 0, MAKELONG(start, end));
            got.push_back(static_cast<DWORD>(SendDlgItemMessage(dialog, kEdit, EM_GETSEL, 0, 0)));
        };
        sel(1, 3);
        sel(4, 2);       // either order; GETSEL gives start first
        sel(0, 0x7FFF);  // all
        sel(2, -1);      // to the end
        sel(-1, 0);      // no selection, the caret stays
        EndDialog(dialog, 0);
    }});
    RunEdit([](HWND h) { SetDlgItemText(h, kEdit, "hello"); });
    // Each pair builds on the one before: the last call finds 2-5 selected with the caret at 5,
    // and so leaves 5-5. The 0x7FFF is cut to the length of "hello", 5.
    std::vector<DWORD> expected = {static_cast<DWORD>(MAKELONG(1, 3)), static_cast<DWORD>(MAKELONG(2, 4)),
                                   static_cast<DWORD>(MAKELONG(0, 5)), static_cast<DWORD>(MAKELONG(2, 5)),
                                   static_cast<DWORD>(MAKELONG(5, 5))};
    EXPECT_EQ(got, expected);
}

}  // namespace
