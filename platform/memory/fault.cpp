// Emulated general protection faults: recorded, then raised as a C++ exception that the
// platform catches at the task's boundary.
#include <vector>

#include "platform/memory/descriptors.h"
#include "platform/memory/fault.h"
#include "platform/memory/memory_state.h"
#include "platform/win16.h"

namespace emu {
namespace {

// Outside the machine, so that a test can still read the faults of a machine it has shut down;
// the next machine clears it.
std::vector<FaultRecord>& log()
{
    static std::vector<FaultRecord> records;
    return records;
}

}  // namespace

const std::vector<FaultRecord>& Faults() { return log(); }

namespace memory {

void SetFaultTaskSource(WORD (*currentTask)()) { Memory().faultingTask = currentTask; }

void ClearFaultLog() { log().clear(); }

void RaiseFault(WORD selector, DWORD offset, const std::string& what)
{
    FaultRecord record;
    WORD (*faultingTask)() = Memory().faultingTask;
    record.task = faultingTask != nullptr ? faultingTask() : 0;
    record.selector = selector;
    record.offset = offset;
    record.what = what;
    log().push_back(record);
    throw GeneralProtectionFault(selector, offset, what);
}

}  // namespace memory
}  // namespace emu
