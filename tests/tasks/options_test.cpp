// The start-up's --instances option.
#include <gtest/gtest.h>

#include "platform/startup/options.h"

namespace {

TEST(InstancesOption, TakesOneToSixteen)
{
    struct Case {
        std::vector<std::string> args;
        int instances;  // 0: the command line is refused
    };
    // Each row is a whole command line, parsed afresh. Both spellings, "--instances 2" and
    // "--instances=16", must reach the same range check. The refused rows stand just outside the
    // range (0 and 17), or are no whole number: "2x" fails although it starts with a valid digit.
    const Case cases[] = {
        {{}, 1},
        {{"--instances", "2"}, 2},
        {{"--instances=16"}, 16},
        {{"--instances", "1"}, 1},
        {{"--instances", "0"}, 0},
        {{"--instances", "17"}, 0},
        {{"--instances", "two"}, 0},
        {{"--instances", "2x"}, 0},
        {{"--instances"}, 0},
    };
    for (const Case& c : cases) {
        emu::startup::ParseResult parsed = emu::startup::ParseOptions(c.args);
        std::string shown = c.args.empty() ? "(none)" : c.args.back();
        if (c.instances == 0) {
            EXPECT_FALSE(parsed.error.empty()) << shown;
            // The message must name the option, so an error about something else does not pass as
            // this refusal.
            EXPECT_NE(parsed.error.find("--instances"), std::string::npos) << parsed.error;
        } else {
            EXPECT_EQ(parsed.error, "") << shown;
            EXPECT_EQ(parsed.options.instances, c.instances) << shown;
        }
    }
    EXPECT_NE(emu::startup::Usage("tarvel").find("--instances N"), std::string::npos);
}

}  // namespace

namespace {

TEST(ScaleOption, TakesOneToEight)
{
    // Here -1 marks a refused command line, because 0 is already taken: it is what options.scale
    // holds when no --scale is given.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, 0},
        {{"--scale", "1"}, 1},
        {{"--scale=8"}, 8},
        {{"--scale", "0"}, -1},
        {{"--scale", "9"}, -1},
        {{"--scale", "2.5"}, -1},
        {{"--scale"}, -1},
    };
    for (const auto& [args, scale] : cases) {
        const emu::startup::ParseResult parsed = emu::startup::ParseOptions(args);
        const std::string shown = args.empty() ? "(none)" : args.back();
        if (scale < 0) {
            // One check is enough for a refusal: find() on an empty error gives npos, so a value
            // accepted by mistake fails here too.
            EXPECT_NE(parsed.error.find("--scale"), std::string::npos) << shown << ": " << parsed.error;
        } else {
            EXPECT_EQ(parsed.error, "") << shown;
            EXPECT_EQ(parsed.options.scale, scale) << shown;
        }
    }
    const emu::startup::ParseResult version = emu::startup::ParseOptions({"--version"});
    EXPECT_TRUE(version.options.version);
    const std::string usage = emu::startup::Usage("tarvel");
    for (const char* told : {"--scale N", "--version", "Alt+Enter", "F12", "~/.local/state/tarvel/debug.log"}) {
        EXPECT_NE(usage.find(told), std::string::npos) << told;
    }
}

TEST(DebugLog, LivesInTheUsersStateFolder)
{
    using emu::startup::DebugLogPath;
    // An absolute state folder is used as it stands and the home folder plays no part.
    EXPECT_EQ(DebugLogPath("/home/ann/.state", "/home/ann"), "/home/ann/.state/tarvel/debug.log");
    EXPECT_EQ(DebugLogPath(nullptr, "/home/ann"), "/home/ann/.local/state/tarvel/debug.log");
    // A relative or empty XDG_STATE_HOME is to be ignored.
    EXPECT_EQ(DebugLogPath("", "/home/ann"), "/home/ann/.local/state/tarvel/debug.log");
    EXPECT_EQ(DebugLogPath("state", "/home/ann"), "/home/ann/.local/state/tarvel/debug.log");
    EXPECT_EQ(DebugLogPath(nullptr, nullptr), "");
    EXPECT_EQ(DebugLogPath(nullptr, ""), "");
}

}  // namespace
