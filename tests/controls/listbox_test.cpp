// The list box: random LB_ messages, keys and clicks against a plain model of the items, the
// selection and the first item shown; the mouse's drag and double click; the look; the state dump.
#include <random>

#include "../dialogs/dialog_fixture.h"
#include "platform/script/script.h"
#include "platform/user/controls/listbox.h"

namespace {

constexpr int16_t kList = 100;

// What the list box should hold and show.
struct ListModel {
    // Runs parallel to data: insert() and erase() change both at the same index, and a reset has
    // to clear both.
    std::vector<std::string> items;
    std::vector<LRESULT> data;  // each item's LB_SETITEMDATA value
    // -1 stands for no selection, the same value LB_GETCURSEL returns then, so the two compare
    // directly.
    int selection = -1;
    // The item that keys start from. It outlives the selection: deleting the selected item clears
    // the selection but leaves a caret, which is 0 in an empty list.
    int caret = 0;
    int top = 0;
    // A placeholder until the first step has measured the real box; paging and scrolling depend on
    // it.
    int rows = 1;
    bool sorted = false;
    int changes = 0;  // LBN_SELCHANGE the parent should have had

    int count() const { return static_cast<int>(items.size()); }
    bool valid(int i) const { return i >= 0 && i < count(); }
    // The highest first row that still fills the box: 12 items in 5 rows give 7, and 3 items give
    // 0.
    int maxTop() const { return std::max(0, count() - rows); }
    // Scrolls by the least that brings the item into view. With top 0 and 5 rows, item 7 makes top
    // 3 and so becomes the last row; an item already shown moves nothing.
    void show(int i)
    {
        if (i < top) {
            top = i;
        } else if (i >= top + rows) {
            top = i - rows + 1;
        }
    }
    // An index out of range clears the selection but leaves the caret and the first row where they
    // were. byUser tells keys and clicks from messages, which do not notify the parent.
    void select(int i, bool byUser)
    {
        if (!valid(i)) {
            i = -1;
        }
        // Compared before the selection is overwritten; choosing the selected item again adds
        // nothing.
        changes += byUser && i != selection;
        selection = i;
        if (i >= 0) {
            caret = i;
            show(i);
        }
    }
    static std::string upper(std::string s)
    {
        for (char& c : s) {
            // std::toupper is undefined for negative values, which a plain char above 0x7F can
            // have.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return s;
    }
    int add(const std::string& text)
    {
        int at = count();
        if (sorted) {
            at = 0;
            // Case is ignored, and an equal text goes after those already there: adding "a1" to
            // "A1", "b2" puts it at index 1.
            while (at < count() && upper(items[static_cast<size_t>(at)]) <= upper(text)) {
                ++at;
            }
        }
        insert(at, text);
        return at;
    }
    // Here at runs from 0 to count(). The selection and the caret move up with their items, and
    // the first row shown stays as it is.
    void insert(int at, const std::string& text)
    {
        bool wasEmpty = items.empty();
        items.insert(items.begin() + at, text);
        data.insert(data.begin() + at, 0);
        if (selection >= at) {
            ++selection;
        }
        // In an empty list the caret is already 0 and belongs on the new item; moving it up would
        // put it at 1, past the end.
        if (!wasEmpty && caret >= at) {
            ++caret;
        }
    }
    // Needs a valid index. Deleting the selected item leaves no selection, while a caret on it
    // stays at the same index and so passes to the item that follows.
    void erase(int at)
    {
        items.erase(items.begin() + at);
        data.erase(data.begin() + at);
        if (selection == at) {
            selection = -1;
        } else if (selection > at) {
            --selection;
        }
        if (caret > at) {
            --caret;
        }
        // Deleting the last of 5 items with the caret on it brings the caret from 4 to 3. The
        // inner max keeps the upper bound at 0 for an empty list, since std::clamp requires the
        // bounds to be in order.
        caret = std::clamp(caret, 0, std::max(0, count() - 1));
        // A shorter list may no longer fill the box: 10 items in 5 rows with top 5 become 9, and
        // top drops to 4.
        top = std::clamp(top, 0, maxTop());
    }
    void key(WORD vk)
    {
        if (items.empty()) {
            return;
        }
        // A page is one row less than the box, so one row stays in view: 5 rows move by 4. The max
        // keeps a one-row box moving.
        int page = std::max(1, rows - 1);
        int to = caret;
        // With nothing selected, Up and Down select the caret's item itself and do not step away
        // from it.
        bool none = selection < 0;
        switch (vk) {
        case VK_UP:
            to = none ? caret : caret - 1;
            break;
        case VK_DOWN:
            to = none ? caret : caret + 1;
            break;
        case VK_PRIOR:
            to = caret - page;
            break;
        case VK_NEXT:
            to = caret + page;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count() - 1;
            break;
        default:
            break;
        }
        // A key that would pass either end stops there. If that item is already selected no change
        // is counted, though the list may still scroll back to it.
        select(std::clamp(to, 0, count() - 1), true);
    }
    void letter(char c)
    {
        // Begins after the caret and wraps; the last step, equal to count(), comes back to the
        // caret's own item. With 4 items and caret 2 the order is 3, 0, 1, 2. An empty list skips
        // the loop and with it the division by zero.
        for (int step = 1; step <= count(); ++step) {
            int i = (caret + step) % count();
            if (!items[static_cast<size_t>(i)].empty() &&
                upper(items[static_cast<size_t>(i)].substr(0, 1)) == upper(std::string(1, c))) {
                select(i, true);
                return;
            }
        }
    }
};

// Runs a dialog with one list box and keeps its notifications in the order they came. RunList()
// sets the window handles, so Send() and what is built on it work only from the init callback or a
// script step.
class ListBoxTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // One block of emulated memory serves for strings in both directions, so every string sent
        // or read overwrites the one before it. Text and terminator must fit in its 4096 bytes.
        strings = GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096));
        ASSERT_NE(strings, 0u);
    }

    void AddList(DWORD style, const std::string& name = "LIST")
    {
        AddTemplate(name, {
                              Control("ListBox", "", kList, style | WS_TABSTOP, 5, 5, 80, 43),
                              Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 5, 40, 14),
                          });
    }

    void RunList(std::function<void(HWND)> init = nullptr, const std::string& name = "LIST")
    {
        RunDialog(name.c_str(), [this, init](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                // Set before init runs, because init callbacks fill the list through Send().
                list = GetDlgItem(h, kList);
                if (init) {
                    init(h);
                }
                return TRUE;
            }
            if (message == WM_COMMAND && wParam == kList) {
                // Kept signed, so that a negative code such as LBN_ERRSPACE compares equal after
                // the same cast.
                notes.push_back(static_cast<int16_t>(HIWORD(lParam)));
            }
            return FALSE;
        });
    }

    // Strings go to the list box through emulated memory, as a program's would.
    LRESULT Send(UINT message, int wParam, const std::string& text)
    {
        // The extra byte carries the terminator.
        FarWrite(strings, text.c_str(), static_cast<DWORD>(text.size() + 1));
        return SendMessage(list, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(strings));
    }
    LRESULT Send(UINT message, int wParam = 0, LPARAM lParam = 0)
    {
        return SendMessage(list, message, static_cast<WPARAM>(wParam), lParam);
    }
    std::string ItemText(int index)
    {
        LRESULT length = Send(LB_GETTEXT, index, static_cast<LPARAM>(strings));
        // The random test's items are a letter and a number, so this text cannot match one and a
        // failed read shows up as a difference.
        if (length < 0) {
            return "<error>";
        }
        std::string text(static_cast<size_t>(length), '\0');
        FarRead(text.data(), strings, static_cast<DWORD>(length));
        return text;
    }
    int Rows()
    {
        RECT client{};
        GetClientRect(list, &client);
        // Whole rows only; the division drops a partly visible one.
        return client.bottom / static_cast<int>(Send(LB_GETITEMHEIGHT));
    }
    // Screen point of the middle of a row of the box.
    POINT RowPoint(int row)
    {
        POINT p{10, static_cast<int16_t>(row * Send(LB_GETITEMHEIGHT) + Send(LB_GETITEMHEIGHT) / 2)};
        ClientToScreen(list, &p);
        return p;
    }
    int Count(int16_t note) const { return static_cast<int>(std::count(notes.begin(), notes.end(), note)); }

    FARPTR strings = 0;
    HWND dialog = 0;
    HWND list = 0;
    std::vector<int16_t> notes;
};

