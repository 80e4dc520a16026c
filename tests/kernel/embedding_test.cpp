// The sample of docs/embedding.md, compiled and run as it stands there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win16.h"

// ---- sample begins ----
TEST(Embedding, BootCreateCallCheck)
{
    emu::Boot();  // a clean machine, headless, in this process

    std::vector<std::string> debug;
    emu::SetDebugSink([&](const std::string& text) { debug.push_back(text); });

    emu::ModuleDefinition module;  // heap 4096, stack 8192
    module.name = "TARVEL";
    const HINSTANCE inst = emu::CreateInstance(module);
    ASSERT_NE(inst, 0);
    ASSERT_EQ(GetCurrentDS(), inst);  // its DS is current

    // Services act as on the platform: here on the instance's local heap.
    const HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 100);
    ASSERT_NE(block, 0);
    const WORD offset = LocalLock(block);
    FarWrite(MAKELP(inst, offset), "hello", 6);
    LocalUnlock(block);
    OutputDebugString("allocated\r\n");

    // Drive a failure path: the next GlobalAlloc fails.
    emu::FailNthCall("GlobalAlloc", 1);
    EXPECT_EQ(GlobalAlloc(GHND, 1024), 0);

    // A bad access is an emulated fault, never a host crash.
    EXPECT_THROW(FarReadWord(MAKELP(inst, 0xFFFF)), emu::GeneralProtectionFault);

    EXPECT_TRUE(emu::CheckLocalHeap(inst).ok);
    EXPECT_EQ(debug, std::vector<std::string>{"allocated\r\n"});
    emu::Shutdown();
}
// ---- sample ends ----

// The document shows the sample exactly as it is compiled here.
TEST(Embedding, DocumentShowsThisSample)
{
    const std::filesystem::path here = std::filesystem::path(__FILE__).parent_path();
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string test = read(here / "embedding_test.cpp");
    const std::string doc = read(here / "../../docs/embedding.md");
    const std::string begin = "// ---- sample begins ----\n";
    const size_t from = test.find(begin) + begin.size();
    const size_t to = test.find("// ---- sample ends ----");
    ASSERT_LT(from, to);
    ASSERT_FALSE(doc.empty());
    EXPECT_NE(doc.find(test.substr(from, to - from)), std::string::npos);
}
