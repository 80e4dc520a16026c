// What each window's last paint drew as text (runs of TextOut and DrawText), for dumps.
#pragma once

#include <vector>

#include "platform/gdi/textlog.h"
#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace emu::user {

// Called by BeginPaint and EndPaint.
void BeginPaintText(HWND hwnd, HDC dc);
void EndPaintText(HWND hwnd, HDC dc);

}  // namespace emu::user