TEST_F(ListBoxTest, RandomMessagesKeysAndClicksMatchAModel)
{
    for (DWORD style : {LBS_NOTIFY | WS_BORDER, LBS_NOTIFY | LBS_SORT | WS_BORDER}) {
        for (unsigned seed : {1u, 2u}) {
            // Each run needs a template of its own, because the style is part of it.
            std::string name = "LIST" + std::to_string(style) + "_" + std::to_string(seed);
            AddList(style, name);
            // The model starts from zero changes, while the fixture's list would still hold the
            // previous run's notifications.
            notes.clear();
            std::mt19937 random(seed);
            auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
            ListModel model;
            model.sorted = (style & LBS_SORT) != 0;
            std::vector<std::string> divergences;
            int scrolledTo = 0;  // the run must have scrolled for the test to mean much
            auto check = [&](int step) {
                scrolledTo = std::max(scrolledTo, model.top);
                std::string seen;
                bool same = Send(LB_GETCOUNT) == model.count() && Send(LB_GETCURSEL) == model.selection &&
                            Send(LB_GETTOPINDEX) == model.top && Send(LB_GETCARETINDEX) == model.caret &&
                            Count(LBN_SELCHANGE) == model.changes;
                // The items are read only if the counts and positions agree, and the loop ends at
                // the first difference.
                for (int i = 0; same && i < model.count(); ++i) {
                    same = ItemText(i) == model.items[static_cast<size_t>(i)] &&
                           Send(LB_GETITEMDATA, i) == model.data[static_cast<size_t>(i)];
                }
                if (!same) {
                    divergences.push_back(
                        "step " + std::to_string(step) + ": count " + std::to_string(Send(LB_GETCOUNT)) +
                        " selection " + std::to_string(Send(LB_GETCURSEL)) + " top " +
                        std::to_string(Send(LB_GETTOPINDEX)) + " caret " + std::to_string(Send(LB_GETCARETINDEX)) +
                        " changes " + std::to_string(Count(LBN_SELCHANGE)) + " first " + ItemText(0) + "; model " +
                        std::to_string(model.caret) + " " + std::to_string(model.changes) + " " +
                        (model.items.empty() ? "" : model.items[0]) + " " + std::to_string(model.count()) +
                        " selection " + std::to_string(model.selection) + " top " + std::to_string(model.top));
                }
            };
            std::vector<std::function<void()>> steps;
            for (int step = 0; step < 120; ++step) {
                steps.push_back([&, step] {
                    if (step == 0) {
                        // The box exists only once the dialog runs, so the model gets its row
                        // count here, before any key or click needs it.
                        model.rows = Rows();
                    } else if (divergences.empty()) {
                        check(step);
                    }
                    // One action per step: messages act at once but keys and clicks wait in the
                    // queue, and mixing them in a step could let a message overtake a key.
                    int what = pick(0, 99);
                    // Letters a to f in either case with a number up to 99, so that sorting and
                    // letter keys meet both cases and repeated first letters.
                    std::string text(1, static_cast<char>(pick(0, 1) ? 'a' + pick(0, 5) : 'A' + pick(0, 5)));
                    text += std::to_string(pick(0, 99));
                    // At 40 items the draw falls through to the branches below: an insertion in an
                    // unsorted box, a deletion in a sorted one.
                    if (what < 25 && model.count() < 40) {
                        EXPECT_EQ(Send(LB_ADDSTRING, 0, text), model.add(text));
                    } else if (what < 32 && !model.sorted) {  // a sorted box's items come through LB_ADDSTRING
                        // Reaches one step past both ends of the valid range: -1 appends, as
                        // count() does, and count() + 1 must fail.
                        int at = pick(-1, model.count() + 1);
                        LRESULT r = Send(LB_INSERTSTRING, at, text);
                        if (at > model.count()) {
                            EXPECT_EQ(r, LB_ERR);
                        } else {
                            model.insert(at == -1 ? model.count() : at, text);
                        }
                    } else if (what < 40) {
                        int at = pick(-1, model.count());
                        LRESULT r = Send(LB_DELETESTRING, at);
                        if (model.valid(at)) {
                            model.erase(at);
                            // LB_DELETESTRING returns the number of items left, so the model has
                            // to erase first.
                            EXPECT_EQ(r, model.count());
                        } else {
                            EXPECT_EQ(r, LB_ERR);
                        }
                    } else if (what < 43) {
                        int at = pick(-1, model.count());
                        // Puts the same number in both words, 5 becoming 0x00050005, so a lost
                        // half would show. The largest, 0x7FFF7FFF, is still positive and cannot
                        // be taken for LB_ERR.
                        LRESULT value = pick(0, 0x7FFF) * 0x10001;
                        EXPECT_EQ(Send(LB_SETITEMDATA, at, value), model.valid(at) ? LB_OKAY : LB_ERR);
                        if (model.valid(at)) {
                            model.data[static_cast<size_t>(at)] = value;
                        }
                    } else if (what < 46) {
                        int at = pick(-1, model.count());
                        EXPECT_EQ(Send(LB_SETCURSEL, at), model.valid(at) ? at : LB_ERR);
                        // An index out of range returns LB_ERR and also clears the selection. The
                        // message sends no LBN_SELCHANGE, hence false.
                        model.select(at, false);
                    } else if (what < 80) {
                        static const WORD kKeys[] = {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END};
                        WORD vk = kKeys[pick(0, 5)];
                        emu::InjectKeyStroke(vk);
                        model.key(vk);
                    } else if (what < 88) {
                        // Goes one letter beyond those the items begin with: "g" finds nothing and
                        // must change nothing.
                        char c = static_cast<char>('a' + pick(0, 6));
                        emu::InjectChar(static_cast<BYTE>(c));
                        model.letter(c);
                    } else if (what < 99) {
                        int row = pick(0, model.rows - 1);
                        POINT p = RowPoint(row);
                        emu::InjectClick(p.x, p.y, false, 1000);  // apart, so no double clicks
                        // The row may lie below the last item of a short list; such a click leaves
                        // the model as it is.
                        if (model.valid(model.top + row)) {
                            model.select(model.top + row, true);
                        }
                    } else {
                        Send(LB_RESETCONTENT);
                        model.items.clear();
                        model.data.clear();
                        // The change count is not reset, because the notifications already
                        // received stay in the fixture's list.
                        model.selection = -1;
                        model.caret = model.top = 0;
                    }
                });
            }
            steps.push_back([&] { EndDialog(dialog, 0); });
            Script(steps);
            RunList(nullptr, name);
            // With a single row, paging and scrolling would hardly be tested.
            ASSERT_GT(model.rows, 1);
            EXPECT_GT(scrolledTo, 0);
            EXPECT_TRUE(divergences.empty()) << "style " << style << " seed " << seed << ": " << divergences.front();
        }
    }
}

