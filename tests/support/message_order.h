// Message orders as tables: each entry names a window and a message, and as the test needs its
// parameters, how it must have come (sent or posted) and whether it may be missing. FollowsOrder
// checks a run of logged messages against such a table and, when they differ, reports both.
//
//     EXPECT_TRUE(FollowsOrder(Log().Of(h, {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT}), {
//         Posted(h, WM_PAINT),
//         Sent(h, WM_NCPAINT).Optional(),
//         Sent(h, WM_ERASEBKGND),
//     }));
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/message_log.h"

namespace testsupport {

// How a message of a table must have come.
enum class Via : uint8_t {
    Any,
    // Not dispatched from the queue through the log: sent by this task or another, or made by
    // the system inside a call. (A message dispatched by a loop that bypasses the log counts as
    // sent, so a table that says "posted" wants the test's loops to go through the log.)
    Sent,
    // Dispatched from the queue through the log (MessageLog::Dispatch or Pump).
    Posted,
    // Sent by another task.
    FromOtherTask,
};

struct Expected {
    HWND hwnd = 0;
    UINT message = 0;
    std::optional<WPARAM> wParam{};  // any when empty
    std::optional<LPARAM> lParam{};  // any when empty
    Via via = Via::Any;
    bool optional = false;

    // The same entry, allowed to be missing.
    Expected Optional() const;
    bool Fits(const Received& r) const;
};

Expected Msg(HWND hwnd, UINT message, std::optional<WPARAM> wParam = {}, std::optional<LPARAM> lParam = {});
Expected Sent(HWND hwnd, UINT message, std::optional<WPARAM> wParam = {}, std::optional<LPARAM> lParam = {});
Expected Posted(HWND hwnd, UINT message, std::optional<WPARAM> wParam = {}, std::optional<LPARAM> lParam = {});
Expected FromOtherTask(HWND hwnd, UINT message, std::optional<WPARAM> wParam = {}, std::optional<LPARAM> lParam = {});

using MessageOrder = std::vector<Expected>;

// Success when `got` is the table's entries in turn, each optional one there or not; otherwise a
// failure that lists the table and the messages and says where they part.
::testing::AssertionResult FollowsOrder(const std::vector<Received>& got, const MessageOrder& table);

std::string Describe(const Expected& e);

}  // namespace testsupport
