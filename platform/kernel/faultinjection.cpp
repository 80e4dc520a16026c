// Fault injection: tests make chosen calls of a service fail, to drive its callers' failure paths.
#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "platform/win16.h"

namespace emu {
namespace {

// Calls are counted only for services that have a failure pending, from the request on.
struct PendingFailures {
    long calls = 0;
    std::set<long> failAt;  // call numbers that fail
};

std::map<std::string, PendingFailures, std::less<>>& pending()
{
    static std::map<std::string, PendingFailures, std::less<>> services;
    return services;
}

// Every call of every service that asks ShouldFail, since the machine booted.
std::map<std::string, long, std::less<>>& callCounts()
{
    static std::map<std::string, long, std::less<>> counts;
    return counts;
}

// Callers name their service with a string literal, so the address of the name finds its count
// without a search of the map after the first call (a direct-mapped cache of a few names).
struct CachedCount {
    const char* name = nullptr;
    long* count = nullptr;
};
std::array<CachedCount, 32> g_cachedCounts{};

long& CountOf(const char* service)
{
    CachedCount& cached = g_cachedCounts[(reinterpret_cast<uintptr_t>(service) >> 3) % g_cachedCounts.size()];
    if (cached.name == service) {
        return *cached.count;
    }
    auto& counts = callCounts();
    auto it = counts.find(std::string_view(service));
    if (it == counts.end()) {
        it = counts.emplace(service, 0).first;
    }
    cached = {service, &it->second};
    return it->second;
}

}  // namespace

long CallsOfService(const std::string& service)
{
    auto it = callCounts().find(service);
    return it == callCounts().end() ? 0 : it->second;
}

void FailNthCall(const std::string& service, int n)
{
    if (n < 1) {
        return;
    }
    PendingFailures& p = pending()[service];
    p.failAt.insert(p.calls + n);
}

void ClearInjectedFailures()
{
    pending().clear();
    callCounts().clear();
    g_cachedCounts.fill({});
}

bool FailuresPending() { return !pending().empty(); }

bool ShouldFail(const char* service)
{
    if (service == nullptr) {
        return false;
    }
    ++CountOf(service);
    auto& services = pending();
    if (services.empty()) {
        return false;  // the common case: nothing is to fail
    }
    auto it = services.find(std::string_view(service));
    if (it == services.end()) {
        return false;
    }
    PendingFailures& p = it->second;
    ++p.calls;
    if (p.failAt.erase(p.calls) == 0) {
        return false;
    }
    if (p.failAt.empty()) {
        services.erase(it);
    }
    return true;
}

}  // namespace emu
