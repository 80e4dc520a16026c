// Extending the dump: a desktop tool (the heap walker, ...) adds a section of its own. A section
// starts with a line "== name" and ends with a newline.
#pragma once

#include <functional>
#include <string>

namespace emu::script {

void AddDumpSection(std::function<std::string()> section);

}  // namespace emu::script
