// Two overlapping windows drawing text. With "check" in the command tail (run headless) the
// program drags the upper window away by its caption, as a person would with the mouse, and
// checks that the window below repainted what it uncovered; its exit code tells the result.
// With "minimize" the lower window starts as an icon.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win16.h"

namespace {

constexpr int kLines = 14;
int g_windows = 0;

LRESULT DemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        ++g_windows;
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        char title[40];
        GetWindowText(hwnd, title, sizeof title);
        for (int i = 0; i < kLines; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "%s, line %02d: the quick brown fox jumps", title, i + 1);
            TextOut(dc, 4, static_cast<int16_t>(4 + i * (tm.tmHeight + tm.tmExternalLeading)), line,
                    static_cast<int16_t>(std::strlen(line)));
        }
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        if (--g_windows == 0) {
            PostQuitMessage(0);
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::vector<COLORREF> Pixels(const RECT& r)
{
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            out.push_back(emu::ScreenPixel(x, y));
        }
    }
    return out;
}

RECT ClientOnScreen(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return RECT{p.x, p.y, static_cast<int16_t>(p.x + r.right), static_cast<int16_t>(p.y + r.bottom)};
}

int Fail(const char* what)
{
    std::fprintf(stderr, "demo check failed: %s\n", what);
    return 1;
}

// Drags `upper` away from `lower` and checks the repaint.
int Check(HWND lower, HWND upper)
{
    emu::PumpMessages();
    RECT before;
    GetWindowRect(upper, &before);
    const int dx = 200, dy = 100;
    int grabX = before.left + 80, grabY = before.top + GetSystemMetrics(SM_CYFRAME) + 8;
    emu::InjectMouseMove(grabX, grabY, 50);
    emu::InjectMouseButton(grabX, grabY, true, false, 50);
    for (int step = 1; step <= 4; ++step) {
        emu::InjectMouseMove(grabX + dx * step / 4, grabY + dy * step / 4, 30);
    }
    emu::InjectMouseButton(grabX + dx, grabY + dy, false, false, 30);
    emu::PumpMessages();

    RECT after;
    GetWindowRect(upper, &after);
    if (after.left != before.left + dx || after.top != before.top + dy) {
        return Fail("the dragged window is not where the mouse left it");
    }
    RECT client = ClientOnScreen(lower);
    // What the lower window shows now must be what it draws when asked to repaint it all.
    std::vector<COLORREF> shown = Pixels(client);
    InvalidateRect(lower, nullptr, TRUE);
    emu::PumpMessages();
    if (Pixels(client) != shown) {
        return Fail("the uncovered part of the lower window was not repainted");
    }
    // Its text reaches into the part that was covered.
    RECT uncovered{before.left, before.top, client.right, client.bottom};
    int textPixels = 0;
    for (COLORREF c : Pixels(uncovered)) {
        textPixels += c == RGB(0, 0, 0) ? 1 : 0;
    }
    if (textPixels == 0) {
        return Fail("no text in the uncovered part");
    }
    // The desktop shows again where the upper window was and the lower one is not.
    if (emu::ScreenPixel(before.right - 5, before.top + 5) != GetSysColor(COLOR_BACKGROUND) &&
        before.right - 5 < after.left) {
        return Fail("the desktop was not repainted");
    }
    if (GetActiveWindow() != upper) {
        return Fail("the dragged window is not active");
    }
    std::printf("demo check passed: moved by (%d, %d), %d text pixels in the uncovered part\n", dx, dy, textPixels);
    return 0;
}

}  // namespace

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, FARPTR lpCmdLine, int16_t nCmdShow)
{
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "DemoText";
    if (hPrevInstance == 0 && !RegisterClass(&wc)) {
        return 1;
    }
    HWND lower = CreateWindow("DemoText", "First window", WS_OVERLAPPEDWINDOW, 40, 40, 360, 260, 0, 0, hInstance, 0);
    HWND upper = CreateWindow("DemoText", "Second window", WS_OVERLAPPEDWINDOW, 200, 140, 360, 260, 0, 0, hInstance, 0);
    if (lower == 0 || upper == 0) {
        return 1;
    }
    ShowWindow(lower, nCmdShow);
    UpdateWindow(lower);
    ShowWindow(upper, nCmdShow);
    UpdateWindow(upper);

    char tail[64] = {};
    if (lpCmdLine != 0) {
        FarRead(tail, lpCmdLine, 1);
        for (size_t i = 0; i + 1 < sizeof tail && tail[i] != 0; ++i) {
            FarRead(tail + i + 1, lpCmdLine + i + 1, 1);
        }
    }
    if (std::strstr(tail, "check") != nullptr) {
        return static_cast<int16_t>(Check(lower, upper));
    }
    if (std::strstr(tail, "minimize") != nullptr) {
        ShowWindow(lower, SW_MINIMIZE);  // to look at an icon
    }
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int16_t>(msg.wParam);
}
