// Message boxes: their layout (icon, text, a row of buttons below the text, centred; the box
// centred on the screen) and their keys; and the application-error box of a faulting task.
#include <cstdlib>

#include "dialog_fixture.h"

namespace {

// Drives real message boxes from the inside. A test gives its steps to Script before the call that
// opens the box; a step runs while the box is up, reads it, and injects the key or click that ends
// it. The checks mostly come after the call has returned, when the windows are gone, so whatever a
// step learns must be copied out into locals declared before the script. Inspect collects texts
// and rectangles into a Parts; IconOnScreen and Share work on the pixels instead.
struct Parts {
    HWND box = 0;
    RECT client{};
    RECT window{};
    RECT text{};  // in the box's client coordinates
    RECT icon{};  // empty when none
    // Label and client rectangle of each button, left to right once Inspect has sorted them;
    // labels keep their "&" mnemonic mark.
    std::vector<std::pair<std::string, RECT>> buttons;
    std::string caption;
};

// GetWindowRect answers in screen coordinates, so both corners are converted. The result can then
// be compared with the box's client rectangle, whose left and top are 0.
RECT InClient(HWND box, HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(box, &a);
    ScreenToClient(box, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Takes the open message box (the active window) apart through the public calls.
Parts Inspect()
{
    Parts p;
    p.box = GetActiveWindow();
    GetClientRect(p.box, &p.client);
    GetWindowRect(p.box, &p.window);
    char caption[128] = {};
    GetWindowText(p.box, caption, sizeof caption);
    p.caption = caption;
    for (HWND c = GetWindow(p.box, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        // Controls are told apart by what they answer to WM_GETDLGCODE, not by class name.
        auto code = static_cast<WORD>(SendMessage(c, WM_GETDLGCODE, 0, 0));
        char text[256] = {};
        GetWindowText(c, text, sizeof text);
        // The button test has to come first: the low style bits mean something else in each class,
        // and the value 3 that is SS_ICON for a static is BS_AUTOCHECKBOX for a button.
        if (code & DLGC_BUTTON) {
            p.buttons.emplace_back(text, InClient(p.box, c));
        } else if ((GetWindowLong(c, GWL_STYLE) & 0x0F) == SS_ICON) {
            p.icon = InClient(p.box, c);
        } else {
            // Whatever is neither button nor icon counts as the text; with several such children
            // the last one visited would win.
            p.text = InClient(p.box, c);
        }
    }
    // The child chain follows the Z-order, which need not be the order on the screen, so the
    // buttons are sorted by their left edge.
    std::sort(p.buttons.begin(), p.buttons.end(),
              [](const auto& a, const auto& b) { return a.second.left < b.second.left; });
    return p;
}

class MessageBoxTest : public DialogTest {};

TEST_F(MessageBoxTest, ButtonSitsBelowTheTextCentredAndTheBoxIsCentredOnTheScreen)
{
    Parts p;
    Script({[&] {
        p = Inspect();
        emu::InjectKeyStroke(VK_RETURN);
    }});
    int16_t result = MessageBox(0, "Cannot Access Arena Handle", "Error", MB_ICONEXCLAMATION);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(p.caption, "Error");
    ASSERT_EQ(p.buttons.size(), 1u);
    EXPECT_EQ(p.buttons[0].first, "OK");
    const RECT& ok = p.buttons[0].second;
    EXPECT_GE(ok.top, p.text.bottom);
    EXPECT_GE(ok.top, p.icon.bottom);
    // Left plus right is twice the button's centre, and client.right is twice the client's centre,
    // so no halves arise. The 1 allows for an odd pixel: a 60 wide button in a 201 wide client
    // lies at 70 to 130, and 200 differs from 201 by 1.
    EXPECT_LE(std::abs((ok.left + ok.right) - p.client.right), 1);
    // The icon stands left of the text, both inside the box.
    EXPECT_EQ(p.icon.right - p.icon.left, GetSystemMetrics(SM_CXICON));
    EXPECT_LE(p.icon.right, p.text.left);
    EXPECT_LE(p.text.right, p.client.right);
    EXPECT_LE(ok.bottom, p.client.bottom);
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_LE(std::abs((p.window.left + p.window.right) - screenW), 1);
    EXPECT_LE(std::abs((p.window.top + p.window.bottom) - screenH), 1);
    // The box must be destroyed, not just hidden, by the time MessageBox returns.
    EXPECT_FALSE(IsWindow(p.box));
}

TEST_F(MessageBoxTest, LineBreaksMakeLinesAndTheBoxGrowsWithTheText)
{
    Parts one, three;
    // One step for each box, in the order of the two calls below; each step has to close its own
    // box or the next call is never reached.
    Script({
        [&] {
            one = Inspect();
            emu::InjectKeyStroke(VK_RETURN);
        },
        [&] {
            three = Inspect();
            emu::InjectKeyStroke(VK_RETURN);
        },
    });
    MessageBox(0, "a", "Sort Results", MB_ICONHAND);
    MessageBox(0, "first line\nsecond line\nthe third and longest line", "Sort Results", MB_ICONHAND);
    TEXTMETRIC tm{};
    // A fresh screen DC has the system font selected, so these measures match the box only as long
    // as it draws its text in that font.
    HDC dc = GetDC(0);
    GetTextMetrics(dc, &tm);
    // 26 is the number of characters in the string; it must change along with the text.
    int longest = LOWORD(GetTextExtent(dc, "the third and longest line", 26));
    ReleaseDC(0, dc);
    // Exactly three line heights: no spacing between the lines and no room for a fourth.
    EXPECT_EQ(three.text.bottom - three.text.top, 3 * tm.tmHeight);
    EXPECT_GE(three.text.right - three.text.left, longest);
    EXPECT_GT(three.client.bottom, one.client.bottom);
    EXPECT_GE(three.buttons.at(0).second.top, three.text.bottom);
}

TEST_F(MessageBoxTest, AHugeTextKeepsTheBoxOnTheScreen)
{
    std::string text;
    // The lines come to 28,890 characters and the long word adds 500, so the whole text of 29,390
    // still fits a signed 16-bit length.
    for (int i = 0; i < 3000; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    text += std::string(500, 'W');  // one word wider than the screen
    Parts p;
    Script({[&] {
        p = Inspect();
        emu::InjectKeyStroke(VK_RETURN);
    }});
    EXPECT_EQ(MessageBox(0, text.c_str(), "Big", MB_OK), IDOK);
    EXPECT_GE(p.window.left, 0);
    EXPECT_GE(p.window.top, 0);
    EXPECT_LE(p.window.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(p.window.bottom, GetSystemMetrics(SM_CYSCREEN));
    ASSERT_EQ(p.buttons.size(), 1u);
    // Keeping the box on the screen is not enough: the text must give way so that the button stays
    // inside the client area.
    EXPECT_LE(p.buttons[0].second.bottom, p.client.bottom);
}

// One row of the key table: the box's style, the keys pressed in order, and the expected return
// value and button labels. A result of 99 means that no key closed the box.
struct KeyCase {
    const char* what;
    UINT style;
    std::vector<WORD> keys;
    int16_t result;
    std::vector<std::string> labels;
};

class MessageBoxKeysTest : public MessageBoxTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MessageBoxKeysTest, KeysChooseAButton)
{
    const KeyCase& c = GetParam();
    std::vector<std::string> labels;
    // The second step gets its turn only if the box outlives the keys. It ends the box with 99,
    // which is no button's id, so a key that does nothing gives a wrong or expected number instead
    // of a test that hangs.
    Script({
        [&] {
            // The loop's range is a member of the temporary Parts, which keeps the whole Parts
            // alive until the loop ends. A function returning a reference into the temporary would
            // not do so. The labels are read before any key can close the box.
            for (const auto& b : Inspect().buttons) {
                labels.push_back(b.first);
            }
            for (WORD vk : c.keys) {
                emu::InjectKeyStroke(vk);
            }
        },
        [&] { EndDialog(GetActiveWindow(), 99); },  // still open: the keys chose nothing
    });
    EXPECT_EQ(MessageBox(0, "Question?", "Box", c.style), c.result) << c.what;
    EXPECT_EQ(labels, c.labels) << c.what;
}

// Esc gives IDCANCEL where there is a Cancel button and IDOK where OK stands alone; a Yes/No box
// has neither way out, hence 99. Tab moves the focus from OK to Cancel, so the Enter after it
// gives IDCANCEL. The letter N works without Alt.
INSTANTIATE_TEST_SUITE_P(
    MessageBoxes, MessageBoxKeysTest,
    ::testing::Values(KeyCase{"Enter on OK", MB_OK, {VK_RETURN}, IDOK, {"OK"}},
                      KeyCase{"Esc with only OK", MB_OK, {VK_ESCAPE}, IDOK, {"OK"}},
                      KeyCase{"Space on OK", MB_OK | MB_ICONHAND, {VK_SPACE}, IDOK, {"OK"}},
                      KeyCase{"Esc with Cancel", MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL, {"OK", "Cancel"}},
                      KeyCase{"Tab then Enter", MB_OKCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL, {"OK", "Cancel"}},
                      KeyCase{"Enter on Yes", MB_YESNO | MB_ICONQUESTION, {VK_RETURN}, IDYES, {"&Yes", "&No"}},
                      KeyCase{"N for No", MB_YESNO, {'N'}, IDNO, {"&Yes", "&No"}},
                      KeyCase{"Esc without Cancel does nothing", MB_YESNO, {VK_ESCAPE}, 99, {"&Yes", "&No"}}));

TEST_F(MessageBoxTest, AClickOnTheButtonChoosesIt)
{
    Script({[&] {
        Parts p = Inspect();
        // The button's control id is the value that MessageBox returns for it, so it can be looked
        // up by IDCANCEL.
        HWND cancel = GetDlgItem(p.box, IDCANCEL);
        RECT r{};
        // The click is injected in screen coordinates, so this rectangle is used as it is, without
        // InClient.
        GetWindowRect(cancel, &r);
        emu::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }});
    EXPECT_EQ(MessageBox(0, "Go on?", "Box", MB_OKCANCEL), IDCANCEL);
}

TEST_F(MessageBoxTest, AFaultInATaskShowsTheApplicationErrorBox)
{
    Parts p;
    std::string text;
    Script({[&] {
        p = Inspect();
        HWND box = p.box;
        for (HWND c = GetWindow(box, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
            // Parts keeps only the rectangle of the text, so the children are walked again, with
            // the same tests as in Inspect, to get its wording.
            if (!(SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) &&
                (GetWindowLong(c, GWL_STYLE) & 0x0F) != SS_ICON) {
                text = TextOf(c);
            }
        }
        emu::InjectKeyStroke(VK_RETURN);
    }});
    // The lambda would return 0 if the read went through, so the exit code shows that the fault
    // ended the task. The box is shown before RunAsTask returns, which is why the script is set
    // first.
    int code = emu::RunAsTask(instance, [] {
        FarReadWord(MAKELP(0x0F77, 0x0010));  // a selector that names nothing
        return 0;
    });
    EXPECT_EQ(code, emu::kFaultedTaskExitCode);
    EXPECT_EQ(p.caption, "Application Error");
    EXPECT_NE(text.find("General Protection Fault"), std::string::npos) << text;
    // The address appears as selector:offset in four-digit hex, just as it was passed to MAKELP.
    EXPECT_NE(text.find("0F77:0010"), std::string::npos) << text;
    EXPECT_EQ(text.find(emu::ModuleDefinition{}.name), 0u) << text;  // the faulting module first
    // Parts starts with an empty icon rectangle, so a right edge other than 0 means that an icon
    // was found.
    EXPECT_NE(p.icon.right, 0);
}

// The icon of the open message box as the screen shows it, row by row.
using IconPicture = std::vector<std::vector<COLORREF>>;
// Reads the pixels by screen position, so whatever shows through around the icon is included. The
// result is indexed [y][x] from the icon's top left corner and is empty when the box has no icon.
// It has to run while the box is still up.
IconPicture IconOnScreen(HWND box)
{
    IconPicture picture;
    for (HWND c = GetWindow(box, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLong(c, GWL_STYLE) & 0x0F) != SS_ICON) {
            continue;
        }
        RECT r{};
        GetWindowRect(c, &r);
        for (int y = r.top; y < r.bottom; ++y) {
            picture.emplace_back();
            for (int x = r.left; x < r.right; ++x) {
                picture.back().push_back(emu::ScreenPixel(x, y));
            }
        }
    }
    return picture;
}

// The fraction of pixels with exactly this colour, so near shades don't count. An empty picture
// gives 0 rather than a division by zero.
double Share(const IconPicture& picture, COLORREF colour)
{
    int n = 0, all = 0;
    for (const auto& row : picture) {
        for (COLORREF c : row) {
            n += c == colour ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0 : static_cast<double>(n) / all;
}

constexpr COLORREF kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

TEST_F(MessageBoxTest, TheStopIconIsARedOctagonWithStopOnIt)
{
    IconPicture icon;
    Script({[&] {
        icon = IconOnScreen(GetActiveWindow());
        emu::InjectKeyStroke(VK_RETURN);
    }});
    MessageBox(0, "Cannot Free Heap", "Error", MB_ICONSTOP);
    const int size = GetSystemMetrics(SM_CXICON);
    // An assertion, since the fixed indices below would run outside a smaller or empty picture.
    ASSERT_EQ(icon.size(), static_cast<size_t>(size));
    const COLORREF ground = icon[0][0];  // the corners are cut off: the box shows through
    EXPECT_EQ(icon[0][size - 1], ground);
    EXPECT_EQ(icon[size - 1][0], ground);
    EXPECT_GT(Share(icon, kRed), 0.45);
    // The outline: flat sides along all four edges of the icon, joined by straight 45-degree
    // cuts (the leftmost pixel of the sign moves by at most one from row to row).
    int previous = -1;
    for (int y = 0; y < size; ++y) {
        int left = 0;
        // The bound is tested before the pixel is read; a row that is all ground leaves left equal
        // to size, which the assertion below catches before it is used as an index.
        while (left < size && icon[y][left] == ground) {
            ++left;
        }
        ASSERT_LT(left, size) << "row " << y << " of the sign is empty";
        EXPECT_EQ(icon[y][left], kBlack) << "row " << y;
        // The first row has nothing to compare with; previous is still -1 there.
        if (previous >= 0) {
            EXPECT_LE(std::abs(left - previous), 1) << "row " << y;
        }
        previous = left;
    }
    for (COLORREF edge : {icon[0][size / 2], icon[size - 1][size / 2], icon[size / 2][0], icon[size / 2][size - 1]}) {
        EXPECT_EQ(edge, kBlack) << "the flat sides lie on the icon's edges";
    }
    // "STOP": across the middle rows, the white of the letters falls into four columns of
    // letters with red between them.
    int letters = 0;
    bool inLetter = false;
    // The four columns on either side are left out to keep clear of the sign's edge. For a 32
    // pixel icon this scans columns 4 to 27 over rows 12 to 20.
    for (int x = 4; x < size - 4; ++x) {
        bool white = false;
        for (int y = size / 2 - 4; y <= size / 2 + 4; ++y) {
            white = white || icon[y][x] == kWhite;
        }
        // Counts only the step from a column without white to one with it, so a letter several
        // columns wide counts once: columns 0 1 1 0 1 give 2. Letters that touched would be
        // counted as one.
        letters += white && !inLetter ? 1 : 0;
        inLetter = white;
    }
    EXPECT_EQ(letters, 4);
}

// The other three, as Windows 3.1 drew them: a round badge with its mark in the middle.
TEST_F(MessageBoxTest, TheOtherIconsAreRoundBadgesInTheirColours)
{
    struct Case {
        UINT style;
        // Here ground is the badge's own colour, not the box showing through as in the test of the
        // stop icon.
        COLORREF ground, mark;
    };
    const Case cases[] = {
        {MB_ICONEXCLAMATION, RGB(255, 255, 0), kBlack},  // a black exclamation mark on yellow
        {MB_ICONQUESTION, RGB(0, 255, 0), kWhite},       // a white question mark on green
        {MB_ICONASTERISK, RGB(0, 0, 255), kWhite},       // a white "i" on blue
    };
    for (const Case& c : cases) {
        IconPicture icon;
        Script({[&] {
            icon = IconOnScreen(GetActiveWindow());
            emu::InjectKeyStroke(VK_RETURN);
        }});
        MessageBox(0, "Text", "Box", c.style);
        ASSERT_FALSE(icon.empty()) << std::hex << c.style;
        const int size = static_cast<int>(icon.size());
        // The shares are lower bounds only: of the 1024 pixels of a 32 by 32 icon, at least 410
        // must have the badge's colour and 31 the mark's.
        EXPECT_GT(Share(icon, c.ground), 0.4) << std::hex << c.style;
        EXPECT_GT(Share(icon, c.mark), 0.03) << std::hex << c.style;
        // The mark has to cover the very centre pixel, [16][16] in a 32 pixel icon.
        EXPECT_EQ(icon[size / 2][size / 2], c.mark) << std::hex << c.style;
        EXPECT_EQ(icon[1][1], icon[0][0]) << "round: the corners show the box, " << std::hex << c.style;
    }
}

}  // namespace
