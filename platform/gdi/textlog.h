// A record of the text drawn through a device context, kept while a log is open on it. USER
// opens one for every paint, so that what a window's last paint drew can be read back as text
// (scripted sessions dump it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win16/types.h"

namespace emu::gdi {

struct TextRun {
    int x = 0;  // the DC's logical coordinates, where the text's top-left corner went
    int y = 0;
    std::string text;
};

void OpenTextLog(HDC dc);
bool HasTextLog(HDC dc);
// The runs drawn since OpenTextLog, in drawing order; the log is closed.
std::vector<TextRun> CloseTextLog(HDC dc);
// Called by the text drawing routines; does nothing unless a log is open on the DC.
void LogText(HDC dc, int x, int y, std::string_view text);

}  // namespace emu::gdi
