// What each window's last paint drew as text (runs of TextOut and DrawText), for dumps.
#pragma once

#include <vector>

#include "platform/gdi/textlog.h"
#include "platform/win16.h"

namespace emu::user {

// Called by BeginPaint and EndPaint.
void BeginPaintText(HWND hwnd, HDC dc);
void EndPaintText(HWND hwnd, HDC dc);
// The runs of the window's last finished paint (empty when it never painted or is gone).
std::vector<gdi::TextRun> LastPaintText(HWND hwnd);

}  // namespace emu::user
