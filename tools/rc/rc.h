// The resource compiler: resource scripts and module definition files in, compiled resources
// and a C++ source holding them out. The command-line tool (main.cpp), the tests and the fuzzer
// all come through here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/resources/resource_set.h"
#include "platform/win16/host.h"

namespace rc {

// Where and why a compilation stopped: "file:line: reason".
struct Diagnostic {
    std::string file;
    int line = 0;
    std::string reason;

    std::string ToString() const { return file + ":" + std::to_string(line) + ": " + reason; }
};

// Reads a file that a script names (#include, ICON); nullopt when it cannot be opened.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

struct Options {
    FileReader readFile;                   // empty: read from disk
    std::vector<std::string> includeDirs;  // searched after the including file's own folder
};

struct ScriptResult {
    emu::res::ResourceSet resources;
    std::optional<Diagnostic> error;  // set when the script was refused; `resources` is then partial

    bool ok() const { return !error; }
};

ScriptResult CompileScript(std::string_view text, const std::string& fileName, const Options& options = {});
ScriptResult CompileScriptFile(const std::string& path, const Options& options = {});

struct ModuleResult {
    emu::ModuleDefinition module;
    std::optional<Diagnostic> error;

    bool ok() const { return !error; }
};

ModuleResult ParseModuleDefinition(std::string_view text, const std::string& fileName);

// What the generated source defines. Names are qualified ("emu::ProgramResources").
struct EmitOptions {
    std::string sourceName;         // shown in the generated file's heading
    std::string resourcesFunction;  // const emu::res::ResourceSet& F()
    std::string moduleFunction;     // const emu::ModuleDefinition& F(); empty: none
};

std::string EmitSource(const emu::res::ResourceSet& resources, const emu::ModuleDefinition* module,
                       const EmitOptions& options);

// Reads a whole file from disk; nullopt when it cannot be read.
std::optional<std::string> ReadDiskFile(const std::string& path);

}  // namespace rc
