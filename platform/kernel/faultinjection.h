// Fault injection's records: the failures asked for and the calls counted since boot.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>

namespace emu::kernel {

// Calls are counted only for services that have a failure pending, from the request on.
struct PendingFailures {
    long calls = 0;
    std::set<long> failAt;  // call numbers that fail
};

// Callers name their service with a string literal, so the address of the name finds its count
// without a search of the map after the first call (a direct-mapped cache of a few names).
struct CachedCount {
    const char* name = nullptr;
    long* count = nullptr;
};

// The kernel's state owns it.
struct FaultInjection {
    std::map<std::string, PendingFailures, std::less<>> pending;
    // Every call of every service that asks ShouldFail, since the machine booted.
    std::map<std::string, long, std::less<>> callCounts;
    std::array<CachedCount, 32> cachedCounts{};
};

}  // namespace emu::kernel
