// GDI's part of the machine: the handle table with the stock objects, and the text logs.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/textlog.h"
#include "platform/machine/machine.h"

namespace emu::gdi {

// Device contexts and drawing objects under their handles (objects.cpp gives out the handles).
struct GdiObjectTable {
    struct Slot {
        std::optional<GdiObject> object;
        bool stock = false;
    };
    std::vector<Slot> slots;
    std::deque<size_t> freeSlots;  // reused oldest first, so a stale handle stays dead a while
};

struct GdiState {
    GdiObjectTable objects;
    // The stock objects by GetStockObject number, each made when first asked for (0 until then).
    std::array<HGDIOBJ, 17> stock{};
    // The text drawn through each device context that has a log open (textlog.h).
    std::map<HDC, std::vector<TextRun>> textLogs;
};

// This layer's state on the machine booted now.
inline GdiState& Gdi() { return TheMachine().gdi(); }

}  // namespace emu::gdi
