// A booted machine with a headless screen and an MDI program on it: a frame with a menu bar
// ("&File" and "&Window"), its MDI client, and children of a class that records the messages it
// receives in the message log (as the frame does). Shared by the MDI and menu bar tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "support/booted_machine.h"
#include "support/message_log.h"
#include "support/message_order.h"

namespace mditest {

using testsupport::Log;
using testsupport::Received;

inline HWND& Client()
{
    static HWND client = 0;
    return client;
}

// Lets a test look at a message inside a window procedure (after it is logged).
inline std::function<void(HWND, UINT, WPARAM, LPARAM)>& Watch()
{
    static std::function<void(HWND, UINT, WPARAM, LPARAM)> watch;
    return watch;
}

inline void Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().Record(hwnd, message, wParam, lParam);
    if (Watch()) {
        Watch()(hwnd, message, wParam, lParam);
    }
}

// The frame refuses to close while this is set (for tests that throw random input at it).
inline bool& KeepFrame()
{
    static bool keep = false;
    return keep;
}

inline LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record(hwnd, message, wParam, lParam);
    if (message == WM_CLOSE && KeepFrame()) {
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
    }
    return DefFrameProc(hwnd, Client(), message, wParam, lParam);
}

inline LRESULT ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record(hwnd, message, wParam, lParam);
    return DefMDIChildProc(hwnd, message, wParam, lParam);
}

// Menu command ids of the frame's bar.
constexpr WORD kNew = 100, kOpen = 101, kGreyed = 102, kExit = 103;
constexpr WORD kTile = 200, kCascade = 201, kArrange = 202;
constexpr WORD kFirstChild = 1000;

class MdiTest : public testsupport::BootedMachine {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    MdiTest()
        : BootedMachine(
              {.screen = testsupport::ScreenSize{kWidth, kHeight}, .module = testsupport::Module("MDITEST", 8192)})
    {
    }

    void SetUp() override
    {
        BootedMachine::SetUp();
        Watch() = nullptr;
        KeepFrame() = false;
        steps.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = instance;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "TestFrame";
        ASSERT_NE(RegisterClass(&wc), 0);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ChildProc;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "TestChild";
        ASSERT_NE(RegisterClass(&wc), 0);

        bar = MakeBar(windowMenu);
        frame = CreateWindow("TestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 600, 440, 0, bar,
                             instance, 0);
        ASSERT_NE(frame, 0);
        ASSERT_NO_FATAL_FAILURE(MakeClient());
        ShowWindow(frame, SW_SHOWNORMAL);
        UpdateWindow(frame);
        emu::SetIdleHandler([this] { return NextStep(); });
        Run();
        Log().clear();
    }
    void TearDown() override
    {
        Watch() = nullptr;
        Client() = 0;
        BootedMachine::TearDown();
    }

