// An MDI program on the platform: a frame with a menu bar, its MDI client and four documents.
// With "check" in the command tail (run headless) it tiles, cascades, minimises, arranges,
// maximises and closes its documents with the mouse and the keyboard as a person would, and checks
// the rectangles, states and pixels each time; its exit code tells the result. "shots=DIR" also
// writes a screenshot of each stage into DIR. Without "check" it runs for a person to look at.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/screenshot.h"
#include "platform/user/menus/menubar.h"
#include "platform/user/windows/window.h"
#include "platform/win16.h"

namespace {

// MakeMenu puts these ids in the menus and FrameProc acts on them. They must stay below
// kFirstChild: DefFrameProc takes WM_COMMAND ids from there upwards as a choice from the Window
// menu's document list.
constexpr WORD kNew = 1, kExit = 2, kTile = 10, kCascade = 11, kArrange = 12, kCloseAll = 13;
constexpr WORD kFirstChild = 100;

HINSTANCE g_instance = 0;
HWND g_frame = 0;
HWND g_client = 0;
int g_made = 0;
std::string g_shots;
int g_failures = 0;

// Structures the client reads live in the program's own data segment.
FARPTR Near(const void* data, WORD bytes)
{
    // A fixed local block's handle is its offset in the data segment, so the instance and the
    // handle together make the far address. g_instance must be set before the first call.
    HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes);
    FARPTR p = MAKELP(g_instance, h);
    if (h != 0 && data != nullptr) {
        FarWrite(p, data, bytes);
    }
    return h != 0 ? p : 0;
}

void FreeNear(FARPTR p)
{
    if (p != 0) {
        // The offset half of the address is the handle LocalAlloc gave, so the far pointer alone
        // is enough to free the block.
        LocalFree(static_cast<HLOCAL>(OFFSETOF(p)));
    }
}

HWND NewDocument()
{
    char title[32];
    std::snprintf(title, sizeof title, "Document %d", ++g_made);
    FARPTR cls = Near("MdiDemoChild", sizeof "MdiDemoChild");
    FARPTR text = Near(title, static_cast<WORD>(std::strlen(title) + 1));
    MDICREATESTRUCT m{};
    m.szClass = cls;
    m.szTitle = text;
    m.hOwner = g_instance;
    m.x = m.y = m.cx = m.cy = CW_USEDEFAULT;
    // m holds the addresses of cls and text, so it is copied last, and the three blocks must stay
    // until SendMessage returns.
    FARPTR mcs = Near(&m, sizeof m);
    HWND child = static_cast<HWND>(SendMessage(g_client, WM_MDICREATE, 0, static_cast<LPARAM>(mcs)));
    FreeNear(mcs);
    FreeNear(text);
    FreeNear(cls);
    return child;
}

// Every document goes, minimised ones too; icon titles (owned windows) go with theirs.
void CloseAll()
{
    // The client is hidden while the loop runs, so the documents activated one after another on
    // the way are not drawn.
    ShowWindow(g_client, SW_HIDE);
    for (;;) {
        // The search starts again from the first child each round, because destroying a document
        // takes its icon title along and a handle kept from the last round may be gone. An icon
        // title has an owner and is passed over.
        HWND h = GetWindow(g_client, GW_CHILD);
        while (h != 0 && GetWindow(h, GW_OWNER) != 0) {
            h = GetWindow(h, GW_HWNDNEXT);
        }
        if (h == 0) {
            break;
        }
        SendMessage(g_client, WM_MDIDESTROY, h, 0);
    }
    ShowWindow(g_client, SW_SHOW);
}

// Commands are acted on here and then still go to DefFrameProc, as the other messages do: it
// activates documents picked from the Window menu and sizes the client. While the frame is being
// created g_client is still 0.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (wParam) {
        case kNew:
            NewDocument();
            break;
        case kExit:
            PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case kTile:
            SendMessage(g_client, WM_MDITILE, 0, 0);
            break;
        case kCascade:
            SendMessage(g_client, WM_MDICASCADE, 0, 0);
            break;
        case kArrange:
            SendMessage(g_client, WM_MDIICONARRANGE, 0, 0);
            break;
        case kCloseAll:
            CloseAll();
            break;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    default:
        break;
    }
    return DefFrameProc(hwnd, g_client, message, wParam, lParam);
}

