// Arranging an MDI client's children (tile, cascade, icons) and the icon titles of minimised ones.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/mdi/mdi.h"
#include "platform/user/windows/activation.h"
#include "platform/user/windows/arrange.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user::mdi {
namespace {

// Lays out the children of an MDI client and runs the small title windows that sit under minimised
// ones. Tile and Cascade first restore a maximised child, then collect the children to move,
// compute one rectangle for each and place them. Icons stand on a grid that IconAt counts out, and
// the client's titles map ties a minimised child to its title window. TitleLines breaks the text
// both when a title is sized and when it is painted, so the two agree. Moving or creating windows
// can end the client, so records are looked up again by handle. The title class must be registered
// before the first title is shown.
constexpr char kIconTitleClass[] = "#32772";

// Children that tile and cascade arrange: shown, not minimised, not disabled when asked.
std::vector<HWND> Arrangeable(const Client& c, bool skipDisabled)
{
    std::vector<HWND> out;
    // The window list runs topmost first, which Cascade relies on. It also holds the icon title
    // windows, so anything absent from the client's records is passed over.
    for (HWND h = GetWindow(c.client, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        if (std::find(c.children.begin(), c.children.end(), h) == c.children.end()) {
            continue;
        }
        if (!IsShown(h) || IsIconic(h) || (skipDisabled && !IsWindowEnabled(h))) {
            continue;
        }
        out.push_back(h);
    }
    return out;
}

bool AnyIconic(const Client& c)
{
    return std::any_of(c.children.begin(), c.children.end(), [](HWND h) { return IsIconic(h); });
}

void Place(HWND hwnd, int x, int y, int cx, int cy)
{
    // A crowded or tiny client can yield a zero or negative size, so width and height are kept at
    // 1 or more.
    MoveWindow(hwnd, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(std::max(cx, 1)),
               static_cast<int16_t>(std::max(cy, 1)), TRUE);
}

void Unmaximize(Client& c)
{
    if (c.maximized != 0) {
        Restore(c, c.maximized);
    }
}

int TextWidth(HDC dc, const std::string& text)
{
    return LOWORD(GetTextExtent(dc, text.c_str(), static_cast<int16_t>(text.size())));
}

// An icon's title broken at blanks into at most two lines as wide as an icon's spacing allows;
// a word too long for a line is cut.
std::vector<std::string> TitleLines(HDC dc, const std::string& text)
{
    // PlaceIconTitle adds these 4 pixels back: with a spacing of 75 a line may be 71 wide, and the
    // title window 75.
    const int room = GetSystemMetrics(SM_CXICONSPACING) - 4;
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size() && lines.size() < 2) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        // A word that does not fit closes the line and starts the next. If ten characters fit,
        // "Annual Sales Report" gives "Annual", then "Sales"; with two lines closed the loop ends
        // and "Report" is dropped.
        if (!line.empty() && TextWidth(dc, joined) > room) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
    }
    if (!line.empty() && lines.size() < 2) {
        lines.push_back(line);
    }
    for (std::string& l : lines) {
        // One character always stays, so the loop ends even when the room is narrower than any
        // letter.
        while (l.size() > 1 && TextWidth(dc, l) > room) {
            l.pop_back();
        }
    }
    return lines;
}

// The icon of the n-th spot of the client, counted from the bottom left along the rows: the
// icon itself, with room for two lines of title below it.
RECT IconAt(const Client& c, int n)
{
    RECT area;
    GetClientRect(c.client, &area);
    int sx = GetSystemMetrics(SM_CXICONSPACING);
    int sy = GetSystemMetrics(SM_CYICONSPACING);
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // At least one column, or a client narrower than the spacing would make the next line divide
    // by zero. With a client 320 by 200, spacing 75 and icons of 32, four fit in a row; spot 5 is
    // column 1, row 1, at x = 75 + 21 = 96 and y = 200 - 150 + 2 = 52.
    int perRow = std::max(1, static_cast<int>(area.right) / std::max(sx, 1));
    int col = n % perRow, row = n / perRow;
    int x = col * sx + (sx - cx) / 2;
    int y = area.bottom - (row + 1) * sy + 2;
    return RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + cx),
                static_cast<int16_t>(y + cy)};
}

