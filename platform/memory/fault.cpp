// Emulated general protection faults: recorded, then raised as a C++ exception that the
// platform catches at the task's boundary.
#include <vector>

#include "platform/memory/descriptors.h"
#include "platform/memory/fault.h"
#include "platform/win16.h"

namespace emu {
namespace {

std::vector<FaultRecord>& log()
{
    static std::vector<FaultRecord> records;
    return records;
}

WORD (*g_currentTask)() = nullptr;

}  // namespace

const std::vector<FaultRecord>& Faults() { return log(); }

namespace memory {

void SetFaultTaskSource(WORD (*currentTask)()) { g_currentTask = currentTask; }

void ClearFaultLog() { log().clear(); }

void RaiseFault(WORD selector, DWORD offset, const std::string& what)
{
    FaultRecord record;
    record.task = g_currentTask != nullptr ? g_currentTask() : 0;
    record.selector = selector;
    record.offset = offset;
    record.what = what;
    log().push_back(record);
    throw GeneralProtectionFault(selector, offset, what);
}

}  // namespace memory
}  // namespace emu
