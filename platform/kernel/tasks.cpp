// Tasks, instances and the data segment register.
//
// Each task keeps its own DS. The calling host thread runs one task at a time (the one it made
// current); a thread that runs no task still has a DS register of its own, so platform code and
// tests can switch data segments before any instance exists.
#include "platform/kernel/tasks.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/procinstance.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/system.h"
#include "platform/memory/descriptors.h"

namespace emu::kernel {
namespace {

struct Task {
    HTASK handle = 0;  // the selector of its task database
    uint64_t serial = 0;
    HINSTANCE instance = 0;  // the selector of its data segment
    ModuleDefinition module;
    InstanceLayout layout;
    WORD ds = 0;
    bool ending = false;  // EndTask is under way
};

struct TaskTable {
    std::map<HTASK, Task> tasks;
    uint64_t nextSerial = 1;
};

TaskTable& table()
{
    static TaskTable instance;
    return instance;
}

// Tasks added or removed, so that a thread's cached record is known good. Constant-initialised
// outside the table, so that the check at every read of the data segment register needs no
// guard.
uint64_t g_tableChanges = 0;

// What the calling host thread runs: a task (named by handle and serial, so that a task that has
// ended, or a machine booted again, is never mistaken for a live one), or no task with a DS.
struct ThreadRegister {
    uint64_t generation = 0;
    HTASK task = 0;
    uint64_t serial = 0;
    WORD ds = 0;
    // The record last found for the task, good while the table has not changed since: every
    // local-heap call reads the DS, so it is found without a look-up.
    Task* found = nullptr;
    uint64_t foundAt = 0;
};

thread_local ThreadRegister t_register;

ThreadRegister& threadRegister()
{
    if (t_register.generation != BootGeneration()) {
        t_register = ThreadRegister{};
        t_register.generation = BootGeneration();
    }
    return t_register;
}

Task* RunningTask()
{
    ThreadRegister& r = threadRegister();
    if (r.task == 0) {
        return nullptr;
    }
    if (r.found != nullptr && r.foundAt == g_tableChanges && r.found->handle == r.task && r.found->serial == r.serial) {
        return r.found;
    }
    TaskTable& t = table();
    auto it = t.tasks.find(r.task);
    if (it == t.tasks.end() || it->second.serial != r.serial) {
        r.task = 0;
        r.serial = 0;
        return nullptr;
    }
    r.found = &it->second;
    r.foundAt = g_tableChanges;
    return r.found;
}

Task* TaskOfInstance(HINSTANCE instance)
{
    if (instance == 0) {
        return nullptr;
    }
    for (auto& [handle, task] : table().tasks) {
        if (task.instance == instance) {
            return &task;
        }
    }
    return nullptr;
}

bool SameModuleName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

void AddTask(HTASK handle, HINSTANCE instance, const ModuleDefinition& module, const InstanceLayout& layout)
{
    Task task;
    task.handle = handle;
    task.serial = table().nextSerial++;
    task.instance = instance;
    task.module = module;
    task.layout = layout;
    task.ds = instance;
    table().tasks[handle] = task;
    ++g_tableChanges;
}

std::vector<std::function<void(HTASK, HINSTANCE)>>& taskEndHooks()
{
    static std::vector<std::function<void(HTASK, HINSTANCE)>> hooks;
    return hooks;
}

void EndTask(HTASK handle)
{
    auto it = table().tasks.find(handle);
    if (it == table().tasks.end() || it->second.ending) {
        return;
    }
    // The rest of the system lets go of the task (USER destroys its windows) while all of it is
    // still there; a hook may run the task's code, so the record is looked up again after.
    it->second.ending = true;
    const HINSTANCE instance = it->second.instance;
    for (size_t i = 0; i < taskEndHooks().size(); ++i) {
        std::function<void(HTASK, HINSTANCE)> hook = taskEndHooks()[i];
        hook(handle, instance);
    }
    it = table().tasks.find(handle);
    if (it == table().tasks.end()) {
        return;
    }
    ForgetTaskInSeats(handle);
    FreeProcInstancesOf(it->second.instance);
    ReleaseGlobalsOwnedBy(handle);
    ThreadRegister& r = threadRegister();
    if (r.task == handle) {
        r.task = 0;
        r.serial = 0;
        r.ds = 0;
    }
    table().tasks.erase(it);
    ++g_tableChanges;
}

void ResetTasks()
{
    table().tasks.clear();
    ++g_tableChanges;
    t_register = ThreadRegister{};
}

}  // namespace emu::kernel

using emu::kernel::RunningTask;

WORD GetCurrentDS()
{
    if (auto* task = RunningTask()) {
        return task->ds;
    }
    return emu::kernel::threadRegister().ds;
}

// Loading a selector is not checked here: a stale or bogus DS faults when it is used, and
// restoring a caller's DS on the way out of a call must never fail.
void SetCurrentDS(WORD selector)
{
    if (auto* task = RunningTask()) {
        task->ds = selector;
    } else {
        emu::kernel::threadRegister().ds = selector;
    }
}

HTASK GetCurrentTask()
{
    const auto* task = RunningTask();
    return task == nullptr ? 0 : task->handle;
}

namespace emu {

bool MakeCurrentTask(HINSTANCE instance)
{
    kernel::ThreadRegister& r = kernel::threadRegister();
    if (instance == 0) {
        r.task = 0;
        r.serial = 0;
        kernel::NoteSeatTask(0);
        return true;
    }
    const kernel::Task* task = kernel::TaskOfInstance(instance);
    if (task == nullptr) {
        return false;
    }
    r.task = task->handle;
    r.serial = task->serial;
    kernel::NoteSeatTask(task->handle);
    return true;
}

HINSTANCE CurrentInstance()
{
    const auto* task = RunningTask();
    return task == nullptr ? 0 : task->instance;
}

HTASK CurrentTask() { return GetCurrentTask(); }

void DestroyInstance(HINSTANCE instance)
{
    if (const kernel::Task* task = kernel::TaskOfInstance(instance)) {
        kernel::EndTask(task->handle);
    }
}

HINSTANCE FindOtherInstance(const std::string& moduleName, HINSTANCE excluding)
{
    for (const auto& [handle, task] : kernel::table().tasks) {
        if (task.instance != excluding && kernel::SameModuleName(task.module.name, moduleName)) {
            return task.instance;
        }
    }
    return 0;
}

void AddTaskEndHook(std::function<void(HTASK, HINSTANCE)> onEnd) { kernel::taskEndHooks().push_back(std::move(onEnd)); }

std::vector<TaskInfo> Tasks()
{
    std::vector<TaskInfo> list;
    for (const auto& [handle, task] : kernel::table().tasks) {
        list.push_back({handle, task.instance, task.module.name, task.ds});
    }
    return list;
}

InstanceLayout InstanceLayoutOf(HINSTANCE instance)
{
    const kernel::Task* task = kernel::TaskOfInstance(instance);
    return task == nullptr ? InstanceLayout{} : task->layout;
}

}  // namespace emu
