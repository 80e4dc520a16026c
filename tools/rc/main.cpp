// tarvel_rc: compiles a resource script (and a module definition file) into a C++ source.
//
//   tarvel_rc SCRIPT.rc -o OUT.cpp [--def MODULE.def] [-I DIR]...
//             [--resources-function NAME] [--module-function NAME] [--depfile OUT.d]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>

#include "tools/rc/rc.h"

namespace {

// Reads the command line, compiles the script and, when one is given, the module definition file,
// then writes a C++ source and, on request, a list of its inputs. The steps run in that order and
// a refused input ends the run, so no output is opened until both inputs have compiled. Paths that
// were read collect in one set, from which the dependency list is made. The exit code is 2 for a
// bad command line, 1 for a failed compile or source write.
int Usage()
{
    std::cerr << "usage: tarvel_rc SCRIPT.rc -o OUT.cpp [--def MODULE.def] [-I DIR]... "
                 "[--resources-function NAME] [--module-function NAME] [--depfile OUT.d]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string script, output, def, depfile;
    rc::EmitOptions emit{"", "emu::ProgramResources", "emu::ProgramModuleDefinition"};
    rc::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument whatever it looks like and moves i past it. At the end of the
        // line it gives an empty string, so a trailing -o leaves output empty and ends in Usage
        // below.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "-o")
            output = value();
        else if (arg == "--def")
            def = value();
        else if (arg == "-I")
            options.includeDirs.push_back(value());
        else if (arg == "--resources-function")
            emit.resourcesFunction = value();
        else if (arg == "--module-function")
            emit.moduleFunction = value();
        else if (arg == "--depfile")
            depfile = value();
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else if (script.empty())
            script = arg;
        else
            return Usage();
    }
    if (script.empty() || output.empty() || emit.resourcesFunction.empty()) return Usage();

    // Every file read goes into the depfile, so the build reruns when an icon or header changes.
    std::set<std::string> inputs;
    // Paths that did not open stay out of the set, such as the folders tried in vain before an
    // icon was found.
    options.readFile = [&](const std::string& path) {
        auto text = rc::ReadDiskFile(path);
        if (text) inputs.insert(path);
        return text;
    };
    rc::ScriptResult compiled = rc::CompileScriptFile(script, options);
    if (!compiled.ok()) {
        std::cerr << compiled.error->ToString() << "\n";
        return 1;
    }
    std::optional<emu::ModuleDefinition> module;
    if (!def.empty()) {
        auto text = rc::ReadDiskFile(def);
        if (!text) {
            std::cerr << def << ":0: cannot open the module definition file\n";
            return 1;
        }
        // The definition file is read without options.readFile, so its path has to be added by
        // hand.
        inputs.insert(def);
        rc::ModuleResult parsed = rc::ParseModuleDefinition(*text, def);
        if (!parsed.ok()) {
            std::cerr << parsed.error->ToString() << "\n";
            return 1;
        }
        module = parsed.module;
    }
    emit.sourceName = script;
    std::string source = rc::EmitSource(compiled.resources, module ? &*module : nullptr, emit);
    {
        std::ofstream out(output, std::ios::binary);
        out << source;
        if (!out) {
            std::cerr << output << ": cannot write\n";
            return 1;
        }
    }
    if (!depfile.empty()) {
        std::ofstream dep(depfile);
        dep << output << ":";
        for (const auto& path : inputs) dep << " \\\n  " << path;
        dep << "\n";
    }
    return 0;
}
