// Tasks as the rest of the kernel sees them.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/win16.h"

namespace emu::kernel {

struct Task {
    HTASK handle = 0;        // the selector of its task database
    HINSTANCE instance = 0;  // the selector of its data segment
    ModuleDefinition module;
    InstanceLayout layout;
    WORD ds = 0;
    bool ending = false;  // EndTask is under way
};

// Every task of the machine and what runs when one ends; the kernel's state owns it.
struct TaskTable {
    std::map<HTASK, Task> tasks;  // a record stays where it is until its task ends
    std::vector<std::function<void(HTASK, HINSTANCE)>> endHooks;
};

// What a host thread that entered the machine runs: a task, or no task and a DS of its own.
// Each seat of the scheduler keeps one; a task that ends is taken out of every register.
struct ThreadRegister {
    Task* task = nullptr;
    WORD ds = 0;
};
// The calling thread entered the machine with this register (the booting thread, a task thread)
// or left it (null). A thread that never entered has a DS of 0 and runs no task.
void SetThreadRegister(ThreadRegister* thread);

namespace detail {
// The register of the calling thread, in the seat it holds; null on a thread that never entered
// the machine. Set by SetThreadRegister alone; read inline, as every local heap call reads the DS.
extern constinit thread_local ThreadRegister* t_register;
}  // namespace detail

// The calling thread's register. A thread that entered the machine must hold its processor (debug
// builds check); one that never entered has none, and reads a DS of 0 and no task.
inline ThreadRegister* Register()
{
#ifndef NDEBUG
    if (detail::t_register != nullptr) {
        emu::detail::CheckMachineAccess();
    }
#endif
    return detail::t_register;
}

// GetCurrentDS: the DS of the task the calling thread runs, or the thread's own when it runs none.
inline WORD CurrentDS()
{
    ThreadRegister* r = Register();
    if (r == nullptr) {
        return 0;
    }
    return r->task != nullptr ? r->task->ds : r->ds;
}
// The task is gone from the register, if it runs there.
void ForgetTaskInRegister(ThreadRegister& thread, HTASK task);

// Records a task whose task database is `handle` and whose data segment is `instance` (its DS).
void AddTask(HTASK handle, HINSTANCE instance, const ModuleDefinition& module, const InstanceLayout& layout);
// Ends a task: its procedure instances and every global segment it owns are freed.
void EndTask(HTASK handle);

// The layout of instance data blocks: where they end, and copying their initial images.
WORD InstanceDataEnd();
void CopyInstanceDataImages(BYTE* segment);
// Where the instance data block of this name lies in every data segment: its offset and size.
// False when no block has that name. Read-only, for tools that look at a program's static data.
bool FindInstanceData(const std::string& name, WORD& offset, WORD& size);

}  // namespace emu::kernel
