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
            EXPECT_NE(parsed.error.find("--instances"), std::string::npos) << parsed.error;
        } else {
            EXPECT_EQ(parsed.error, "") << shown;
            EXPECT_EQ(parsed.options.instances, c.instances) << shown;
        }
    }
    EXPECT_NE(emu::startup::Usage("tarvel").find("--instances N"), std::string::npos);
}

}  // namespace
