// Fault injection: tests make chosen calls of a service fail, to drive its callers' failure paths.
#include "platform/kernel/faultinjection.h"

#include <cstdint>
#include <string_view>

#include "platform/kernel/kernel_state.h"
#include "platform/win16.h"

namespace emu {
namespace {

// Counts calls by service name and makes chosen later ones fail. FailNthCall stores the call
// numbers, and ShouldFail counts each call and uses up a number when it is reached. The records
// live in the kernel's state, so the public functions check for a booted machine before touching
// them.
kernel::FaultInjection& injection() { return kernel::Kernel().faultInjection; }

// The count of a local heap service, which the heap keeps in place of the map; null for others.
long* HeapServiceCount(kernel::FaultInjection& f, std::string_view service)
{
    for (size_t i = 0; i < kernel::kHeapServiceNames.size(); ++i) {
        if (service == kernel::kHeapServiceNames[i]) return &f.heapCalls[i];
    }
    return nullptr;
}

// The count of a name the cache does not hold yet: found (or made) in the map and cached.
[[gnu::noinline]] long& CountNotCached(kernel::FaultInjection& f, kernel::CachedCount& cached, const char* service)
{
    if (long* count = HeapServiceCount(f, service)) {
        cached = {service, count};
        return *count;
    }
    auto it = f.callCounts.find(std::string_view(service));
    if (it == f.callCounts.end()) {
        it = f.callCounts.emplace(service, 0).first;
    }
    cached = {service, &it->second};
    return it->second;
}

long& CountOf(kernel::FaultInjection& f, const char* service)
{
    kernel::CachedCount& cached = kernel::CountSlot(f, service);
    if (cached.name == service) {
        return *cached.count;
    }
    return CountNotCached(f, cached, service);
}

}  // namespace

namespace kernel {

[[gnu::noinline]] bool PendingFailureHits(FaultInjection& f, const char* service)
{
    auto& services = f.pending;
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
        services.erase(it);
        UpdateHeapCallHooks(Kernel());
    }
    return true;
}

bool ShouldFailCounted(FaultInjection& f, const char* service)
{
    ++CountOf(f, service);
    return !f.pending.empty() && PendingFailureHits(f, service);
}

}  // namespace kernel

long CallsOfService(const std::string& service)
{
    if (!IsBooted()) {
        return 0;
    }
    if (const long* count = HeapServiceCount(injection(), service)) {
        return *count;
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
    p.failAt.insert(p.calls + n);
    kernel::UpdateHeapCallHooks(kernel::Kernel());
}

void ClearInjectedFailures()
{
    if (IsBooted()) {
        injection() = kernel::FaultInjection{};
        kernel::UpdateHeapCallHooks(kernel::Kernel());
    }
}

bool FailuresPending() { return IsBooted() && !injection().pending.empty(); }

// Every call of a service the kernel does not count inline (ShouldFailBooted) comes here, so the
// common case (a cached name, nothing to fail) takes no call and saves no register.
bool ShouldFail(const char* service)
{
    if (service == nullptr || BootedMachine() == nullptr) {
        return false;
    }
    return kernel::ShouldFailCounted(injection(), service);
}

}  // namespace emu
