// Tasks, instances and the data segment register.
//
// Each task keeps its own DS. The calling host thread runs one task at a time (the one it made
// current); a thread that runs no task still has a DS register of its own, so platform code and
// tests can switch data segments before any instance exists.
#include "platform/kernel/tasks.h"

#include <algorithm>
#include <cctype>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/kernel_state.h"
#include "platform/kernel/procinstance.h"
#include "platform/kernel/scheduler.h"
#include "platform/memory/descriptors.h"

namespace emu::kernel {

constinit thread_local ThreadRegister* detail::t_register = nullptr;

namespace {

TaskTable& table() { return Kernel().tasks; }

Task* RunningTask()
{
    ThreadRegister* r = Register();
    return r == nullptr ? nullptr : r->task;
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

void SetThreadRegister(ThreadRegister* thread) { detail::t_register = thread; }

void ForgetTaskInRegister(ThreadRegister& thread, HTASK task)
{
    if (thread.task != nullptr && thread.task->handle == task) {
        thread.task = nullptr;
    }
}

void AddTask(HTASK handle, HINSTANCE instance, const ModuleDefinition& module, const InstanceLayout& layout)
{
    Task task;
    task.handle = handle;
    task.instance = instance;
    task.module = module;
    task.layout = layout;
    task.ds = instance;
    table().tasks[handle] = task;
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
    for (size_t i = 0; i < table().endHooks.size(); ++i) {
        std::function<void(HTASK, HINSTANCE)> hook = table().endHooks[i];
        hook(handle, instance);
    }
    it = table().tasks.find(handle);
    if (it == table().tasks.end()) {
        return;
    }
    FreeProcInstancesOf(it->second.instance);
    ReleaseGlobalsOwnedBy(handle);
    // The calling thread's own DS goes with the task it ran; other threads keep theirs.
    if (ThreadRegister* r = Register(); r != nullptr && r->task == &it->second) {
        r->ds = 0;
    }
    ForgetTaskInSeats(handle);
    table().tasks.erase(it);
}

}  // namespace emu::kernel

using emu::kernel::Register;

WORD GetCurrentDS() { return emu::kernel::CurrentDS(); }

// Loading a selector is not checked here: a stale or bogus DS faults when it is used, and
// restoring a caller's DS on the way out of a call must never fail. A thread that never entered
// the machine has no register to load.
void SetCurrentDS(WORD selector)
{
    emu::kernel::ThreadRegister* r = Register();
    if (r == nullptr) {
        return;
    }
    (r->task != nullptr ? r->task->ds : r->ds) = selector;
}

HTASK GetCurrentTask()
{
    const auto* task = emu::kernel::RunningTask();
    return task == nullptr ? 0 : task->handle;
}

namespace emu {

bool MakeCurrentTask(HINSTANCE instance)
{
    kernel::ThreadRegister* r = kernel::Register();
    if (instance == 0) {
        if (r != nullptr) {
            r->task = nullptr;
        }
        kernel::NoteSeatTask(0);
        return true;
    }
    kernel::Task* task = kernel::TaskOfInstance(instance);
    if (task == nullptr || r == nullptr) {
        return false;
    }
    r->task = task;
    kernel::NoteSeatTask(task->handle);
    return true;
}

HINSTANCE CurrentInstance()
{
    const auto* task = kernel::RunningTask();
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

void AddTaskEndHook(std::function<void(HTASK, HINSTANCE)> onEnd)
{
    kernel::table().endHooks.push_back(std::move(onEnd));
}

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
