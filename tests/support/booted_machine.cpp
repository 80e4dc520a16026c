/*
 * Brings the emulated machine under a test fixture up and down: Start boots it and adds what the
 * setup asks for, Stop takes it down, and a flag carries the stall limit from one to the other.
 */
#include "support/booted_machine.h"

#include "support/message_log.h"

namespace testsupport {

emu::ModuleDefinition Module(const std::string& name, WORD heapSize)
{
    emu::ModuleDefinition module;
    module.name = name;
    module.heapSize = heapSize;
    return module;
}

void BootedMachine::Start(const MachineSetup& setup)
{
    emu::Boot(setup.system);
    Log().clear();
    if (setup.screen) {
        emu::StartHeadlessScreen(setup.screen->width, setup.screen->height);
    }
    // The limit outlives a machine, so one that an earlier setup set goes when this one sets none.
    if (setup.stallLimitMs != 0 || stallLimited_) {
        emu::SetSchedulerStallLimit(setup.stallLimitMs);
    }
    // Tells Stop, or a later Start, that a limit is in force: a setup with 5000 and then one with
    // 0 still makes the call, with 0.
    stallLimited_ = setup.stallLimitMs != 0;
    instance = 0;
    if (!setup.module) {
        return;
    }
    instance = emu::CreateInstance(*setup.module);
    ASSERT_NE(instance, 0) << "no instance of " << setup.module->name;
    ASSERT_TRUE(emu::MakeCurrentTask(instance));
    ASSERT_EQ(GetCurrentDS(), instance);
    if (setup.resources != nullptr) {
        emu::AttachResources(instance, *setup.resources);
    }
}

void BootedMachine::Stop()
{
    // A handler can hold references to a test's locals, so it goes before the shutdown.
    emu::SetIdleHandler(nullptr);
    emu::Shutdown();
    if (stallLimited_) {
        emu::SetSchedulerStallLimit(0);
        stallLimited_ = false;
    }
}

}  // namespace testsupport
