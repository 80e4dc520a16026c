// Fault injection: tests make chosen calls of a service fail, to drive its callers' failure paths.
#include "platform/kernel/faultinjection.h"

#include <cstdint>

#include "platform/kernel/kernel_state.h"
#include "platform/win16.h"

namespace emu {
namespace {

// Counts calls by service name and makes chosen later ones fail. FailNthCall stores the call
// numbers, and ShouldFail counts each call and uses up a number when it is reached. The records
// live in the kernel's state, so the public functions check for a booted machine before touching
// them.
kernel::FaultInjection& injection() { return kernel::Kernel().faultInjection; }

long& CountOf(kernel::FaultInjection& f, const char* service)
{
    // The slot comes from the address of the name, not its text. Equal names at different
    // addresses still share one count through the map, whose entries stay in place as others are
    // added, so the cached pointer holds.
    kernel::CachedCount& cached = f.cachedCounts[(reinterpret_cast<uintptr_t>(service) >> 3) % f.cachedCounts.size()];
    if (cached.name == service) {
        return *cached.count;
    }
    auto it = f.callCounts.find(std::string_view(service));
    if (it == f.callCounts.end()) {
        it = f.callCounts.emplace(service, 0).first;
    }
    cached = {service, &it->second};
    return it->second;
}

}  // namespace

long CallsOfService(const std::string& service)
{
    if (!IsBooted()) {
        return 0;
    }
    const auto& counts = injection().callCounts;
    auto it = counts.find(service);
    return it == counts.end() ? 0 : it->second;
}

void FailNthCall(const std::string& service, int n)
{
    if (n < 1 || !IsBooted()) {
        return;
    }
    kernel::PendingFailures& p = injection().pending[service];
    // Counted from now: after 3 counted calls, n = 2 makes the fifth fail.
    p.failAt.insert(p.calls + n);
}

void ClearInjectedFailures()
{
    if (IsBooted()) {
        // Clears the call counts too, and the cache with them, so no cached pointer outlives its
        // map entry.
        injection() = kernel::FaultInjection{};
    }
}

bool FailuresPending() { return IsBooted() && !injection().pending.empty(); }

bool ShouldFail(const char* service)
{
    if (service == nullptr || BootedMachine() == nullptr) {
        return false;
    }
    kernel::FaultInjection& f = injection();
    ++CountOf(f, service);
    auto& services = f.pending;
    if (services.empty()) {
        return false;  // the common case: nothing is to fail
    }
    auto it = services.find(std::string_view(service));
    if (it == services.end()) {
        return false;
    }
    kernel::PendingFailures& p = it->second;
    ++p.calls;
    if (p.failAt.erase(p.calls) == 0) {
        return false;
    }
    if (p.failAt.empty()) {
        // Dropping the finished entry lets FailuresPending turn false, and a later request counts
        // from zero.
        services.erase(it);
    }
    return true;
}

}  // namespace emu