RECT ChildRect(HWND client, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(client, &tl);
    return RECT{tl.x, tl.y, static_cast<int16_t>(tl.x + r.right - r.left),
                static_cast<int16_t>(tl.y + r.bottom - r.top)};
}

LRESULT CALLBACK IconTitleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The owner is the minimised child this title belongs to; ShowIconTitle sets it only after the
    // window has been created.
    HWND owner = GetWindow(hwnd, GW_OWNER);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Client* c = ClientOfChild(owner);
        bool active = c != nullptr && c->active == owner;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, SysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_APPWORKSPACE));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
        char text[200] = "";
        GetWindowText(owner, text, sizeof text);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        int y = 1;
        for (const std::string& line : TitleLines(dc, text)) {
            RECT lr{0, static_cast<int16_t>(y), r.right, static_cast<int16_t>(y + tm.tmHeight)};
            // DT_NOPREFIX shows an '&' in the title as it stands instead of underlining the next
            // letter.
            DrawText(dc, line.c_str(), -1, &lr, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
            y += tm.tmHeight;
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCHITTEST:
        // The whole title counts as client area, so presses arrive as the client mouse messages
        // handled below.
        return HTCLIENT;
    case WM_LBUTTONDOWN:
        if (Client* c = ClientOfChild(owner)) {
            Activate(*c, owner);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (IsWindow(owner)) {
            // Sent as a system command, so the child's own window procedure carries out the
            // restore.
            SendMessage(owner, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The client's area for tiling and cascading: all of it, less the icon row when there are icons.
gdi::Rect ArrangeArea(const Client& c)
{
    RECT area;
    GetClientRect(c.client, &area);
    gdi::Rect r = gdi::FromRECT(area);
    if (AnyIconic(c)) {
        r.bottom -= GetSystemMetrics(SM_CYICONSPACING);  // leave the icon row free
    }
    return r;
}

}  // namespace

void Tile(Client& c, WORD how)
{
    // Taken before the restore, because afterwards `c` may be a dead reference; only this may be
    // tested then.
    const WindowRef clientWindow(c.client);
    Unmaximize(c);
    if (!clientWindow) {
        return;  // destroyed meanwhile, and its record with it
    }
    std::vector<HWND> wins = Arrangeable(c, (how & MDITILE_SKIPDISABLED) != 0);
    std::vector<gdi::Rect> places =
        TiledPlaces(static_cast<int>(wins.size()), ArrangeArea(c), (how & MDITILE_HORIZONTAL) != 0);
    for (size_t k = 0; k < wins.size(); ++k) {
        Place(wins[k], places[k].left, places[k].top, places[k].width(), places[k].height());
    }
}

void Cascade(Client& c)
{
    const WindowRef clientWindow(c.client);
    Unmaximize(c);
    if (!clientWindow) {
        return;  // destroyed meanwhile, and its record with it
    }
    std::vector<HWND> wins = Arrangeable(c, false);
    std::vector<gdi::Rect> places = CascadedPlaces(static_cast<int>(wins.size()), ArrangeArea(c));
    // The bottom window first, so that the active one ends on top at the last place.
    for (size_t i = wins.size(); i-- > 0;) {
        Place(wins[i], places[i].left, places[i].top, places[i].width(), places[i].height());
        // Raises without moving or activating. Three windows are raised in the order 2, 1, 0, so
        // their stacking stays as it was.
        SetWindowPos(wins[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void ArrangeIcons(Client& c)
{
    // Icons line up from the bottom left in the order of the window list.
    HWND client = c.client;
    // Collected before anything moves, since a move can change the list of children or destroy the
    // client.
    std::vector<WindowRef> icons;
    for (HWND h : c.children) {
        if (IsIconic(h)) {
            icons.emplace_back(h);
        }
    }
    for (size_t k = 0; k < icons.size(); ++k) {
        Client* again = Find(client);
        if (again == nullptr) {
            return;
        }
        // A vanished icon still uses up its number, so its spot stays empty and later icons keep
        // theirs.
        if (!icons[k]) {
            continue;
        }
        HWND icon = icons[k].hwnd();
        RECT r = IconAt(*again, static_cast<int>(k));
        Place(icon, r.left, r.top, r.right - r.left, r.bottom - r.top);
        if ((again = Find(client)) != nullptr) {
            PlaceIconTitle(*again, icon);
        }
    }
}

void PlaceIcon(Client& c, HWND child)
{
    // The first spot that no other icon of the client takes.
    for (int n = 0; n < 1000; ++n) {
        RECT spot = IconAt(c, n);
        bool taken = false;
        for (HWND h : c.children) {
            if (h != child && IsIconic(h)) {
                RECT r = ChildRect(c.client, h);
                // Only an exact match of the corner takes a spot; an icon dragged a few pixels
                // away leaves it free. If all 1000 spots are taken, the child stays where it is.
                taken = taken || (r.left == spot.left && r.top == spot.top);
            }
        }
        if (!taken) {
            Place(child, spot.left, spot.top, spot.right - spot.left, spot.bottom - spot.top);
            return;
        }
    }
}

void ShowIconTitle(Client& c, HWND child)
{
    if (c.titles.count(child) == 0) {
        HWND client = c.client;
        // Created hidden at 1 by 1; it is shown only after PlaceIconTitle has given it its size.
        HWND title = CreateWindow(kIconTitleClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1, client, 0, 0, 0);
        Client* again = Find(client);
        if (title == 0 || again == nullptr) {
            return;
        }
        if (Window* w = FindNonDesktop(title)) {
            // A WS_CHILD window gets the client as its parent and no owner, so the link to the
            // minimised child is written into the record directly.
            w->owner = child;
        }
        // Must come before PlaceIconTitle, which finds the title window through this map.
        again->titles[child] = title;
        PlaceIconTitle(*again, child);
        ShowWindow(title, SW_SHOWNA);
        return;
    }
    PlaceIconTitle(c, child);
}

void PlaceIconTitle(Client& c, HWND child)
{
    auto it = c.titles.find(child);
    if (it == c.titles.end()) {
        return;
    }
    HWND title = it->second;
    HWND client = c.client;  // asking the child for its title may let the client and `c` go
    char text[200] = "";
    GetWindowText(child, text, sizeof text);
    HDC dc = GetDC(title);
    std::vector<std::string> lines = TitleLines(dc, text);
    int w = 0;
    for (const std::string& line : lines) {
        w = std::max(w, TextWidth(dc, line) + 4);
    }
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(title, dc);
    // An empty title still gets the height of one line. Two lines of 16 make 34, one spare pixel
    // above and one below, matching the painting that starts at y = 1.
    int h = static_cast<int>(std::max<size_t>(lines.size(), 1)) * tm.tmHeight + 2;
    RECT icon = ChildRect(client, child);
    int centre = (icon.left + icon.right) / 2;
    // Centred under the icon: for an icon from 96 to 128 and a width of 60, the left edge is 112 -
    // 30 = 82.
    Place(title, centre - std::max(w, 4) / 2, icon.bottom + 2, std::max(w, 4), h);
}

void DropIconTitle(Client& c, HWND child)
{
    auto it = c.titles.find(child);
    if (it == c.titles.end()) {
        return;
    }
    HWND title = it->second;
    // The entry goes first, so code that runs during the destruction no longer finds this title,
    // and `c` is not touched afterwards.
    c.titles.erase(it);
    DestroyWindow(title);
}

void RegisterIconTitleClass()
{
    WNDCLASS wc{};
    // Without this style no WM_LBUTTONDBLCLK would arrive, and a double click on the title could
    // not restore the child.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = IconTitleProc;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kIconTitleClass;
    RegisterSystemClass(wc);
}

}  // namespace emu::user::mdi
