// The command line of a program started on the platform: the host's own options, and the rest,
// which becomes the program's command tail.
#pragma once

#include <string>
#include <vector>

namespace emu::startup {

struct Options {
    bool headless = false;
    int screenWidth = 640;
    int screenHeight = 480;
    bool help = false;
    std::string commandTail;  // what WinMain gets as lpCmdLine
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
// The text --help prints.
std::string Usage(const std::string& program);

}  // namespace emu::startup