    // A menu bar: "&File" (New, Open, separator, a greyed entry, Exit) and "&Window" (Tile,
    // Cascade, Arrange Icons).
    // The frame's MDI client, with the window menu and the first child's id of this fixture.
    void MakeClient()
    {
        FARPTR ccs = Near(sizeof(CLIENTCREATESTRUCT));
        FarPtr<CLIENTCREATESTRUCT> p(ccs);
        p->hWindowMenu = windowMenu;
        p->idFirstChild = kFirstChild;
        client = CreateWindow("MDIclient", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, frame, 1,
                              instance, ccs);
        LocalFree(static_cast<HLOCAL>(OFFSETOF(ccs)));
        ASSERT_NE(client, 0);
        Client() = client;
    }
    static HMENU MakeBar(HMENU& window)
    {
        HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, kNew, "&New");
        AppendMenu(file, MF_STRING, kOpen, "&Open...");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING | MF_GRAYED, kGreyed, "&Greyed");
        AppendMenu(file, MF_STRING, kExit, "E&xit");
        window = CreatePopupMenu();
        AppendMenu(window, MF_STRING, kTile, "&Tile");
        AppendMenu(window, MF_STRING, kCascade, "&Cascade");
        AppendMenu(window, MF_STRING, kArrange, "Arrange &Icons");
        HMENU menu = CreateMenu();
        AppendMenu(menu, MF_POPUP, file, "&File");
        AppendMenu(menu, MF_POPUP, window, "&Window");
        return menu;
    }

    // Bytes in the instance's own data segment, for the structures messages point to.
    FARPTR Near(WORD bytes)
    {
        HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes);
        EXPECT_NE(h, 0);
        return MAKELP(instance, h);
    }
    FARPTR NearString(const std::string& text)
    {
        FARPTR p = Near(static_cast<WORD>(text.size() + 1));
        FarWrite(p, text.c_str(), static_cast<DWORD>(text.size() + 1));
        return p;
    }

    HWND NewChild(const std::string& title, int16_t x = CW_USEDEFAULT, int16_t y = CW_USEDEFAULT,
                  int16_t cx = CW_USEDEFAULT, int16_t cy = CW_USEDEFAULT, DWORD style = 0)
    {
        FARPTR m = Near(sizeof(MDICREATESTRUCT));
        FarPtr<MDICREATESTRUCT> mcs(m);
        mcs->szClass = NearString("TestChild");
        mcs->szTitle = NearString(title);
        mcs->hOwner = instance;
        mcs->x = x;
        mcs->y = y;
        mcs->cx = cx;
        mcs->cy = cy;
        mcs->style = style;
        mcs->lParam = 0;
        HWND child = static_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, static_cast<LPARAM>(m)));
        for (FARPTR p : {static_cast<FARPTR>(mcs->szClass), static_cast<FARPTR>(mcs->szTitle), m}) {
            LocalFree(static_cast<HLOCAL>(OFFSETOF(p)));
        }
        return child;
    }

    HWND Active() const { return LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0)); }

    // The message loop of an MDI program, without waiting: the MDI keys first.
    void Run(int limit = 20000)
    {
        MSG msg;
        for (int n = 0; n < limit && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++n) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            if (!TranslateMDISysAccel(client, &msg)) {
                TranslateMessage(&msg);
                Log().Dispatch(msg);
            }
        }
    }

    // Steps that run when the system waits for input (inside modal loops such as the menu's):
    // each may look at the state and inject more input.
    bool NextStep()
    {
        if (steps.empty()) {
            return false;
        }
        std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        step();
        return true;
    }

    // The messages among `wanted`, of any window, in the order received.
    static std::vector<Received> Picked(const std::vector<UINT>& wanted) { return Log().Of(wanted); }

    static RECT InParent(HWND hwnd)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(GetParent(hwnd), &tl);
        return RECT{tl.x, tl.y, static_cast<int16_t>(tl.x + r.right - r.left),
                    static_cast<int16_t>(tl.y + r.bottom - r.top)};
    }

    // The client's children in z-order, and the icon titles among them.
    std::vector<HWND> Children() const
    {
        std::vector<HWND> out;
        for (HWND h = GetWindow(client, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
            if (GetWindow(h, GW_OWNER) == 0) {
                out.push_back(h);
            }
        }
        return out;
    }
    std::vector<HWND> IconTitles() const
    {
        std::vector<HWND> out;
        for (HWND h = GetWindow(client, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
            if (GetWindow(h, GW_OWNER) != 0) {
                out.push_back(h);
            }
        }
        return out;
    }

    // The texts of the window popup's entries after the fixture's own three.
    std::vector<std::string> ListedChildren(HMENU popup = 0) const
    {
        HMENU m = popup != 0 ? popup : windowMenu;
        std::vector<std::string> out;
        for (int i = 3; i < GetMenuItemCount(m); ++i) {
            char text[100] = "";
            GetMenuString(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
                continue;
            }
            out.push_back(text);
        }
        return out;
    }

    static std::string Title(HWND hwnd)
    {
        char text[200] = "";
        GetWindowText(hwnd, text, sizeof text);
        return text;
    }

    // Screen point of a caption part of a window (HT code).
    static POINT PointOn(HWND hwnd, int hit)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (SendMessage(hwnd, WM_NCHITTEST, 0, MAKELONG(x, y)) == hit) {
                    // The middle of the run of this part on this line.
                    int x2 = x;
                    while (x2 + 1 < r.right && SendMessage(hwnd, WM_NCHITTEST, 0, MAKELONG(x2 + 1, y)) == hit) {
                        ++x2;
                    }
                    return POINT{static_cast<int16_t>((x + x2) / 2), static_cast<int16_t>(y + 3)};
                }
            }
        }
        ADD_FAILURE() << "no part " << hit;
        return POINT{0, 0};
    }

    HWND frame = 0;
    HWND client = 0;
    HMENU bar = 0;
    HMENU windowMenu = 0;
    bool quit = false;
    std::deque<std::function<void()>> steps;
};

}  // namespace mditest
