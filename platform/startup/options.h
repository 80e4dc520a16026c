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
    bool version = false;     // --version: print the program's name and version
    int scale = 0;            // --scale: the desktop window's scale (0: the largest that fits)
    std::string script;       // --script: run headless, driven by this script
    std::string record;       // --record: write the session to this file as a script
    std::string debugFile;    // --debug-file: the debug terminal appends to this file
    bool debugPty = false;    // --debug-pty: the debug terminal is a pseudo-terminal
    bool heapWalker = false;  // --heapwalker: the heap walker opens once the program is up
    int instances = 1;        // --instances: how many instances of the program start at once
    int heapHistory = 256;    // --heap-history: steps of a heap's history the heap walker keeps
    // --fail SERVICE[:N]: the Nth call of SERVICE from the program's start fails (N = 1 when left out).
    struct Failure {
        std::string service;
        int nth = 1;
    };
    std::vector<Failure> failures;
    std::string commandTail;  // what WinMain gets as lpCmdLine
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
// The text --help prints.
std::string Usage(const std::string& program);
// Where the debug terminal's lines go when the desktop has no terminal to show them (started from
// a desktop entry): $XDG_STATE_HOME/tarvel/debug.log, or ~/.local/state/tarvel/debug.log when
// XDG_STATE_HOME is unset, empty or not an absolute path (as the XDG base directories say). Empty
// when neither variable gives a place.
std::string DebugLogPath(const char* xdgStateHome, const char* home);

}  // namespace emu::startup
