// "More Windows...": the Window popup's tenth entry past nine children, and the "Select Window"
// dialog it opens, driven by keys and by a double click.
#include "tests/mdi/mdi_fixture.h"

namespace mditest {
namespace {

TEST_F(MdiTest, PastNineChildrenMoreWindowsOpensSelectWindowWhichActivatesTheChosenOne)
{
    std::vector<HWND> kids;
    for (int i = 1; i <= 12; ++i) {
        kids.push_back(NewChild("W" + std::to_string(i)));
    }
    std::vector<std::string> listed;
    for (int i = 1; i <= 9; ++i) {
        listed.push_back("&" + std::to_string(i) + " W" + std::to_string(i));
    }
    listed.push_back("&More Windows...");
    EXPECT_EQ(ListedChildren(), listed);
    EXPECT_EQ(GetMenuItemID(windowMenu, 3 + 1 + 9), kFirstChild + 9);
    ShowWindow(kids[10], SW_MINIMIZE);
    Run();

    struct Seen {
        std::string caption;
        LRESULT count = 0, selection = 0;
    };
    auto look = [](Seen& seen) {
        HWND dialog = GetActiveWindow();
        seen.caption = Title(dialog);
        HWND list = GetDlgItem(dialog, 100);
        seen.count = SendMessage(list, LB_GETCOUNT, 0, 0);
        seen.selection = SendMessage(list, LB_GETCURSEL, 0, 0);
    };
    // Keys: Home, then down to the eleventh child, which is an icon; Enter.
    Seen first;
    steps = {
        [&] {
            look(first);
            emu::InjectKeyStroke(VK_HOME);
            for (int i = 0; i < 10; ++i) {
                emu::InjectKeyStroke(VK_DOWN);
            }
            emu::InjectKeyStroke(VK_RETURN);
        },
    };
    SendMessage(frame, WM_COMMAND, kFirstChild + 9, 0);
    Run();
    EXPECT_EQ(first.caption, "Select Window");
    EXPECT_EQ(first.count, 12);
    EXPECT_EQ(first.selection, 11);  // the active child, the last one made
    EXPECT_EQ(Active(), kids[10]);
    EXPECT_FALSE(IsIconic(kids[10]));

    // Esc changes nothing; a double click on the first item chooses it.
    steps = {[] { emu::InjectKeyStroke(VK_ESCAPE); }};
    SendMessage(frame, WM_COMMAND, kFirstChild + 9, 0);
    Run();
    EXPECT_EQ(Active(), kids[10]);
    steps = {[&] {
        HWND list = GetDlgItem(GetActiveWindow(), 100);
        SendMessage(list, LB_SETTOPINDEX, 0, 0);
        POINT p{8, 4};
        ClientToScreen(list, &p);
        emu::InjectClick(p.x, p.y);
        emu::InjectClick(p.x, p.y);
    }};
    SendMessage(frame, WM_COMMAND, kFirstChild + 9, 0);
    Run();
    EXPECT_EQ(Active(), kids[0]);

    // Back to nine children: the entry goes, and the tenth id is a child's again.
    SendMessage(client, WM_MDIDESTROY, kids[11], 0);
    SendMessage(client, WM_MDIDESTROY, kids[10], 0);
    SendMessage(client, WM_MDIDESTROY, kids[9], 0);
    listed.pop_back();
    EXPECT_EQ(ListedChildren(), listed);
    SendMessage(client, WM_MDIDESTROY, kids[8], 0);
    NewChild("W13");
    SendMessage(frame, WM_COMMAND, kFirstChild + 8, 0);
    EXPECT_EQ(Title(Active()), "W13");
}

}  // namespace
}  // namespace mditest