// A document: a coloured band across its top (its number picks the colour) and a few lines.
LRESULT ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        static const COLORREF bands[] = {RGB(0, 128, 0), RGB(128, 0, 0), RGB(0, 0, 128), RGB(128, 128, 0)};
        int n = GetWindowWord(hwnd, GWW_ID) - kFirstChild;
        // The remainder is made non-negative before it indexes bands: n = 5 gives 1, and n = -1
        // gives -1, then 3.
        HBRUSH band = CreateSolidBrush(bands[(n % 4 + 4) % 4]);
        RECT top{0, 0, r.right, 6};
        FillRect(dc, &top, band);
        DeleteObject(band);
        char title[40];
        GetWindowText(hwnd, title, sizeof title);
        for (int i = 0; i < 6; ++i) {
            char line[80];
            std::snprintf(line, sizeof line, "%s, line %d", title, i + 1);
            TextOut(dc, 4, static_cast<int16_t>(10 + i * 16), line, static_cast<int16_t>(std::strlen(line)));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefMDIChildProc(hwnd, message, wParam, lParam);
}

HMENU MakeMenu(HMENU& window)
{
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kNew, "&New");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit");
    window = CreatePopupMenu();
    AppendMenu(window, MF_STRING, kTile, "&Tile");
    AppendMenu(window, MF_STRING, kCascade, "&Cascade");
    AppendMenu(window, MF_STRING, kArrange, "Arrange &Icons");
    AppendMenu(window, MF_STRING, kCloseAll, "Close &All");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, window, "&Window");
    return bar;
}

// ---- The check -------------------------------------------------------------------------------

void Expect(bool ok, const char* what)
{
    // A failure is counted and the run goes on, so one run can report several.
    if (!ok) {
        std::fprintf(stderr, "mdidemo check failed: %s\n", what);
        ++g_failures;
    }
}

void Shot(const char* name)
{
    if (!g_shots.empty()) {
        emu::display::SaveScreenshot(g_shots + "/" + name + ".png");
    }
}

// The message loop of the program, without waiting: what the input and the steps gave.
void Pump()
{
    MSG msg;
    // Ends when no message is left; the limit of 20000 stops it if messages keep producing more.
    for (int n = 0; n < 20000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++n) {
        if (msg.message == WM_QUIT) {
            // PeekMessage has taken WM_QUIT off, so it is posted again with its exit code for the
            // next loop to find.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            return;
        }
        // This comes first because it turns keys such as Ctrl+F4 into system commands for the
        // active document; a key it took must not be dispatched as well.
        if (!TranslateMDISysAccel(g_client, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// The documents in z-order, so front() is the top one and back() the lowest. The list is a
// snapshot: after activating, closing or minimising, ask for a new one.
std::vector<HWND> Documents()
{
    std::vector<HWND> out;
    for (HWND h = GetWindow(g_client, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        if (GetWindow(h, GW_OWNER) == 0) {
            out.push_back(h);
        }
    }
    return out;
}

HWND Active() { return LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)); }

// The size comes from the screen rectangle and is moved to the converted corner: left 30 and right
// 230 on the screen, with the corner at x = 10 in the client, give 10 to 210.
RECT InClient(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    ScreenToClient(g_client, &p);
    return RECT{p.x, p.y, static_cast<int16_t>(p.x + r.right - r.left), static_cast<int16_t>(p.y + r.bottom - r.top)};
}

// Finds a part of a window by asking the window itself: it hit-tests the top 40 rows point by
// point and returns a point 4 pixels in from the first match, off the part's edge. With no match
// it returns a point just inside the window's corner.
POINT Part(HWND hwnd, int hit)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    for (int y = r.top; y < r.top + 40 && y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (SendMessage(hwnd, WM_NCHITTEST, 0, MAKELONG(x, y)) == hit) {
                return POINT{static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 4)};
            }
        }
    }
    return POINT{static_cast<int16_t>(r.left + 1), static_cast<int16_t>(r.top + 1)};
}

