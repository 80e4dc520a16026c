/*
 * Finds windows, menu entries and controls by the text they show, looking afresh on each call and
 * keeping nothing in between. Menu entries and controls match by one rule, SameLabel() on top of
 * Label(). MenuWindow() falls back on MainWindow(), which picks from the list of MainWindows();
 * FindControl() picks from what CollectControls() gathers. The first match in order wins.
 */
#include "platform/script/targets.h"

#include <algorithm>
#include <cctype>

#include "platform/user/inspect.h"

namespace emu::script {
namespace {

std::string Lower(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace

std::string Label(const std::string& text)
{
    std::string shown = user::MenuItemDisplayText(text);
    size_t tab = shown.find('\t');
    if (tab != std::string::npos) {
        shown.erase(tab);
    }
    // Blanks go after the tab part is cut, so "Save \tCtrl+S" becomes "Save".
    while (!shown.empty() && shown.back() == ' ') {
        shown.pop_back();
    }
    return shown;
}

bool SameLabel(const std::string& text, const std::string& wanted)
{
    // Only `text` is reduced to its label; a `wanted` that contains a tab can never match.
    return Label(text) == wanted || Lower(Label(text)) == Lower(wanted);
}

std::string WindowText(HWND hwnd)
{
    char text[256] = "";
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

std::vector<HWND> MainWindows()
{
    std::vector<HINSTANCE> instances;
    for (const TaskInfo& task : Tasks()) {
        instances.push_back(task.instance);
    }
    std::vector<HWND> found;
    std::vector<HINSTANCE> seen;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        HINSTANCE instance = GetWindowWord(h, GWW_HINSTANCE);
        // An instance is marked as seen only with a window that passes every test, so a hidden or
        // owned window higher up does not hide its main window.
        if (std::find(instances.begin(), instances.end(), instance) != instances.end() &&
            std::find(seen.begin(), seen.end(), instance) == seen.end() && GetWindow(h, GW_OWNER) == 0 &&
            IsWindowVisible(h)) {
            found.push_back(h);
            seen.push_back(instance);
        }
    }
    return found;
}

HWND MainWindow()
{
    std::vector<HWND> windows = MainWindows();
    HWND active = GetActiveWindow();
    // An active dialog leads to its program's main window through the shared instance.
    for (HINSTANCE instance :
         {active != 0 ? static_cast<HINSTANCE>(GetWindowWord(active, GWW_HINSTANCE)) : static_cast<HINSTANCE>(0),
          CurrentInstance()}) {
        for (HWND h : windows) {
            if (instance != 0 && GetWindowWord(h, GWW_HINSTANCE) == instance) {
                return h;
            }
        }
    }
    return windows.empty() ? 0 : windows.front();
}

HWND MenuWindow()
{
    HWND active = GetActiveWindow();
    if (active != 0 && GetMenu(active) != 0) {
        return active;
    }
    return MainWindow();
}

int FindMenuEntry(HMENU menu, const std::string& label)
{
    const std::vector<user::MenuEntry>* entries = user::MenuEntries(menu);
    if (entries == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < entries->size(); ++i) {
        if (!(*entries)[i].IsSeparator() && SameLabel((*entries)[i].text, label)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool IsDialog(HWND hwnd) { return user::ClassNameOf(hwnd) == user::kDialogClassName; }

void CollectControls(HWND parent, std::vector<HWND>& out)
{
    for (HWND h = GetWindow(parent, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        // A hidden window leaves out its whole subtree; a visible one comes before its children.
        if (IsWindowVisible(h)) {
            out.push_back(h);
            CollectControls(h, out);
        }
    }
}

HWND FindControl(HWND dialog, const std::string& label)
{
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    for (HWND h : controls) {
        // Disabled controls are found too; the caller checks for that.
        if (SameLabel(WindowText(h), label)) {
            return h;
        }
    }
    return 0;
}

}  // namespace emu::script
