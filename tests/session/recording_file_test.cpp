// The file --record writes: text taken back is cut off the file, what comes after goes on from
// what remains, and a signal's last line comes after that, on a line of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/startup/recording.h"

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TemporaryPath(const char* name) { return ::testing::TempDir() + name + std::to_string(::getpid()); }

TEST(RecordingFile, TextTakenBackIsCutOffAndWhatFollowsGoesOnFromWhatRemains)
{
    const std::string path = TemporaryPath("recording_take_back");
    {
        std::string error;
        auto file = emu::startup::RecordingFile::Open(path, error);
        ASSERT_TRUE(file) << error;
        ASSERT_TRUE(file->canTakeBack());
        file->Write("# start\n");
        file->Write("key alt+space\nmenu Restore\n");
        EXPECT_EQ(Contents(path), "# start\nkey alt+space\nmenu Restore\n");
        EXPECT_TRUE(file->TakeBack(27));
        EXPECT_EQ(Contents(path), "# start\n");
        file->Write("click 120 25\n");
        EXPECT_EQ(Contents(path), "# start\nclick 120 25\n");
        // No more than was written goes.
        EXPECT_TRUE(file->TakeBack(1000));
        file->Write("type 1");
        EXPECT_EQ(Contents(path), "type 1");
    }
    ::unlink(path.c_str());
}

TEST(RecordingFile, OnlyARegularFileTakesTextBack)
{
    std::string error;
    auto file = emu::startup::RecordingFile::Open("/dev/null", error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(file->canTakeBack());
}

// The last line a signal writes goes after what remains once text was taken back, and ends the
// line that remains open (the text taken back had ended its own).
TEST(RecordingFile, ASignalsLastLineComesAfterWhatRemains)
{
    const std::string path = TemporaryPath("recording_signal");
    EXPECT_EXIT(
        {
            std::string error;
            auto file = emu::startup::RecordingFile::Open(path, error);
            if (!file) {
                std::_Exit(3);
            }
            file->Write("type 12");
            file->Write("\nmenu Heap > New Heap\n");
            file->TakeBack(22);
            file->EndLineOnSignals();
            std::raise(SIGTERM);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Contents(path), "type 12\n# The session ended: the program was stopped by signal 15.\n");
    ::unlink(path.c_str());
}

}  // namespace
