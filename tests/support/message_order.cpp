/*
 * Matches logged messages against a table and words the report when they differ. The builders make
 * required entries, and Optional relaxes a copy of one. FollowsOrder asks Fits about pairs of
 * entry and message, marks the ways the two lists can line up, and succeeds when one of them uses
 * up both. Otherwise the same marks show how far the best attempt got, and Describe words both
 * lists.
 */
#include "support/message_order.h"

#include <set>
#include <sstream>

namespace testsupport {

Expected Expected::Optional() const
{
    // Changes a copy, so an entry kept in a variable stays required wherever else it is used.
    Expected e = *this;
    e.optional = true;
    return e;
}

bool Expected::Fits(const Received& r) const
{
    // The parameter is tested before it is dereferenced: an empty one accepts any value, while one
    // set to 0 accepts just 0.
    if (r.hwnd != hwnd || r.message != message || (wParam && *wParam != r.wParam) || (lParam && *lParam != r.lParam)) {
        return false;
    }
    switch (via) {
    case Via::Any:
        return true;
    case Via::Sent:
        // Excludes the dispatched arrival rather than asking for Called, so that a send from
        // another task counts as sent too.
        return r.arrival != Arrival::Dispatched;
    case Via::Posted:
        return r.arrival == Arrival::Dispatched;
    case Via::FromOtherTask:
        return r.arrival == Arrival::FromOtherTask;
    }
    return false;
}

Expected Msg(HWND hwnd, UINT message, std::optional<WPARAM> wParam, std::optional<LPARAM> lParam)
{
    return Expected{hwnd, message, wParam, lParam, Via::Any, false};
}

Expected Sent(HWND hwnd, UINT message, std::optional<WPARAM> wParam, std::optional<LPARAM> lParam)
{
    return Expected{hwnd, message, wParam, lParam, Via::Sent, false};
}

Expected Posted(HWND hwnd, UINT message, std::optional<WPARAM> wParam, std::optional<LPARAM> lParam)
{
    return Expected{hwnd, message, wParam, lParam, Via::Posted, false};
}

Expected FromOtherTask(HWND hwnd, UINT message, std::optional<WPARAM> wParam, std::optional<LPARAM> lParam)
{
    return Expected{hwnd, message, wParam, lParam, Via::FromOtherTask, false};
}

namespace {

const char* ViaName(Via via)
{
    switch (via) {
    case Via::Any:
        return "";
    case Via::Sent:
        return ", sent";
    case Via::Posted:
        return ", posted";
    case Via::FromOtherTask:
        return ", from another task";
    }
    return "";
}

}  // namespace

std::string Describe(const Expected& e)
{
    std::string text = "window " + Hex(e.hwnd, 4) + " " + MessageName(e.message);
    // A parameter the table leaves open is left out of the text, so it does not read as a
    // requirement.
    if (e.wParam) {
        text += " wParam " + Hex(*e.wParam, 4);
    }
    if (e.lParam) {
        text += " lParam " + Hex(static_cast<unsigned long>(*e.lParam), 8);
    }
    text += ViaName(e.via);
    if (e.optional) {
        text += " (optional)";
    }
    return text;
}

::testing::AssertionResult FollowsOrder(const std::vector<Received>& got, const MessageOrder& table)
{
    // Every (entries of the table used, messages matched) state a match can reach: an optional
    // entry may be passed over, any entry may take the next message that fits it.
    const size_t m = table.size(), n = got.size();
    // The indices count what has been used up, from 0 to m and from 0 to n, hence the extra row
    // and column.
    std::vector<std::vector<bool>> reached(m + 1, std::vector<bool>(n + 1, false));
    reached[0][0] = true;
    // Both steps below lead to row i + 1, so one pass in row order is enough.
    for (size_t i = 0; i <= m; ++i) {
        for (size_t j = 0; j <= n; ++j) {
            if (!reached[i][j] || i == m) {
                continue;
            }
            // Passing over and taking are both tried. With a table of WM_USER optional, WM_USER
            // and a single WM_USER logged, taking it for entry 1 leaves entry 2 unmet, but [0][0],
            // [1][0], [2][1] is a match.
            if (table[i].optional) {
                reached[i + 1][j] = true;
            }
            if (j < n && table[i].Fits(got[j])) {
                reached[i + 1][j + 1] = true;
            }
        }
    }
    if (reached[m][n]) {
        return ::testing::AssertionSuccess();
    }

    // Where they part: the most messages any match took, and what the table wanted next there.
    size_t matched = 0;
    for (size_t i = 0; i <= m; ++i) {
        for (size_t j = 0; j <= n; ++j) {
            if (reached[i][j] && j > matched) {
                matched = j;
            }
        }
    }
    std::set<size_t> wanted;
    bool tableDone = false;
    // Passed-over optional entries can leave several rows marked in this column, and each names an
    // entry that could have come next.
    for (size_t i = 0; i <= m; ++i) {
        if (reached[i][matched]) {
            if (i == m) {
                // Messages must remain here, since a used-up table with none left has already
                // returned success.
                tableDone = true;
            } else {
                wanted.insert(i);
            }
        }
    }

    std::ostringstream out;
    out << "the messages do not follow the table\n  expected:\n";
    for (size_t i = 0; i < m; ++i) {
        out << "    " << i + 1 << ". " << Describe(table[i]) << "\n";
    }
    out << "  got:\n";
    if (got.empty()) {
        out << "    (no messages)\n";
    }
    for (size_t j = 0; j < n; ++j) {
        out << "    " << j + 1 << ". " << Describe(got[j]) << "\n";
    }
    out << "  they part after " << matched << " matching message" << (matched == 1 ? "" : "s") << ": ";
    if (matched < n) {
        out << "message " << matched + 1 << " (" << Describe(got[matched]) << ")";
    } else {
        out << "the messages end";
    }
    out << " where the table wants ";
    if (wanted.empty()) {
        out << "no more";
    } else {
        bool first = true;
        for (size_t i : wanted) {
            out << (first ? "entry " : " or entry ") << i + 1;
            first = false;
        }
        if (tableDone) {
            out << " or no more";
        }
    }
    return ::testing::AssertionFailure() << out.str();
}

}  // namespace testsupport