TEST_F(ListBoxTest, SearchesFindPrefixesFromTheItemAfterTheStartRoundTheEnd)
{
    // LBS_STANDARD brings both sorting and notifications, so the check for no LBN_SELCHANGE at the
    // end has a meaning.
    AddList(LBS_STANDARD);
    struct Case {
        int start;
        const char* text;
        bool exact;
        LRESULT found;
    } cases[] = {
        {-1, "b", false, 1},  {1, "b", false, 2},       {2, "b", false, 1},        {-1, "BETA", true, 2},
        {-1, "be", false, 2}, {-1, "z", false, LB_ERR}, {-1, "Bet", true, LB_ERR}, {40, "a", false, 0},
    };
    std::vector<LRESULT> found;
    LRESULT selected = 0;
    Script({[&] {
        for (const Case& c : cases) {
            found.push_back(Send(c.exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING, c.start, c.text));
        }
        selected = Send(LB_SELECTSTRING, -1, "gam");
        EndDialog(dialog, 0);
    }});
    RunList([this](HWND) {
        for (const char* item : {"gamma", "Beta", "alpha", "bark"}) {
            Send(LB_ADDSTRING, 0, item);
        }
    });
    // Sorted: alpha, bark, Beta, gamma.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(found[i], cases[i].found) << cases[i].text << " from " << cases[i].start;
    }
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(Count(LBN_SELCHANGE), 0);
}

