// Feeds arbitrary scripts to the resource compiler and arbitrary text to the module definition
// parser: they must refuse or accept, never crash, and an accepted script must be emitted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/rc/rc.h"

namespace {

// A small valid icon file (one 32 x 32 16-colour image, all transparent) and a header that
// defines a few names, so #include and ICON statements can succeed too.
std::string IconFile()
{
    std::string ico;
    auto put16 = [&](unsigned v) {
        ico += static_cast<char>(v & 0xFF);
        ico += static_cast<char>(v >> 8);
    };
    auto put32 = [&](unsigned v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(0);
    put16(1);
    put16(1);
    ico += std::string{32, 32, 16, 0};
    put16(1);
    put16(4);
    put32(40 + 64 + 512 + 128);
    put32(22);
    put32(40);
    put32(32);
    put32(64);
    put16(1);
    put16(4);
    ico.append(40 - 16, '\0');
    ico.append(64 + 512, '\0');
    ico.append(128, '\xFF');
    return ico;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string icon = IconFile();
    std::string text(reinterpret_cast<const char*>(data), size);
    rc::Options options;
    options.readFile = [&](const std::string& path) -> std::optional<std::string> {
        if (path == "a.ico") return icon;
        if (path == "ids.h") return std::string("#define IDM_A 100\n#define STYLE_A (WS_CHILD | WS_BORDER)\n");
        if (path == "self.rc") return text;  // a script that includes itself stops at the depth limit
        return std::nullopt;
    };
    rc::ScriptResult result = rc::CompileScript(text, "fuzz.rc", options);
    if (result.ok()) {
        std::string source = rc::EmitSource(result.resources, nullptr, {"fuzz.rc", "ns::Res", ""});
        if (source.empty()) __builtin_trap();
    } else if (result.error->ToString().empty()) {
        __builtin_trap();
    }
    rc::ModuleResult module = rc::ParseModuleDefinition(text, "fuzz.def");
    if (!module.ok() && module.error->reason.empty()) __builtin_trap();
    return 0;
}
