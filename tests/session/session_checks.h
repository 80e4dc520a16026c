// Checks of a session of the program that tests share: every local heap intact, and no heap
// of a heap window left once its window has gone.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/tarvel.h"
#include "platform/win16.h"

struct Findings {
    std::vector<std::string> problems;  // heaps found broken or kept, with when
    std::set<WORD> windowHeaps;         // the heaps of the heap windows at the last look
};

inline bool LiveSegment(WORD selector)
{
    for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
        if (info.selector == selector) {
            return true;
        }
    }
    return false;
}

inline void CheckHeaps(Findings& findings, const std::string& when)
{
    for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
        if (!info.holdsLocalHeap) {
            continue;
        }
        emu::HeapCheckResult check = emu::CheckLocalHeap(info.selector);
        if (!check.ok) {
            findings.problems.push_back(when + ": heap " + std::to_string(info.selector) + ": " +
                                        (check.problems.empty() ? "?" : check.problems.front()));
        }
    }
}

// A heap window that has gone has given its heap back by the time the system settles.
inline void CheckWindowHeaps(Findings& findings, const std::string& when)
{
    std::set<WORD> now;
    if (hwndMDIClient != 0 && IsWindow(hwndMDIClient)) {
        for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
            if (GetWindow(h, GW_OWNER) == 0 && GetWindowWord(h, 2) != 0) {
                now.insert(GetWindowWord(h, 2));
            }
        }
    }
    for (WORD heap : findings.windowHeaps) {
        if (now.count(heap) == 0 && LiveSegment(heap)) {
            findings.problems.push_back(when + ": heap " + std::to_string(heap) + " outlived its window");
        }
    }
    findings.windowHeaps = std::move(now);
}