TEST_F(ListBoxTest, DraggingPastTheBottomScrollsAndReportsOnceAtTheEnd)
{
    AddList(LBS_NOTIFY | WS_BORDER);
    int rows = 0;
    // The -1 is a count that cannot occur, so the later comparison with 0 fails if the step did
    // not run.
    LRESULT selectedWhileHeld = 0, topWhileHeld = 0, changesWhileHeld = -1;
    Script({
        [&] {
            rows = Rows();
            POINT p = RowPoint(0);
            POINT below = RowPoint(rows + 2);
            // The button stays down through this step and the next reading; the release comes at
            // the end of the following step.
            emu::InjectMouseButton(p.x, p.y, true);
            for (int i = 0; i < 4; ++i) {
                emu::InjectMouseMove(below.x, below.y, 50);
            }
        },
        [&] {
            selectedWhileHeld = Send(LB_GETCURSEL);
            topWhileHeld = Send(LB_GETTOPINDEX);
            changesWhileHeld = Count(LBN_SELCHANGE);
            POINT p = RowPoint(1);
            emu::InjectMouseButton(p.x, p.y, false);
        },
        [&] {
            POINT p = RowPoint(0);
            emu::InjectClick(p.x, p.y, false, 1000);
            emu::InjectClick(p.x, p.y);
        },
        [&] { EndDialog(dialog, 0); },
    });
    RunList([this](HWND) {
        for (int i = 0; i < 20; ++i) {
            Send(LB_ADDSTRING, 0, "item " + std::to_string(i));
        }
    });
    ASSERT_GT(rows, 1);
    // With 5 rows this is item 8. It stands in the last row, as top 4 shows items 4 to 8.
    EXPECT_EQ(selectedWhileHeld, rows - 1 + 4);  // one more item for each move below the box
    EXPECT_EQ(topWhileHeld, 4);
    EXPECT_EQ(changesWhileHeld, 0);
    // Released on row 1, the second click of a pair is a double click on row 0.
    EXPECT_EQ(notes, (std::vector<int16_t>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK, LBN_KILLFOCUS}));
}

