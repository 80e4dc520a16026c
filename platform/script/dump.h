// Extending the dump: a desktop tool (the heap walker, ...) adds a section of its own, to the
// machine booted now, as its own state is made for that machine. A section starts with a line
// "== name" and ends with a newline.
#pragma once

#include <functional>
#include <string>

namespace emu::script {

void AddDumpSection(std::function<std::string()> section);

}  // namespace emu::script
