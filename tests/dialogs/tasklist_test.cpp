// The Task List: which windows it names, how it opens (Ctrl+Esc, "Switch To..."), and what its
// buttons and a double click do to the desktop's windows.
#include <algorithm>
#include <array>

#include "dialog_fixture.h"

#include "platform/user/controls/listbox.h"

namespace {

constexpr int16_t kList = 100, kEndTask = 101, kCascade = 102, kTile = 103, kArrangeIcons = 104;

// Records the WM_CLOSE each window receives, then closes as DefWindowProc does.
std::vector<HWND>& Closed()
{
    static std::vector<HWND> closed;
    return closed;
}

LRESULT TopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        Closed().push_back(hwnd);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class TaskListTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Closed().clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = TopProc;
        wc.hInstance = instance;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "TopTest";
        ASSERT_NE(RegisterClass(&wc), 0);
        // Made bottom first: "One" ends on top.
        three = Make("Three", 200, 150);
        two = Make("Two", 100, 80);
        one = Make("One", 20, 20);
        // Not named: a window owned by another, and one without a title.
        owned = CreateWindow("TopTest", "Owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300, 100, 60, one, 0,
                             instance, 0);
        untitled = Make("", 400, 10);
        SetActiveWindow(one);
        emu::PumpMessages();
    }

    HWND Make(const char* title, int16_t x, int16_t y)
    {
        HWND h = CreateWindow("TopTest", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 200, 150, 0, 0, instance, 0);
        EXPECT_NE(h, 0);
        return h;
    }

    // The open Task List, 0 when none.
    static HWND TaskList()
    {
        HWND active = GetActiveWindow();
        return TextOf(active) == "Task List" ? active : 0;
    }
    static std::vector<std::string> Names()
    {
        auto view = emu::user::InspectListBox(GetDlgItem(TaskList(), kList));
        return view ? view->items : std::vector<std::string>{};
    }
    static void Press(int16_t id) { SendMessage(TaskList(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
    static void Pick(const std::string& name)
    {
        HWND list = GetDlgItem(TaskList(), kList);
        auto view = emu::user::InspectListBox(list);
        ASSERT_TRUE(view.has_value());
        auto at = std::find(view->items.begin(), view->items.end(), name);
        ASSERT_NE(at, view->items.end()) << name;
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at - view->items.begin()), 0);
    }
    // Opens the Task List as "Switch To..." does; the steps run while it is up.
    void Open(std::vector<std::function<void()>> steps)
    {
        Script(std::move(steps));
        SendMessage(one, WM_SYSCOMMAND, SC_TASKLIST, 0);
        emu::PumpMessages();
        EXPECT_EQ(TaskList(), 0) << "the Task List went when its work was done";
    }

    // A window's rectangle on the screen: left, top, right, bottom.
    using Box = std::array<int, 4>;
    static Box Placed(HWND h)
    {
        RECT r{};
        GetWindowRect(h, &r);
        return Box{r.left, r.top, r.right, r.bottom};
    }

    HWND one = 0, two = 0, three = 0, owned = 0, untitled = 0;
};

TEST_F(TaskListTest, NamesTheUnownedTitledWindowsTopmostFirstAndCancelChangesNothing)
{
    std::vector<std::string> names;
    int selection = -2;
    Open({[&] {
        names = Names();
        selection = emu::user::InspectListBox(GetDlgItem(TaskList(), kList))->selection;
        emu::InjectKeyStroke(VK_ESCAPE);
    }});
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(GetActiveWindow(), one);
    EXPECT_TRUE(Closed().empty());
}

