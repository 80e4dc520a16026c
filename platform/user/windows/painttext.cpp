#include "platform/user/windows/painttext.h"

#include <map>

#include "platform/user/user_state.h"

namespace emu::user {

// The text each window's last paint drew.
struct PaintTextRuns {
    std::map<HWND, std::vector<gdi::TextRun>> byWindow;
};

namespace {

std::map<HWND, std::vector<gdi::TextRun>>& Last() { return User().lastPaintText.get().byWindow; }

}  // namespace

void BeginPaintText(HWND /*hwnd*/, HDC dc) { gdi::OpenTextLog(dc); }

void EndPaintText(HWND hwnd, HDC dc)
{
    if (gdi::HasTextLog(dc)) {
        Last()[hwnd] = gdi::CloseTextLog(dc);
    }
}

std::vector<gdi::TextRun> LastPaintText(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        Last().erase(hwnd);  // a handle seen again later belongs to another window
        return {};
    }
    auto it = Last().find(hwnd);
    return it == Last().end() ? std::vector<gdi::TextRun>{} : it->second;
}

}  // namespace emu::user
