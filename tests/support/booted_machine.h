// The machine a test runs on: a fresh boot, and as the test asks, a headless screen, an instance
// of a module whose task is the current one, resources attached to it, and a bound on every wait
// for the processor. Every fixture of the tests that needs the machine derives from this one.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/win16.h"

namespace testsupport {

// A headless screen's size in pixels.
struct ScreenSize {
    int width = 640;
    int height = 480;
};

// What the machine of a fixture is made of. The defaults: a plain machine with one instance of
// the module "TEST" and no screen.
struct MachineSetup {
    emu::SystemOptions system{};
    // A headless screen with the virtual clock; none when empty.
    std::optional<ScreenSize> screen{};
    // The module of the test's own instance; none when empty (tests whose tasks make their own).
    std::optional<emu::ModuleDefinition> module = emu::ModuleDefinition{};
    // Resources attached to the instance: the program's (&emu::ProgramResources()) or a test's own.
    const emu::res::ResourceSet* resources = nullptr;
    // The scheduler's bound on a wait for the processor, in milliseconds; 0 leaves it unbounded.
    DWORD stallLimitMs = 0;
};

// Only the boot: no screen and no instance (the tests of KERNEL and of the local heap).
inline MachineSetup BareMachine() { return {.module = std::nullopt}; }

// A module definition with its name and local heap size, the rest as a module definition gives.
emu::ModuleDefinition Module(const std::string& name, WORD heapSize = 4096);

class BootedMachine : public ::testing::Test {
protected:
    explicit BootedMachine(MachineSetup setup = {}) : setup_(std::move(setup)) {}

    void SetUp() override { Start(setup_); }
    void TearDown() override { Stop(); }

    // Boots a new machine as `setup` says, in place of the one before (for the tests that need
    // other system options than their fixture's).
    void Start(const MachineSetup& setup);
    // Lets go of the idle handler and shuts the machine down.
    void Stop();

    // The instance of the setup's module; 0 when the setup asks for none.
    HINSTANCE instance = 0;

private:
    MachineSetup setup_;
    bool stallLimited_ = false;
};

}  // namespace testsupport
