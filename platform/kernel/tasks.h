// Tasks as the rest of the kernel sees them.
#pragma once

#include "platform/win16.h"

namespace emu::kernel {

// Records a task whose task database is `handle` and whose data segment is `instance` (its DS).
void AddTask(HTASK handle, HINSTANCE instance, const ModuleDefinition& module, const InstanceLayout& layout);
// Ends a task: its procedure instances and every global segment it owns are freed.
void EndTask(HTASK handle);
void ResetTasks();

// The layout of instance data blocks: where they end, and copying their initial images.
WORD InstanceDataEnd();
void CopyInstanceDataImages(BYTE* segment);
// Where the instance data block of this name lies in every data segment: its offset and size.
// False when no block has that name. Read-only, for tools that look at a program's static data.
bool FindInstanceData(const std::string& name, WORD& offset, WORD& size);

}  // namespace emu::kernel
