// The MDI client destroyed by a window procedure in the middle of an MDI operation: the
// operation stops there, without touching the client's record after it went (faults the
// sanitizer build showed).
#include "mdi_fixture.h"

namespace mditest {
namespace {

TEST_F(MdiTest, AnOperationStopsWhenAProcedureDestroysTheClientMidway)
{
    struct Case {
        const char* what;
        bool maximizeB;                       // B maximised first
        UINT destroyOn;                       // the message during which the client goes
        bool toFrame;                         // ... to the frame (else to child B)
        std::function<void(HWND, HWND)> run;  // the operation, given A and B
    };
    const std::vector<Case> cases = {
        {"tile, as the maximised child is restored", true, WM_SIZE, false,
         [this](HWND, HWND) { SendMessage(client, WM_MDITILE, 0, 0); }},
        {"cascade, as the maximised child is restored", true, WM_SIZE, false,
         [this](HWND, HWND) { SendMessage(client, WM_MDICASCADE, 0, 0); }},
        {"maximise another, as the maximised one is restored", true, WM_SIZE, false,
         [this](HWND a, HWND) { SendMessage(client, WM_MDIMAXIMIZE, a, 0); }},
        {"minimise the maximised child, as the frame takes its title back", true, WM_SETTEXT, true,
         [](HWND, HWND b) { SendMessage(b, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
        {"maximise, as the frame's title is read", false, WM_GETTEXT, true,
         [this](HWND, HWND b) { SendMessage(client, WM_MDIMAXIMIZE, b, 0); }},
        {"maximise, as the child's title is read for the frame's", false, WM_GETTEXT, false,
         [this](HWND, HWND b) { SendMessage(client, WM_MDIMAXIMIZE, b, 0); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (!IsWindow(client)) {
            ASSERT_NO_FATAL_FAILURE(MakeClient());
        }
        HWND a = NewChild("A");
        HWND b = NewChild("B");
        if (k.maximizeB) {
            SendMessage(client, WM_MDIMAXIMIZE, b, 0);
            ASSERT_TRUE(IsZoomed(b));
        }
        HWND watched = k.toFrame ? frame : b;
        Watch() = [this, &k, watched](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
            bool restored = message != WM_SIZE || wParam == SIZENORMAL;
            if (hwnd == watched && message == k.destroyOn && restored && IsWindow(client)) {
                DestroyWindow(client);
            }
        };
        k.run(a, b);
        Watch() = nullptr;
        EXPECT_FALSE(IsWindow(client));
        EXPECT_FALSE(IsWindow(a));
        EXPECT_FALSE(IsWindow(b));
        EXPECT_TRUE(IsWindow(frame));
    }
}

}  // namespace
}  // namespace mditest