TEST_F(ListBoxTest, WithoutNotifyTheParentHearsOnlyOfTheFocus)
{
    // Leaves out LBS_NOTIFY, so the key, the click and the double click below stay silent while
    // the focus codes still arrive.
    AddList(WS_BORDER);
    Script({
        [&] {
            emu::InjectKeyStroke(VK_DOWN);
            POINT p = RowPoint(1);
            emu::InjectClick(p.x, p.y, false, 1000);
            emu::InjectClick(p.x, p.y);
        },
        [&] { EndDialog(dialog, 0); },
    });
    RunList([this](HWND) {
        Send(LB_ADDSTRING, 0, "one");
        Send(LB_ADDSTRING, 0, "two");
    });
    EXPECT_EQ(notes, (std::vector<int16_t>{LBN_SETFOCUS, LBN_KILLFOCUS}));
}

TEST_F(ListBoxTest, BadIndexesAndPointersFailAndChangeNothing)
{
    AddList(LBS_NOTIFY | WS_BORDER);
    std::vector<LRESULT> results;
    Script({[&] {
        // A braced list is evaluated from left to right, so the count and the selection at its end
        // are read after the failed calls. With two items, 2 is the first bad index for an item
        // and 3 the first for an insertion.
        results = {Send(LB_GETTEXT, 5, static_cast<LPARAM>(strings)),
                   Send(LB_GETTEXT, 0, 0),
                   Send(LB_GETTEXTLEN, -1),
                   Send(LB_SETITEMDATA, 2, 9),
                   Send(LB_GETITEMDATA, 2),
                   Send(LB_SETTOPINDEX, 2),
                   Send(LB_INSERTSTRING, 3, "x"),
                   Send(LB_DELETESTRING, 2),
                   Send(LB_SETSEL, TRUE, 0),
                   Send(LB_GETCOUNT),
                   Send(LB_GETCURSEL)};
        EndDialog(dialog, 0);
    }});
    RunList([this](HWND) {
        Send(LB_ADDSTRING, 0, "one");
        Send(LB_ADDSTRING, 0, "two");
    });
    // The count is still 2; the last LB_ERR is LB_GETCURSEL reporting no selection.
    EXPECT_EQ(results, (std::vector<LRESULT>{LB_ERR, LB_ERR, LB_ERR, LB_ERR, LB_ERR, LB_ERR, LB_ERR, LB_ERR, LB_ERR, 2,
                                             LB_ERR}));
}

