// Tarvel's entry: the window classes, the frame window and its MDI client, the accelerators
// and the message loop.
#include "app/tarvel.h"

// Brings up one instance and pumps its messages until the frame's WM_DESTROY posts the quit
// message. hInst is stored first because both initialisation steps read it; the window classes are
// registered only when no earlier instance exists, and a failed step ends the program with 0. In
// the loop a keystroke taken as an MDI or menu accelerator is not dispatched again.
int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, FARPTR lpCmdLine, int16_t nCmdShow)
{
    MSG msg;

    (void)lpCmdLine;
    hInst = hInstance;

    if (!hPrevInstance) {
        if (!InitializeApplication()) {
            return 0;
        }
    }
    if (!InitializeInstance(nCmdShow)) {
        return 0;
    }

    while (GetMessage(&msg, 0, 0, 0)) {
        if (!TranslateMDISysAccel(hwndMDIClient, &msg) && !TranslateAccelerator(hwndFrame, hAccel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return static_cast<int16_t>(msg.wParam);
}

// Registers the frame and heap window classes; done by the first instance only.
BOOL InitializeApplication(void)
{
    WNDCLASS WndClass;

    std::memset(&WndClass, 0, sizeof(WndClass));
    WndClass.style = 0;
    WndClass.lpfnWndProc = MDIFrameWndProc;
    WndClass.cbClsExtra = 0;
    WndClass.cbWndExtra = 0;
    WndClass.hInstance = hInst;
    WndClass.hIcon = LoadIcon(hInst, MAKEINTRESOURCE(IDI_FRAME));
    WndClass.hCursor = LoadCursor(0, IDC_ARROW);
    WndClass.hbrBackground = COLOR_INACTIVEBORDER + 1;
    WndClass.lpszMenuName = MAKEINTRESOURCE(IDR_FRAMEMENU);
    WndClass.lpszClassName = Globals()->szFrame;
    if (!RegisterClass(&WndClass)) {
        return 0;
    }

    // The heap window class reuses the frame's record, so style, cursor and background carry over.
    WndClass.lpfnWndProc = MDIChildWndProc;
    WndClass.hIcon = LoadIcon(hInst, MAKEINTRESOURCE(IDI_CHILD));
    WndClass.lpszMenuName = nullptr;
    WndClass.lpszClassName = Globals()->szChild;
    // Two words per heap window: the arena table's handle at offset 0 and the heap's segment at 2.
    // They start as zero, which WM_DESTROY takes as no heap.
    WndClass.cbWndExtra = 4;
    if (!RegisterClass(&WndClass)) {
        return 0;
    }
    return 1;
}

// Creates this instance's frame window and MDI client, loads the accelerators and shows them.
BOOL InitializeInstance(int16_t nCmdShow)
{
    HWND hwnd;

    LoadString(hInst, IDS_TITLE, Globals()->sz, 80);

    hwnd = CreateWindow(Globals()->szFrame, Globals()->sz, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, 0,
                        CW_USEDEFAULT, 0, 0, 0, hInst, 0);
    hwndFrame = hwnd;
    if (!hwnd) {
        return 0;
    }

    // Filled before the client is created, since creation reads it; the client lists the heap
    // windows in this popup.
    Globals()->ccs.hWindowMenu = GetSubMenu(GetMenu(hwndFrame), 1);
    Globals()->ccs.idFirstChild = IDM_FIRSTCHILD;

    hwnd = CreateWindow("MDIclient", nullptr, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, hwndFrame, ID_MDICLIENT, hInst,
                        GLOBALADDR(ccs));
    hwndMDIClient = hwnd;
    if (!hwnd) {
        return 0;
    }

    hAccel = LoadAccelerators(hInst, MAKEINTRESOURCE(IDA_ACCEL));
    if (!hAccel) {
        return 0;
    }

    ShowWindow(hwndFrame, nCmdShow);
    UpdateWindow(hwndFrame);
    ShowWindow(hwndMDIClient, nCmdShow);
    UpdateWindow(hwndMDIClient);

    // Matches the frame menu that the class installed; ChangeMDIMenu compares against it and loads
    // a menu only on a difference.
    wActiveMenu = 1;
    na = 1;
    return 1;
}
