// Fault injection's records: the failures asked for and the calls counted since boot.
#pragma once

#include <array>
#include <cstdint>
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

// The local heap's services that may be made to fail. Their calls are counted in place of the
// map, so that the local heap counts a call with one add when no failure is pending.
enum class FailableHeapService : uint8_t { LocalInit, LocalAlloc, LocalReAlloc };
constexpr std::array<const char*, 3> kHeapServiceNames = {"LocalInit", "LocalAlloc", "LocalReAlloc"};

// The kernel's state owns it.
struct FaultInjection {
    std::map<std::string, PendingFailures, std::less<>> pending;
    // Every call of every service that asks ShouldFail, since the machine booted: the local
    // heap's in `heapCalls`, the others here.
    std::map<std::string, long, std::less<>> callCounts;
    std::array<CachedCount, 32> cachedCounts{};
    std::array<long, kHeapServiceNames.size()> heapCalls{};

    long& calls(FailableHeapService service) { return heapCalls[static_cast<size_t>(service)]; }
};

// With a failure pending for some service: counts the call against the service's failures and
// tells whether it is one that fails.
bool PendingFailureHits(FaultInjection& f, const char* service);

// ShouldFail on a booted machine, out of line.
bool ShouldFailCounted(FaultInjection& f, const char* service);

// The slot of the cache that holds (or will hold) the count of a service named by this literal.
inline CachedCount& CountSlot(FaultInjection& f, const char* service)
{
    return f.cachedCounts[(reinterpret_cast<uintptr_t>(service) >> 3) % f.cachedCounts.size()];
}

// ShouldFail for a service of the kernel's own on a booted machine: in the usual case (no failure
// pending for any service, and the service's count in the cache) it counts the call inline;
// otherwise ShouldFail does.
inline bool ShouldFailBooted(FaultInjection& f, const char* service)
{
    CachedCount& cached = CountSlot(f, service);
    if (cached.name != service || !f.pending.empty()) [[unlikely]] {
        return ShouldFailCounted(f, service);
    }
    ++*cached.count;
    return false;
}

}  // namespace emu::kernel