TEST_F(ListBoxTest, LooksLikeWindows31)
{
    AddList(LBS_NOTIFY | WS_BORDER);
    COLORREF background = 0, selected = 0, selectedText = 0, plainText = 0;
    bool focusDots = false, fieldIsWhite = true, integral = false;
    Script({
        [&] { emu::InjectKeyStroke(VK_DOWN); },
        [&] { emu::InjectKeyStroke(VK_DOWN); },
        [&] {
            RECT client{};
            GetClientRect(list, &client);
            int height = static_cast<int>(Send(LB_GETITEMHEIGHT));
            // The box shrinks to a whole number of rows, so no item is cut off at the bottom.
            integral = client.bottom % height == 0;
            HDC dc = GetDC(list);
            // The first sample lies in the corner below the two items, the second in the middle of
            // row 1, right of its text. The first Down selected item 0 and the second moved on to
            // item 1, which is why row 1 is highlighted.
            background = GetPixel(dc, static_cast<int16_t>(client.right - 2), static_cast<int16_t>(client.bottom - 2));
            selected = GetPixel(dc, static_cast<int16_t>(client.right - 4), static_cast<int16_t>(height + height / 2));
            // Somewhere in the selected row a pixel has the highlight's text colour; in the first
            // row, the window text's.
            for (int x = 2; x < 40; ++x) {
                for (int y = 1; y < height - 1; ++y) {
                    COLORREF a = GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(height + y));
                    COLORREF b = GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(y));
                    selectedText = a == GetSysColor(COLOR_HIGHLIGHTTEXT) ? a : selectedText;
                    plainText = b == GetSysColor(COLOR_WINDOWTEXT) ? b : plainText;
                }
            }
            // The dotted focus frame runs along the selected row's top edge.
            int changes = 0;
            for (int x = 1; x < 20; ++x) {
                // Neighbouring pixels are compared: of the 19 pairs, a dotted line differs in
                // nearly all and a solid one in none, so more than 10 means dots.
                changes += GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(height)) !=
                           GetPixel(dc, static_cast<int16_t>(x - 1), static_cast<int16_t>(height));
            }
            focusDots = changes > 10;
            // Starts below the two items, where nothing but the window colour may show.
            for (int y = 2 * height; y < client.bottom; ++y) {
                fieldIsWhite = fieldIsWhite && GetPixel(dc, 60, static_cast<int16_t>(y)) == GetSysColor(COLOR_WINDOW);
            }
            ReleaseDC(list, dc);
            EndDialog(dialog, 0);
        },
    });
    RunList([this](HWND) {
        Send(LB_ADDSTRING, 0, "first");
        Send(LB_ADDSTRING, 0, "second");
    });
    EXPECT_TRUE(integral);
    EXPECT_EQ(background, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(selected, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(selectedText, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(plainText, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_TRUE(focusDots);
    EXPECT_TRUE(fieldIsWhite);
}

TEST_F(ListBoxTest, TheStateDumpListsTheItems)
{
    AddList(LBS_NOTIFY | WS_BORDER);
    std::string dump;
    int rows = 0;
    Script({[&] {
        rows = Rows();
        // Selects item 1 before the dump, so that its line carries the mark looked for below.
        Send(LB_SETCURSEL, 1);
        dump = emu::script::DumpState({});
        EndDialog(dialog, 0);
    }});
    RunList([this](HWND) {
        for (int i = 0; i < 12; ++i) {
            Send(LB_ADDSTRING, 0, "item " + std::to_string(i));
        }
    });
    EXPECT_NE(dump.find("  ListBox 100 \"\" focus\n    item 0 \"item 0\"\n    item 1 \"item 1\" selected\n"),
              std::string::npos)
        << dump;
    // Items count from 0, so the one with index rows is the first below the box and must be marked
    // hidden.
    EXPECT_NE(dump.find("    item " + std::to_string(rows) + " \"item " + std::to_string(rows) + "\" hidden\n"),
              std::string::npos)
        << dump;
    // The last visible item guards the other side of that border.
    EXPECT_EQ(dump.find("item " + std::to_string(rows - 1) + "\" hidden"), std::string::npos) << dump;
}

}  // namespace

namespace {

TEST_F(ListBoxTest, AFullBoxRefusesTheNextItemAndSaysSo)
{
    AddList(LBS_NOTIFY | WS_BORDER);
    LRESULT refused = 0, count = 0;
    std::string first;
    Script({[&] {
        for (int i = 0; i < emu::user::kListBoxMaxItems; ++i) {
            Send(LB_ADDSTRING, 0, "x");
        }
        // Inserting at the front would push "x" to index 1, so reading item 0 afterwards shows
        // that the refused text did not get in.
        refused = Send(LB_INSERTSTRING, 0, "one more");
        count = Send(LB_GETCOUNT);
        first = ItemText(0);
        EndDialog(dialog, 0);
    }});
    RunList();
    EXPECT_EQ(refused, LB_ERRSPACE);
    EXPECT_EQ(count, emu::user::kListBoxMaxItems);
    EXPECT_EQ(first, "x");
    // Exactly one: filling the box up to its limit reports nothing, and the refused item reports
    // once.
    EXPECT_EQ(Count(static_cast<int16_t>(LBN_ERRSPACE)), 1);
}

}  // namespace
