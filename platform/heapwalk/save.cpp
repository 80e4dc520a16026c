// File / Save...: a small dialog asks for the file name, and the window's listing goes to exactly
// that file. Every failure is told in a message box; nothing else is written.
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/heapwalk/walker.h"
#include "platform/user/tools.h"

namespace emu::heapwalk {

// Opening with "wb" writes the bytes unchanged, without newline translation, and empties an
// existing file, which is why SaveListingOf asks before calling this. On failure the reason is
// left in error.
bool WriteListing(const std::string& path, const std::string& text, std::string& error)
{
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Kept at once, since fclose may overwrite errno before the message is made.
    const int writeError = errno;
    // Buffered bytes may reach the disk only now, so a full disk can show up here even though
    // fwrite reported success.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : writeError);
        return false;
    }
    return true;
}

namespace detail {
namespace {

constexpr int16_t kFileNameEdit = 100;
// The edit control is limited to this many characters, and the buffer that reads it has one more
// for the terminating zero.
constexpr int kFileNameLimit = 255;

res::DialogTemplate SaveTemplate()
{
    res::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Save Listing";
    t.x = 16;
    t.y = 16;
    t.cx = 200;
    t.cy = 48;
    // The order counts: the label's mnemonic, Alt+N, passes the focus to the control after it,
    // which has to be the edit field.
    t.controls = {
        user::TemplateControl("Static", "File &name:", -1, SS_LEFT, 6, 8, 40, 10),
        user::TemplateControl("Edit", "", kFileNameEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 48, 6, 146, 12),
        user::TemplateControl("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 48, 26, 40, 14),
        user::TemplateControl("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 100, 26, 40, 14),
    };
    return t;
}

// Asks for a file name; false when cancelled.
bool AskFileName(HWND owner, std::string& name)
{
    // Shared with the dialog's handler, which holds its own reference, so the name is still there
    // after the dialog has closed.
    auto chosen = std::make_shared<std::string>();
    user::DialogProcedure procedure;
    procedure.host = [chosen](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            SendDlgItemMessage(dialog, kFileNameEdit, EM_LIMITTEXT, kFileNameLimit, 0);
            // TRUE lets the dialog manager set the focus itself, to the first tab stop, which is
            // the file name field.
            return TRUE;
        }
        if (message != WM_COMMAND) {
            return FALSE;
        }
        if (wParam == IDOK) {
            char text[kFileNameLimit + 1] = {};
            GetDlgItemText(dialog, kFileNameEdit, text, sizeof text);
            *chosen = text;
            if (chosen->empty()) {
                MessageBeep(0);  // nothing to save to yet: the dialog stays
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    };
    HWND dialog = user::CreateDialogFromTemplate(SaveTemplate(), 0, owner, procedure);
    if (dialog == 0) {
        return false;
    }
    if (user::RunModalDialog(dialog, owner) != IDOK) {
        return false;
    }
    // The caller's string changes only after OK; cancelling or a dialog that could not be created
    // leaves it alone.
    name = *chosen;
    return true;
}

// Any failure of stat counts as not existing. If the path is unusable for another reason, the
// fopen in WriteListing reports it.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// Cancelling the name or answering anything but Yes to the replace question ends the save before
// the file is opened.
void SaveListingOf(HWND window)
{
    std::string path;
    if (!AskFileName(window, path)) {
        return;
    }
    if (Exists(path)) {
        const std::string question = path + " exists.\nReplace it?";
        if (MessageBox(window, question.c_str(), "Save Listing", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return;
        }
    }
    std::string error;
    if (!WriteListing(path, ListingText(window), error)) {
        const std::string text = "Cannot write " + path + ":\n" + error + ".";
        MessageBox(window, text.c_str(), "Save Listing", MB_OK | MB_ICONEXCLAMATION);
    }
}

}  // namespace detail
}  // namespace emu::heapwalk
