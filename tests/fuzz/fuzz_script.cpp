// Reads the input as a script. Every text gives a script or a reason naming a line of it, never
// anything else; a refused script names the line where reading stopped, and each command knows
// the line it came from, in order. Traps otherwise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/script/script.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (char c : text) {
        lines += c == '\n';
    }
    emu::script::ParseError error;
    auto script = emu::script::ParseScript("fuzz", text, error);
    if (!script) {
        Check(error.line >= 1 && static_cast<size_t>(error.line) <= lines);
        Check(!error.reason.empty());
        Check(error.Message().rfind("fuzz:" + std::to_string(error.line) + ": ", 0) == 0);
        return 0;
    }
    int previous = 0;
    for (const emu::script::Command& c : script->commands) {
        Check(c.line > previous && static_cast<size_t>(c.line) <= lines);
        previous = c.line;
        if (c.op == emu::script::Op::Fail) {
            Check(c.nth >= 1);
        }
    }
    // The first line as a key, as `key` reads one: a key or a reason.
    size_t end = text.find('\n');
    emu::script::KeySpec key;
    std::string reason;
    if (!emu::script::ParseKeySpec(text.substr(0, end), key, reason)) {
        Check(!reason.empty());
    }
    return 0;
}
