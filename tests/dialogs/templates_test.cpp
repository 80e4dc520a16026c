// Tarvel's six dialog templates, opened with DialogBox as the program opens them: every control
// is made with the template's class, id, text and style, at the template's place converted from
// dialog units with the system font's base units. With TARVEL_SCREENSHOT_DIR set, a PNG of each
// open dialog is written there for a look by eye.
#include <strings.h>
#include <cstdlib>

#include "dialog_fixture.h"
#include "platform/display/screenshot.h"

namespace {

// Compares dialogs as they open with the template data they are made from. TemplateNamed fetches
// the expected data, MeasureBaseUnits gives the factors that turn dialog units into pixels, and
// the dialog procedure does the comparing on WM_INITDIALOG, when all the controls exist. A
// scripted step then ends the dialog so that RunDialog can return.
struct Units {
    int cx;
    int cy;
};

// The width is the average over the 52 letters, rounded to the nearest pixel: a total of 390 gives
// 390 / 26 = 15, then (15 + 1) / 2 = 8, for an average of 7.5.
Units MeasureBaseUnits()
{
    HDC dc = GetDC(0);
    int letters = LOWORD(GetTextExtent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(0, dc);
    return {(letters / 26 + 1) / 2, tm.tmHeight};
}

// What WM_GETDLGCODE says about a control's kind, for the classes the templates use.
WORD KindOf(const std::string& cls)
{
    if (strcasecmp(cls.c_str(), "edit") == 0) {
        return DLGC_HASSETSEL;
    }
    if (strcasecmp(cls.c_str(), "static") == 0) {
        return DLGC_STATIC;
    }
    // Every other class is taken for a button, so a template with a list box, say, would need a
    // branch of its own here.
    return DLGC_BUTTON;
}

// Ignores case, and returns nullptr when no name matches. The loop variable must stay a reference,
// since the returned pointer leads to the element itself.
const emu::res::DialogTemplate* TemplateNamed(const char* name)
{
    for (const auto& t : emu::ProgramResources().dialogs) {
        if (strcasecmp(t.name.text.c_str(), name) == 0) {
            return &t;
        }
    }
    return nullptr;
}

class TarvelTemplatesTest : public DialogTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // These are the same resources that TemplateNamed reads, so the dialog and the expected
        // values have one source.
        emu::AttachResources(instance, emu::ProgramResources());
    }
};

TEST_P(TarvelTemplatesTest, ControlsComeOutAsTheTemplateSays)
{
    const char* name = GetParam();
    const emu::res::DialogTemplate* t = TemplateNamed(name);
    ASSERT_NE(t, nullptr) << name;
    const Units units = MeasureBaseUnits();
    const char* shots = std::getenv("TARVEL_SCREENSHOT_DIR");
    HWND dialog = 0;
    // Runs once the dialog is up, after WM_INITDIALOG has filled in the handle; the picture has to
    // be taken before EndDialog.
    Script({[&] {
        if (shots != nullptr) {
            emu::display::SaveScreenshot(std::string(shots) + "/" + name + ".png");
        }
        EndDialog(dialog, 0);
    }});
    int16_t result = RunDialog(name, [&](HWND h, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message != WM_INITDIALOG) {
            return FALSE;
        }
        dialog = h;
        EXPECT_EQ(TextOf(h), t->caption);
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the masked values are compared
        // rather than tested for non-zero.
        EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(t->style & WS_CAPTION));
        RECT client{};
        GetClientRect(h, &client);
        // A dialog unit is a quarter of the base width and an eighth of the base height.
        // Multiplying first keeps the fraction until the end: 5 units at a base width of 7 give 35
        // / 4 = 8, where 5 * (7 / 4) would give 5.
        EXPECT_EQ(client.right, t->cx * units.cx / 4);
        EXPECT_EQ(client.bottom, t->cy * units.cy / 8);

        std::vector<HWND> children;
        for (HWND c = GetWindow(h, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
            children.push_back(c);
        }
        EXPECT_EQ(children.size(), t->controls.size());
        for (const auto& control : t->controls) {
            // The id alone may not single out a control, as static texts often share one, so the
            // text must match too.
            auto it = std::find_if(children.begin(), children.end(),
                                   [&](HWND c) { return GetDlgCtrlID(c) == control.id && TextOf(c) == control.text; });
            if (it == children.end()) {
                ADD_FAILURE() << name << ": no control " << control.id << " \"" << control.text << '"';
                continue;
            }
            HWND c = *it;
            // A matched window is taken off the list, so two identical template entries need two
            // windows. The erase invalidates the iterator, which is why the handle is copied
            // first.
            children.erase(it);
            EXPECT_EQ(static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)), control.style) << control.text;
            EXPECT_TRUE(SendMessage(c, WM_GETDLGCODE, 0, 0) & KindOf(control.className)) << control.text;
            RECT r{};
            GetWindowRect(c, &r);
            POINT topLeft{r.left, r.top};
            ScreenToClient(h, &topLeft);
            EXPECT_EQ(topLeft.x, control.x * units.cx / 4) << control.text;
            EXPECT_EQ(topLeft.y, control.y * units.cy / 8) << control.text;
            EXPECT_EQ(r.right - r.left, control.cx * units.cx / 4) << control.text;
            EXPECT_EQ(r.bottom - r.top, control.cy * units.cy / 8) << control.text;
        }
        return TRUE;
    });
    EXPECT_EQ(result, 0);
    EXPECT_NE(dialog, 0);
}

INSTANTIATE_TEST_SUITE_P(Tarvel, TarvelTemplatesTest,
                         ::testing::Values("MainAbout", "NewHeap", "ShrinkHeap", "Alloc", "Memory", "ReAlloc"));

// A plain TEST_F on the parameterised fixture: it has no parameter, so GetParam must not be called
// here.
TEST_F(TarvelTemplatesTest, TemplatesAreFoundWithoutRegardToCase)
{
    // No steps are needed, because each dialog ends itself during WM_INITDIALOG; the 9 coming back
    // shows that its procedure ran.
    Script({});
    for (const char* name : {"alloc", "ALLOC", "mainabout"}) {
        int16_t result = RunDialog(name, [](HWND h, UINT message, WPARAM, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG) {
                EndDialog(h, 9);
            }
            return FALSE;
        });
        EXPECT_EQ(result, 9) << name;
    }
}

}  // namespace
