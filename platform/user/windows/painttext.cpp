#include "platform/user/windows/painttext.h"

#include <map>

#include "platform/kernel/system.h"

namespace emu::user {
namespace {

std::map<HWND, std::vector<gdi::TextRun>>& Last()
{
    static uint64_t generation = 0;
    static std::map<HWND, std::vector<gdi::TextRun>> last;
    if (generation != kernel::BootGeneration()) {
        last.clear();
        generation = kernel::BootGeneration();
    }
    return last;
}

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
