// Laying out and drawing menu bars and popups in the system font.
#include <algorithm>
#include <string>

#include "platform/gdi/draw.h"
#include "platform/user/mdi/mdi.h"
#include "platform/user/menus/menu.h"
#include "platform/user/menus/menubar.h"
#include "platform/user/menus/menubar_paint.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/window.h"

namespace emu::user::menubar {
namespace {

// Works out where the entries of menu bars and popups stand, and paints them. BarHeight and
// DrawBar both go through LayoutBar, so for the same width the height and the picture agree on
// where lines break. LayoutPopup works in screen coordinates and DrawPopup shifts its result into
// those of the popup window. Each item box carries the entry's index in the menu, which ties it to
// the entry and to the hot index kept while tracking. Install hands the bar functions to the
// non-client code.
const gdi::FontData& MenuFont() { return gdi::FontDataFor(gdi::FontFace::System); }

int Padding() { return MenuFont().aveCharWidth; }

// Text of an entry without its '&' marks, split at the tab into label and shortcut.
void SplitLabel(const std::string& text, std::string& label, std::string& shortcut)
{
    // Only the first tab splits: "&Open\tCtrl+O" gives "&Open" and "Ctrl+O". Both halves keep
    // their '&' marks; LabelWidth strips them for measuring, and the drawing calls receive them
    // unchanged.
    size_t tab = text.find('\t');
    label = tab == std::string::npos ? text : text.substr(0, tab);
    shortcut = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

int LabelWidth(const std::string& text) { return gdi::TextWidth(MenuFont(), MenuItemDisplayText(text)); }

bool IsBitmap(const MenuEntry& e) { return (e.flags & MF_BITMAP) != 0; }

int BitmapWidth() { return GetSystemMetrics(SM_CXSIZE); }

COLORREF C(int index) { return GetSysColor(static_cast<int16_t>(index)); }

}  // namespace

std::vector<ItemBox> LayoutBar(HMENU menu, const gdi::Rect& bar)
{
    std::vector<ItemBox> out;
    MenuObject* m = FindMenu(menu);
    if (m == nullptr) {
        return out;
    }
    int line = GetSystemMetrics(SM_CYMENU);
    int x = bar.left;
    int y = bar.top;
    int help = -1;
    for (size_t i = 0; i < m->entries.size(); ++i) {
        const MenuEntry& e = m->entries[i];
        if (e.IsSeparator()) {
            continue;
        }
        int w = IsBitmap(e) ? BitmapWidth() : LabelWidth(e.text) + 2 * Padding();
        // `help` is a place in `out`, not in the menu's entries; the two differ once a separator
        // has been skipped.
        if ((e.flags & MF_HELP) && help < 0) {
            help = static_cast<int>(out.size());
        }
        // An entry that does not fit starts a new line, as do those marked to break.
        if ((x + w > bar.right && x > bar.left) || (e.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
            // With a bar from 0 to 200, an entry 50 wide at x 170 would end at 220 and so moves to
            // the next line. One wider than the whole bar stays put when it is already at the left
            // edge, since another line would not help.
            x = bar.left;
            y += line;
        }
        out.push_back({i, {x, y, x + w, y + line}});
        x += w;
    }
    if (help >= 0) {
        // The entries from the first one marked MF_HELP on stand at the right of their line.
        int lineTop = out[static_cast<size_t>(help)].rect.top;
        int right = bar.right;
        // Runs from the last box down to the help entry, packing each against the one to its right
        // so that their order is kept. With the right edge at 400 and widths 50 and 40, the last
        // box gets 360 to 400 and the help entry 310 to 360.
        for (size_t k = out.size(); k-- > static_cast<size_t>(help);) {
            // Boxes that wrapped onto later lines keep their places at the left.
            if (out[k].rect.top != lineTop) {
                continue;
            }
            int w = out[k].rect.width();
            out[k].rect.left = right - w;
            out[k].rect.right = right;
            right -= w;
        }
    }
    return out;
}

int BarHeight(HWND /*hwnd*/, HMENU menu, int width)
{
    int line = GetSystemMetrics(SM_CYMENU);
    // LayoutBar never looks at the bottom of the rectangle, so one line's height will do here and
    // the boxes may run below it. A menu without entries still takes one line.
    std::vector<ItemBox> items = LayoutBar(menu, {0, 0, std::max(width, 1), line});
    int bottom = line;
    for (const ItemBox& b : items) {
        bottom = std::max(bottom, b.rect.bottom);
    }
    return bottom;
}

void DrawBitmapItem(HDC dc, const gdi::Rect& r, WORD bitmap, bool hot)
{
    gdi::FillRectColor(dc, r, C(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
    // The inset of one pixel leaves the fill above visible as a border, which shows the highlight
    // around the box.
    gdi::Rect box{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (bitmap == mdi::kChildSysMenuBitmap) {
        // The child's system menu box: a grey box with the bar of a document's menu in it.
        gdi::FillRectColor(dc, box, C(COLOR_BTNFACE));
        int cy = (box.top + box.bottom) / 2;
        gdi::Rect bar{box.left + 3, cy - 1, box.right - 3, cy + 2};
        // The shadow is drawn first, one pixel down and right, so that the bar painted next covers
        // all but its edge.
        gdi::FillRectColor(dc, bar.offset(1, 1), C(COLOR_BTNSHADOW));
        gdi::FillRectColor(dc, bar, C(COLOR_BTNHIGHLIGHT));
        gdi::FrameRectColor(dc, bar, C(COLOR_WINDOWFRAME));
    } else {
        // The restore button: a raised button with an up and a down arrow.
        gdi::FillRectColor(dc, box, C(COLOR_BTNFACE));
        gdi::Draw3DEdge(dc, box, C(COLOR_BTNHIGHLIGHT), C(COLOR_BTNSHADOW), hot ? 1 : 2);
        int cx = (box.left + box.right) / 2;
        int cy = (box.top + box.bottom) / 2;
        // Each pass draws one row of both arrows, from 1 pixel wide at the tip to 7 at the base.
        // The tips point away from each other, at cy - 6 and cy + 5.
        for (int i = 0; i < 4; ++i) {
            gdi::FillRectColor(dc, {cx - i, cy - 6 + i, cx + i + 1, cy - 5 + i}, C(COLOR_BTNTEXT));
            gdi::FillRectColor(dc, {cx - i, cy + 5 - i, cx + i + 1, cy + 6 - i}, C(COLOR_BTNTEXT));
        }
    }
}

void DrawBar(HWND hwnd, HMENU menu, HDC dc, const RECT& barRect)
{
    gdi::Rect bar = gdi::FromRECT(barRect);
    gdi::FillRectColor(dc, bar, C(COLOR_MENU));
    MenuObject* m = FindMenu(menu);
    if (m == nullptr) {
        return;
    }
    const TrackingState& t = Tracking();
    // The tracked entry counts only if the loop belongs to this very window and menu; -1 matches
    // no index.
    int hot = (t.active && t.owner == hwnd && t.bar == menu) ? t.hot : -1;
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const gdi::FontData& font = MenuFont();
    for (const ItemBox& b : LayoutBar(menu, bar)) {
        const MenuEntry& e = m->entries[b.index];
        // MF_HILITE, as set by HiliteMenuItem, lights an entry even when no menu is being tracked.
        bool isHot = static_cast<int>(b.index) == hot || (e.flags & MF_HILITE);
        if (IsBitmap(e)) {
            // The only bitmap entries are those a maximised MDI child puts into its frame's bar:
            // its system menu (a popup) and the restore button.
            bool sysMenu = e.IsPopup() || e.id == SC_KEYMENU;
            DrawBitmapItem(dc, b.rect, sysMenu ? mdi::kChildSysMenuBitmap : mdi::kChildRestoreBitmap, isHot);
            continue;
        }
        if (isHot) {
            gdi::FillRectColor(dc, b.rect, C(COLOR_HIGHLIGHT));
        }
        int ty = b.rect.top + (b.rect.height() - font.height) / 2;
        int tx = b.rect.left + Padding();
        if (e.flags & (MF_GRAYED | MF_DISABLED)) {
            gdi::DrawDisabledText(dc, tx, ty, e.text, C(COLOR_GRAYTEXT), C(COLOR_GRAYTEXT), true);
        } else {
            gdi::DrawTextLine(dc, tx, ty, e.text, C(isHot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT), true);
        }
    }
    // The old font goes back into the caller's device context. The early return above comes before
    // the font is selected, so it has nothing to restore.
    SelectObject(dc, old);
}

PopupLayout LayoutPopup(HMENU menu, int x, int y)
{
    PopupLayout p;
    MenuObject* m = FindMenu(menu);
    if (m == nullptr) {
        return p;
    }
    const gdi::FontData& font = MenuFont();
    int itemHeight = font.height + 4;
    int separatorHeight = font.height / 2;
    int labelWidth = 0, shortcutWidth = 0;
    for (const MenuEntry& e : m->entries) {
        std::string label, shortcut;
        SplitLabel(e.text, label, shortcut);
        labelWidth = std::max(labelWidth, LabelWidth(label));
        shortcutWidth = std::max(shortcutWidth, LabelWidth(shortcut));
    }
    p.checkColumn = font.aveCharWidth * 2;
    p.labelWidth = labelWidth;
    // The shortcut column and its gap of three characters exist only if some entry has a shortcut.
    // With an average character width of 8, a label of 60 and a shortcut of 40, the width is 16 +
    // 60 + 64 + 16 = 156; without shortcuts it is 92.
    int width = p.checkColumn + labelWidth + (shortcutWidth > 0 ? shortcutWidth + 3 * font.aveCharWidth : 0) +
                2 * font.aveCharWidth;
    // Entries start one pixel inside the frame on each side, which leaves room for the border that
    // DrawPopup paints.
    int top = y + 1;
    for (size_t i = 0; i < m->entries.size(); ++i) {
        int h = m->entries[i].IsSeparator() ? separatorHeight : itemHeight;
        p.items.push_back({i, {x + 1, top, x + 1 + width, top + h}});
        top += h;
    }
    p.frame = {x, y, x + width + 2, top + 1};
    // Keep the popup on the screen: move it left or up when it would pass the right or bottom.
    int dx = std::min(0, ScreenWidth() - p.frame.right);
    int dy = std::min(0, ScreenHeight() - p.frame.bottom);
    // The left and top edges win when the popup cannot fit. On a screen 640 wide, a right edge at
    // 660 asks for -20, but a left edge at 5 allows only -5. A popup that starts at -10 is moved
    // right by 10.
    dx = std::max(dx, -p.frame.left);
    dy = std::max(dy, -p.frame.top);
    if (dx != 0 || dy != 0) {
        p.frame = p.frame.offset(dx, dy);
        // The boxes must move with the frame, because DrawPopup subtracts the frame's corner from
        // each of them.
        for (ItemBox& b : p.items) {
            b.rect = b.rect.offset(dx, dy);
        }
    }
    return p;
}

void DrawPopup(HMENU menu, HDC dc, const PopupLayout& layout, int hot)
{
    MenuObject* m = FindMenu(menu);
    // Drawn in the popup window's coordinates: the layout is on the screen.
    int ox = layout.frame.left, oy = layout.frame.top;
    gdi::Rect frame = layout.frame.offset(-ox, -oy);
    gdi::FillRectColor(dc, frame, C(COLOR_MENU));
    gdi::FrameRectColor(dc, frame, C(COLOR_WINDOWFRAME));
    if (m == nullptr) {
        return;
    }
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const gdi::FontData& font = MenuFont();
    for (const ItemBox& b : layout.items) {
        // The layout was computed earlier, and the menu may have lost entries since.
        if (b.index >= m->entries.size()) {
            continue;
        }
        const MenuEntry& e = m->entries[b.index];
        gdi::Rect r = b.rect.offset(-ox, -oy);
        if (e.IsSeparator()) {
            int cy = (r.top + r.bottom) / 2;
            gdi::FillRectColor(dc, {r.left, cy, r.right, cy + 1}, C(COLOR_MENUTEXT));
            continue;
        }
        // Only the index passed in makes an entry hot here; unlike the bar, MF_HILITE is not
        // consulted. A grayed entry still gets the highlight bar, but keeps its gray text.
        bool isHot = static_cast<int>(b.index) == hot;
        bool grayed = (e.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (isHot) {
            gdi::FillRectColor(dc, r, C(COLOR_HIGHLIGHT));
        }
        COLORREF text = C(isHot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        int ty = r.top + (r.height() - font.height) / 2;
        if (e.flags & MF_CHECKED) {
            // A check mark in the left column.
            int cx = r.left + layout.checkColumn / 2 - 3;
            int cy = ty + font.ascent - 4;
            // Three columns step down to the right, then five step up, each 3 pixels tall. The
            // mark is 8 pixels wide and starts 3 left of the column's middle.
            for (int i = 0; i < 3; ++i) {
                gdi::FillRectColor(dc, {cx + i, cy + i - 2, cx + i + 1, cy + i + 1}, text);
            }
            for (int i = 0; i < 5; ++i) {
                gdi::FillRectColor(dc, {cx + 3 + i, cy - i - 1, cx + 4 + i, cy - i + 2}, text);
            }
        }
        std::string label, shortcut;
        SplitLabel(e.text, label, shortcut);
        int lx = r.left + layout.checkColumn;
        if (grayed) {
            gdi::DrawDisabledText(dc, lx, ty, label, C(COLOR_GRAYTEXT), C(COLOR_GRAYTEXT), true);
        } else {
            gdi::DrawTextLine(dc, lx, ty, label, text, true);
        }
        if (!shortcut.empty()) {
            // Shortcuts are aligned on the right, ending one average character before the edge,
            // where the arrow of a popup entry begins.
            int sx = r.right - font.aveCharWidth - LabelWidth(shortcut);
            if (grayed) {
                gdi::DrawDisabledText(dc, sx, ty, shortcut, C(COLOR_GRAYTEXT), C(COLOR_GRAYTEXT), true);
            } else {
                gdi::DrawTextLine(dc, sx, ty, shortcut, text, true);
            }
        }
        if (e.IsPopup()) {
            // A small arrow at the right marks a cascading popup.
            int ax = r.right - font.aveCharWidth;
            int ay = r.top + r.height() / 2;
            // The columns shrink from 7 pixels to 1, so the arrow points right. It stands in the
            // margin that LayoutPopup adds to the width.
            for (int i = 0; i < 4; ++i) {
                gdi::FillRectColor(dc, {ax + i, ay - 3 + i, ax + i + 1, ay + 4 - i}, text);
            }
        }
    }
    SelectObject(dc, old);
}

void Install()
{
    MenuBarHooks hooks;
    hooks.barHeight = BarHeight;
    hooks.drawBar = DrawBar;
    hooks.track = Track;
    // The tracking state is read afresh at every call, so the answer turns false as soon as
    // tracking ends or passes to another window.
    hooks.systemBoxHot = [](HWND hwnd) {
        const TrackingState& t = Tracking();
        return t.active && t.owner == hwnd && t.systemBoxHot;
    };
    SetMenuBarHooks(std::move(hooks));
    RegisterPopupClass();
}

}  // namespace emu::user::menubar
