// Scripts for the resource compiler's tests: the files a script may bring in, held in memory.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "tools/rc/rc.h"

// Compiler options under which the files named here, and no others, exist.
inline rc::Options InMemory(std::map<std::string, std::string> files)
{
    rc::Options options;
    options.readFile = [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
        auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
    return options;
}