void Click(POINT p) { emu::InjectClick(p.x, p.y, false, 600); }
// The second click passes 60 where a lone Click passes 600, which sets this apart from two Clicks.
void DoubleClick(POINT p)
{
    emu::InjectClick(p.x, p.y, false, 600);
    emu::InjectClick(p.x, p.y, false, 60);
}

// The index counts what the bar holds now: while a document is maximised its system menu is entry
// 0, so File and Window move to 1 and 2. An index with no entry gives the point 0, 0.
POINT BarItem(size_t index)
{
    auto r = emu::user::menubar::BarItemOnScreen(g_frame, index);
    return r ? POINT{static_cast<int16_t>((r->left + r->right) / 2), static_cast<int16_t>((r->top + r->bottom) / 2)}
             : POINT{0, 0};
}

std::string Title(HWND h)
{
    char t[100] = "";
    GetWindowText(h, t, sizeof t);
    return t;
}

// A pixel of a window's caption, between its system menu box and its title.
COLORREF CaptionPixel(HWND h)
{
    POINT p = Part(h, HTCAPTION);
    RECT r;
    GetWindowRect(h, &r);
    return emu::ScreenPixel(r.left + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXSIZE) + 3, p.y);
}

// Each stage starts from the z-order, states and open documents the one before left, so stages
// cannot be moved or dropped alone. Input is queued first, Pump carries it out, and then the
// windows and pixels are read. Returns 0 with no failure, else 1.
int Check()
{
    for (int i = 0; i < 4; ++i) {
        NewDocument();
    }
    Pump();
    RECT area;
    GetClientRect(g_client, &area);

    // Tile with the mouse: Window on the bar, then Tile.
    emu::SetIdleHandler([] {
        // The menu runs its own loop inside Pump, and the entry's rectangle is there only once the
        // popup is open, so the second click has to come from an idle handler set beforehand. It
        // returns true when it has given new input and false when it has none.
        const auto& t = emu::user::menubar::Tracking();
        if (!t.popups.empty() && !t.popups[0].items.empty()) {
            const auto& b = t.popups[0].items[0];
            emu::InjectClick((b.rect.left + b.rect.right) / 2, (b.rect.top + b.rect.bottom) / 2, false, 100);
            return true;
        }
        return false;
    });
    Click(BarItem(1));
    Pump();
    std::vector<HWND> docs = Documents();
    Expect(docs.size() == 4, "four documents");
    long covered = 0;
    for (HWND d : docs) {
        RECT r = InClient(d);
        // The areas are added up to compare with the client's: on a 600 by 400 client, four tiles
        // of 300 by 200 give 4 * 60000 = 240000.
        covered += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        Expect(r.left >= 0 && r.top >= 0 && r.right <= area.right && r.bottom <= area.bottom,
               "tiles inside the client");
    }
    Expect(covered == static_cast<long>(area.right) * area.bottom, "the tiles fill the client");
    Expect(CaptionPixel(Active()) == GetSysColor(COLOR_ACTIVECAPTION), "the active document's caption is active");
    for (HWND d : docs) {
        if (d != Active()) {
            Expect(CaptionPixel(d) == GetSysColor(COLOR_INACTIVECAPTION), "the others' captions are inactive");
        }
    }
    Shot("tiled");

    // Cascade from the keyboard: Alt, Right, Down, C.
    emu::SetIdleHandler(nullptr);
    // The whole sequence can be queued at once, so no idle handler is needed; the mouse one would
    // click the first entry of a popup it found open. Alt highlights File, Right goes to Window,
    // Down opens it and C picks Cascade.
    emu::InjectKeyStroke(VK_MENU);
    emu::InjectKeyStroke(VK_RIGHT);
    emu::InjectKeyStroke(VK_DOWN);
    emu::InjectKeyStroke('C');
    Pump();
    docs = Documents();
    RECT back = InClient(docs.back());
    RECT front = InClient(docs.front());
    Expect(back.left == 0 && back.top == 0, "the cascade starts at the corner");
    Expect(front.left > back.left && front.left - back.left == front.top - back.top, "the cascade steps down evenly");
    Expect(docs.front() == Active(), "the active document ends on top");
    Shot("cascaded");

    // Minimise two with their minimise buttons, then Arrange Icons by its mnemonic.
    HWND first = docs[0], second = docs[1];
    // The handles are kept in first and second because minimising changes which document is active
    // and may reorder the list.
    Click(Part(first, HTMINBUTTON));
    Pump();
    Click(Part(second, HTMINBUTTON));
    Pump();
    Expect(IsIconic(first) && IsIconic(second), "two documents minimised");
    // The last flag is Alt and the one before it Ctrl, as in the Alt+F4 and Ctrl+F4 strokes
    // further on.
    emu::InjectKeyStroke('W', false, false, true);
    emu::InjectKeyStroke('I');
    Pump();
    RECT i1 = InClient(first), i2 = InClient(second);
    Expect(i1.top == i2.top && i1.bottom > area.bottom - GetSystemMetrics(SM_CYICONSPACING),
           "icons in a row at the bottom");
    Expect(i1.right - i1.left == GetSystemMetrics(SM_CXICON), "an icon is an icon's size");
    int titles = 0;
    for (HWND h = GetWindow(g_client, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        titles += GetWindow(h, GW_OWNER) != 0 ? 1 : 0;
    }
    Expect(titles == 2, "an icon title for each icon");
    Shot("icons");

    // Maximise the active one with a double click on its caption.
    HWND active = Active();
    // Double clicking an icon would restore it, so if the active document is minimised another one
    // is activated first.
    if (IsIconic(active)) {
        SendMessage(g_client, WM_MDIACTIVATE, Documents()[2], 0);
        active = Active();
    }
    DoubleClick(Part(active, HTCAPTION));
    Pump();
    Expect(IsZoomed(active) != 0, "a double click on the caption maximises");
    Expect(Title(g_frame) == "MDI Demo - [" + Title(active) + "]", "the frame's caption names the document");
    HMENU bar = GetMenu(g_frame);
    // Four entries now: the document's system menu, File, Window and the restore button at index
    // 3.
    Expect(GetMenuItemCount(bar) == 4 && GetMenuItemID(bar, 3) == SC_RESTORE, "the restore button is in the bar");
    POINT restore = BarItem(3);
    Expect(emu::ScreenPixel(restore.x - 6, restore.y) == GetSysColor(COLOR_BTNFACE), "the restore button is drawn");
    Shot("maximized");

    // The Window popup opened with the mouse, while maximised: it lists the documents.
    bool popupDrawn = false;
    emu::SetIdleHandler([&popupDrawn] {
        const auto& t = emu::user::menubar::Tracking();
        // popupDrawn stops the handler once the pixels have been right. The first Esc closes the
        // popup and the second leaves the bar.
        if (t.active && !t.popups.empty() && !popupDrawn) {
            RECT r;
            GetWindowRect(t.popups[0].window, &r);
            popupDrawn = emu::ScreenPixel(r.right - 3, r.bottom - 3) == GetSysColor(COLOR_MENU) &&
                         emu::ScreenPixel(r.left, r.top + 4) == GetSysColor(COLOR_WINDOWFRAME);
            Shot("popup");
            emu::InjectKeyStroke(VK_ESCAPE);
            emu::InjectKeyStroke(VK_ESCAPE);
            return true;
        }
        return false;
    });
    Click(BarItem(2));
    Pump();
    Expect(popupDrawn, "the popup is drawn over the document");
    emu::SetIdleHandler(nullptr);

    // Restore with the bar's restore button.
    Click(restore);
    Pump();
    Expect(!IsZoomed(active), "the restore button restores");
    Expect(Title(g_frame) == "MDI Demo", "the frame has its own caption again");
    Expect(GetMenuItemCount(GetMenu(g_frame)) == 2, "and its own bar");

    // Ctrl+F4 closes the active one; Alt+minus, C closes the next.
    size_t before = Documents().size();
    emu::InjectKeyStroke(VK_F4, false, true, false);
    Pump();
    Expect(Documents().size() == before - 1, "Ctrl+F4 closes the active document");
    emu::InjectKeyStroke(VK_OEM_MINUS, false, false, true);
    emu::InjectKeyStroke('C');
    Pump();
    Expect(Documents().size() == before - 2, "its system menu's Close closes it");
    Shot("closed_two");

    // Close All from the menu by mnemonics takes the rest, icons too; Alt+F4 ends the program.
    emu::InjectKeyStroke('W', false, false, true);
    emu::InjectKeyStroke('A');
    Pump();
    Expect(GetWindow(g_client, GW_CHILD) == 0, "Close All leaves the client empty");
    // CloseAll hides the client while it works, so this checks that it was shown again.
    Expect(IsWindowVisible(g_client) != 0, "and shown");
    emu::InjectKeyStroke(VK_F4, false, false, true);
    Pump();
    Expect(!IsWindow(g_frame), "Alt+F4 closes the frame");
    if (g_failures == 0) {
        std::printf("mdidemo check passed\n");
    }
    return g_failures == 0 ? 0 : 1;
}

std::string CommandTail(FARPTR lpCmdLine)
{
    std::string tail;
    // Copies up to 200 characters, stopping at the terminating zero; a null pointer gives an empty
    // tail.
    for (DWORD i = 0; lpCmdLine != 0 && i < 200; ++i) {
        char c = 0;
        FarRead(&c, lpCmdLine + i, 1);
        if (c == 0) {
            break;
        }
        tail += c;
    }
    return tail;
}

}  // namespace

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, FARPTR lpCmdLine, int16_t nCmdShow)
{
    g_instance = hInstance;
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // A class background may be a system colour's index plus one, because 0 means no brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "MdiDemoFrame";
    if (hPrevInstance == 0 && !RegisterClass(&wc)) {
        return 1;
    }
    wc.lpfnWndProc = ChildProc;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "MdiDemoChild";
    if (hPrevInstance == 0 && !RegisterClass(&wc)) {
        return 1;
    }
    HMENU window = 0;
    HMENU bar = MakeMenu(window);
    g_frame = CreateWindow("MdiDemoFrame", "MDI Demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 600, 440, 0, bar,
                           hInstance, 0);
    if (g_frame == 0) {
        return 1;
    }
    CLIENTCREATESTRUCT ccs{window, kFirstChild};
    FARPTR pccs = Near(&ccs, sizeof ccs);
    // Created with no size: DefFrameProc fits it to the frame when the frame is sized. The frame
    // is shown only after g_client is set, so FrameProc can pass the client on by then.
    g_client = CreateWindow("MDIclient", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, g_frame, 1,
                            hInstance, pccs);
    FreeNear(pccs);
    if (g_client == 0) {
        return 1;
    }
    ShowWindow(g_frame, nCmdShow);
    UpdateWindow(g_frame);

    std::string tail = CommandTail(lpCmdLine);
    if (size_t at = tail.find("shots="); at != std::string::npos) {
        // The name runs from after the 6 characters of "shots=" to the next space or the end: in
        // "shots=out check" at is 0 and the space is at 9, so 9 - 0 - 6 = 3 characters, "out".
        g_shots = tail.substr(
            at + 6, tail.find(' ', at) == std::string::npos ? std::string::npos : tail.find(' ', at) - at - 6);
    }
    if (tail.find("check") != std::string::npos) {
        return static_cast<int16_t>(Check());
    }
    for (int i = 0; i < 4; ++i) {
        NewDocument();
    }
    SendMessage(g_client, WM_MDITILE, 0, 0);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (!TranslateMDISysAccel(g_client, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return static_cast<int16_t>(msg.wParam);
}
