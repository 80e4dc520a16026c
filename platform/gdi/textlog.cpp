/*
 * Keeps a list of text runs for each device context in the GDI state. The presence of a list is
 * what marks a log as open, so LogText only looks one up and never creates it; opening again
 * empties it.
 */
#include "platform/gdi/textlog.h"

#include "platform/gdi/gdi_state.h"

namespace emu::gdi {
namespace {

std::map<HDC, std::vector<TextRun>>& Logs() { return Gdi().textLogs; }

}  // namespace

void OpenTextLog(HDC dc)
{
    if (dc != 0) {
        Logs()[dc].clear();
    }
}

bool HasTextLog(HDC dc) { return Logs().count(dc) != 0; }

std::vector<TextRun> CloseTextLog(HDC dc)
{
    auto& logs = Logs();
    auto it = logs.find(dc);
    if (it == logs.end()) {
        return {};
    }
    // The runs are moved out first, because the erase destroys the list they live in.
    std::vector<TextRun> runs = std::move(it->second);
    logs.erase(it);
    return runs;
}

void LogText(HDC dc, int x, int y, std::string_view text)
{
    auto& logs = Logs();
    auto it = logs.find(dc);
    if (it != logs.end() && !text.empty()) {
        it->second.push_back({x, y, std::string(text)});
    }
}

}  // namespace emu::gdi
