// The task boundary: where an emulated fault ends the task that caused it.
#include <cstdio>

#include "platform/kernel/kernel_state.h"
#include "platform/kernel/outputs.h"
#include "platform/win16.h"

namespace emu {
namespace {

void ReportToStderr(const FaultRecord& fault)
{
    std::fprintf(stderr, "Application error: task %04X caused a general protection fault at %04X:%04X (%s)\n",
                 fault.task, fault.selector, static_cast<unsigned>(fault.offset & 0xFFFF), fault.what.c_str());
}

}  // namespace

void SetFaultReporter(kernel::FaultReporter reporter)
{
    if (IsBooted()) {
        kernel::Kernel().faultReporter = std::move(reporter);
    }
}

int RunAsTask(HINSTANCE instance, const std::function<int()>& body)
{
    const HINSTANCE previous = CurrentInstance();
    if (!MakeCurrentTask(instance)) {
        return kFaultedTaskExitCode;
    }
    const HTASK task = GetCurrentTask();
    // The caller's task is current again however the body ends.
    struct RestorePrevious {
        HINSTANCE instance;
        ~RestorePrevious() { MakeCurrentTask(instance); }
    } restore{previous};
    try {
        return body();
    } catch (const GeneralProtectionFault& fault) {
        FaultRecord record;
        record.task = task;
        record.selector = fault.selector();
        record.offset = fault.offset();
        record.what = fault.what();
        // The report (the application-error box) comes while the faulting task still exists and
        // is current, whatever the body switched to.
        MakeCurrentTask(instance);
        try {
            kernel::FaultReporter report = kernel::Kernel().faultReporter;
            if (report) {
                report(record);
            } else {
                ReportToStderr(record);
            }
        } catch (const GeneralProtectionFault&) {
            ReportToStderr(record);
        }
        DestroyInstance(instance);
        return kFaultedTaskExitCode;
    }
}

}  // namespace emu
