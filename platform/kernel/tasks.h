// Tasks as the rest of the kernel sees them.
#pragma once

#include <functional>
#include <map>
#include <vector>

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