TEST_F(TaskListTest, CtrlEscAsksTheActiveWindowAndASecondPressOpensNoSecondList)
{
    std::vector<std::string> names;
    HWND first = 0, second = 0;
    Script({[&] {
                first = TaskList();
                names = Names();
                emu::InjectKeyStroke(VK_ESCAPE, false, true);
            },
            [&] {
                second = TaskList();
                Press(IDCANCEL);
            }});
    emu::InjectKeyStroke(VK_ESCAPE, false, true);
    emu::PumpMessages();
    EXPECT_NE(first, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(TaskList(), 0);
    // The system menu of a top-level window offers it.
    HMENU sys = GetSystemMenu(one, FALSE);
    SendMessage(one, WM_INITMENUPOPUP, sys, MAKELONG(0, 1));
    EXPECT_EQ(GetMenuState(sys, SC_TASKLIST, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(TaskListTest, SwitchToByButtonEnterOrDoubleClickActivatesAndRestores)
{
    struct Way {
        const char* what;
        std::function<void()> choose;
    };
    const Way ways[] = {
        {"the button", [] { Press(IDOK); }},
        {"Enter", [] { emu::InjectKeyStroke(VK_RETURN); }},
        {"a double click on its title",
         [] {
             HWND list = GetDlgItem(TaskList(), kList);
             auto index = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
             auto height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
             POINT origin{0, 0};
             ClientToScreen(list, &origin);
             int x = origin.x + 10, y = origin.y + index * height + height / 2;
             emu::InjectClick(x, y, false, 600);
             emu::InjectClick(x, y, false, 40);
         }},
    };
    for (const Way& way : ways) {
        ShowWindow(three, SW_MINIMIZE);
        SetActiveWindow(one);
        emu::PumpMessages();
        Open({[&] {
            Pick("Three");
            way.choose();
        }});
        EXPECT_FALSE(IsIconic(three)) << way.what;
        EXPECT_EQ(GetActiveWindow(), three) << way.what;
        EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), three) << way.what;
    }
}

TEST_F(TaskListTest, EndTaskClosesTheWindowUnlessItsDialogHoldsIt)
{
    Open({[] {
        Pick("Two");
        Press(kEndTask);
    }});
    emu::PumpMessages();
    EXPECT_EQ(Closed(), std::vector<HWND>{two});
    EXPECT_FALSE(IsWindow(two));

    // A window busy with a dialog of its own stays; the dialog comes forward instead.
    HWND box =
        CreateWindow("TopTest", "Busy", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 120, 80, three, 0, instance, 0);
    EnableWindow(three, FALSE);
    Open({[] {
        Pick("Three");
        Press(kEndTask);
    }});
    emu::PumpMessages();
    EXPECT_TRUE(IsWindow(three));
    EXPECT_EQ(Closed(), std::vector<HWND>{two});
    EXPECT_EQ(GetActiveWindow(), box);
}

TEST_F(TaskListTest, ChoosingAnotherWindowSendsTheListAway)
{
    MoveWindow(three, 500, 320, 130, 150, TRUE);  // beside the list, which is centred
    Open({[this] {
        Box r = Placed(three);
        emu::InjectClick((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }});
    EXPECT_EQ(TextOf(GetActiveWindow()), "Three");
    EXPECT_TRUE(Closed().empty());
}

TEST_F(TaskListTest, CascadeTileAndArrangeIconsPlaceTheDesktopsWindows)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // Tiled: three columns over the whole screen, in the list's order.
    Open({[] { Press(kTile); }});
    EXPECT_EQ(Placed(one), (Box{0, 0, width / 3, height}));
    EXPECT_EQ(Placed(two), (Box{width / 3, 0, 2 * width / 3, height}));
    EXPECT_EQ(Placed(three), (Box{2 * width / 3, 0, width, height}));
    EXPECT_EQ(Placed(untitled)[0], 400) << "a window the list does not name stays";

    // Cascaded: a caption's step apart, the topmost lowest and on top, all of one size.
    Open({[] { Press(kCascade); }});
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
    const int cx = width - 2 * step, cy = height - 2 * step;
    for (auto [h, at] : {std::pair{three, 0}, std::pair{two, 1}, std::pair{one, 2}}) {
        EXPECT_EQ(Placed(h), (Box{at * step, at * step, at * step + cx, at * step + cy})) << at;
    }
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), one);

    // Icons line up along the bottom of the screen; the open windows leave their row free.
    ShowWindow(two, SW_MINIMIZE);
    ShowWindow(three, SW_MINIMIZE);
    MoveWindow(two, 300, 20, 32, 32, TRUE);
    Open({[] { Press(kArrangeIcons); }});
    Box a = Placed(two), b = Placed(three);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_GT(a[1], height / 2);
    EXPECT_EQ(std::abs(a[0] - b[0]), GetSystemMetrics(SM_CXICONSPACING));
    Open({[] { Press(kTile); }});
    EXPECT_EQ(Placed(one), (Box{0, 0, width, height - GetSystemMetrics(SM_CYICONSPACING)}));
}

}  // namespace
