// Fault injection: tests make chosen calls of a service fail, to drive its callers' failure paths.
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
}

bool ShouldFail(const char* service)
{
    if (service == nullptr) {
        return false;
    }
    auto& counts = callCounts();
    auto counted = counts.find(std::string_view(service));
    if (counted == counts.end()) {
        counted = counts.emplace(service, 0).first;
    }
    ++counted->second;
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
