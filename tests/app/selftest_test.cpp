// The self-tests' building blocks: the monochrome screen writer, the list compare routine, the
// FarLocal line, the far heap fill and the list test's dumps, on a booted machine with one
// instance of the program current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tarvel.h"
#include "support/booted_machine.h"

namespace {

class SelfTest : public testsupport::BootedMachine {
protected:
    void SetUp() override { Start({}); }

    void Start(const emu::SystemOptions& options)
    {
        BootedMachine::Start({.system = options, .module = testsupport::Module("TARVEL")});
        hInst = instance;
        na = 1;
        emu::SetDebugSink([this](const std::string& text) { debug += text; });
    }

    // A zero-terminated copy of the text in a segment of its own; the segment is the test's.
    FARPTR FarString(const std::string& text)
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
        EXPECT_NE(h, 0);
        FARPTR lp = GlobalLock(h);
        FarWrite(lp, text.c_str(), static_cast<DWORD>(text.size() + 1));
        return lp;
    }

    static std::vector<BYTE> Adapter()
    {
        std::vector<BYTE> bytes(0x1000);
        FarRead(bytes.data(), MAKELP(__B000H, 0), 0x1000);
        return bytes;
    }

    // The text of the top row's first `count` cells.
    static std::string TopRow(size_t count)
    {
        std::vector<BYTE> screen = emu::MonoDisplayBytes();
        std::string text;
        for (size_t i = 0; i < count; i++) {
            text += static_cast<char>(screen[2 * i]);
        }
        return text;
    }

    // The debug terminal's lines, each with its "\r\n".
    std::vector<std::string> DebugLines() const
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = debug.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(debug.substr(start, end - start));
        }
        EXPECT_EQ(start, debug.size()) << "every line ends in CR LF";
        return lines;
    }

    // The number of node lines of each dump on the debug terminal.
    std::vector<int> DumpSizes() const
    {
        std::vector<int> sizes;
        bool inNodes = false;
        for (const std::string& line : DebugLines()) {
            if (line.rfind("wListSize :", 0) == 0) {
                sizes.push_back(0);
                inNodes = false;
            } else if (line == "Node        Previous      Next") {
                inNodes = true;
            } else if (inNodes) {
                sizes.back()++;
            }
        }
        return sizes;
    }

    std::string debug;
};

TEST_F(SelfTest, GlobalsAreOnePerInstance)
{
    na = 5;
    hList = MAKELP(0x1234, 0x0010);
    EXPECT_STREQ(Globals()->szFrame, "MDIframe");

    emu::ModuleDefinition module;
    module.name = "TARVEL";
    const HINSTANCE second = emu::CreateInstance(module);
    ASSERT_NE(second, 0);
    ASSERT_EQ(GetCurrentDS(), second);
    EXPECT_EQ(hInst, 0);
    EXPECT_EQ(na, 0u);
    EXPECT_EQ(hList, 0u);
    EXPECT_STREQ(Globals()->szFrame, "MDIframe");
    EXPECT_STREQ(Globals()->szChild, "MDIchild");
    hInst = second;
    na = 1;

    // Each instance has its own far local heap and its own count.
    ASSERT_TRUE(FarLocalFill(4));
    EXPECT_EQ(na, 10240u);
    ASSERT_TRUE(emu::MakeCurrentTask(instance));
    EXPECT_EQ(hInst, instance);
    EXPECT_EQ(na, 5u);
    EXPECT_EQ(hList, MAKELP(0x1234, 0x0010));
    EXPECT_EQ(FarPtr<FARLOCALVARS>(FARLOCALVARIABLES())->FLHEAP, 0) << "untouched by the other instance";
}

TEST_F(SelfTest, MonoAtSayWritesReverseVideoCellsAndNothingElse)
{
    struct Case {
        int16_t x, y;
        const char* text;
        int firstCell;  // where the text starts
        int cells;      // how many cells it may take
    };
    const Case cases[] = {
        {0, 0, "Heap:Handle 2B47:00A6 (Allocation :0000002)", 0, 43},
        {78, 0, "wrap", 78, 4},             // the end of a row runs on into the next
        {10, 3, "", 250, 0},                // an empty string writes nothing
        {76, 24, "past the end", 1996, 4},  // stops at the last cell
        {79, 24, "xy", 1999, 1},
        {0, 25, "below", 2000, 0},
        {5, -1, "above the screen", -75, 16},  // only the cells on the screen are written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A pattern in every byte of the adapter shows which bytes the call touched.
        std::vector<BYTE> pattern(0x1000);
        for (size_t i = 0; i < pattern.size(); i++) {
            pattern[i] = static_cast<BYTE>(i * 7 + 1);
        }
        FarWrite(MAKELP(__B000H, 0), pattern.data(), 0x1000);

        MonoAtSay(c.x, c.y, FarString(c.text));

        std::vector<BYTE> expected = pattern;
        const int length = static_cast<int>(std::strlen(c.text));
        for (int i = 0; i < length && i < c.cells; i++) {
            const int cell = c.firstCell + i;
            if (cell >= 0 && cell < 2000) {
                expected[2 * cell] = static_cast<BYTE>(c.text[i]);
                expected[2 * cell + 1] = 0x70;
            }
        }
        EXPECT_EQ(Adapter(), expected);
    }
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(SelfTest, MyListCompareRanksSignedKeysThroughItsProcedureInstance)
{
    struct Case {
        int key1, key2, expected;
    };
    const Case cases[] = {
        {'a', 'b', -1},  {'b', 'a', 1},    {'q', 'q', 0},   {0, 'a', -1},    {0x80, 0x7F, -1},
        {0x7F, 0x80, 1}, {0xFF, 0x00, -1}, {0x80, 0x80, 0}, {0xFF, 0x80, 1},
    };
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * sizeof(tStruct));
    FARPTR lp1 = GlobalLock(h);
    FARPTR lp2 = lp1 + sizeof(tStruct);
    FARPROC lpCompare = MakeProcInstance(MyListCompare, hInst);
    ASSERT_NE(lpCompare, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key1 << " vs " << c.key2);
        tStruct s1 = {7, 112, static_cast<int8_t>(c.key1)};
        tStruct s2 = {-3, -48, static_cast<int8_t>(c.key2)};
        FarWrite(lp1, &s1, sizeof(s1));
        FarWrite(lp2, &s2, sizeof(s2));

        EXPECT_EQ(MyListCompare(lp1, lp2), c.expected);
        EXPECT_EQ(CallProcInstance<int16_t>(lpCompare, lp1, lp2), c.expected);
        EXPECT_EQ(GetCurrentDS(), instance);

        tStruct r1, r2;
        FarRead(&r1, lp1, sizeof(r1));
        FarRead(&r2, lp2, sizeof(r2));
        EXPECT_EQ(std::memcmp(&r1, &s1, sizeof(s1)), 0) << "the compare routine writes nothing";
        EXPECT_EQ(std::memcmp(&r2, &s2, sizeof(s2)), 0);
    }
    FreeProcInstance(lpCompare);
}

TEST_F(SelfTest, FarLocalLineShowsSelectorOffsetAndCount)
{
    struct Case {
        FARPTR lp;
        DWORD count;
        const char* line;
    };
    const Case cases[] = {
        {MAKELP(0x2B47, 0x00A6), 2, "Heap:Handle 2B47:00A6 (Allocation :0000002)"},
        {MAKELP(0x0007, 0x0000), 9999999, "Heap:Handle 0007:0000 (Allocation :9999999)"},
        {MAKELP(0xFFFF, 0xABCD), 10000000, "Heap:Handle FFFF:ABCD (Allocation :10000000)"},
        {MAKELP(0x1E47, 0x0010), 0xFFFFFFFF, "Heap:Handle 1E47:0010 (Allocation :4294967295)"},
    };
    for (const Case& c : cases) {
        char szLine[80];
        std::memset(szLine, '#', sizeof(szLine));
        FormatFarLocalLine(szLine, sizeof(szLine), c.lp, c.count);
        EXPECT_STREQ(szLine, c.line);
    }
    // A short buffer is cut, never overrun.
    char szShort[12];
    szShort[11] = '#';
    FormatFarLocalLine(szShort, 11, MAKELP(0x2B47, 0x00A6), 2);
    EXPECT_STREQ(szShort, "Heap:Handl");
    EXPECT_EQ(szShort[11], '#');
}

TEST_F(SelfTest, FarLocalFillAllocatesItsBlocksAndCountsOnTheScreen)
{
    ASSERT_TRUE(FarLocalFill(4));
    EXPECT_EQ(na, 1u + 10239u);
    char szLast[80];
    std::snprintf(szLast, sizeof(szLast), "(Allocation :%07lu)", static_cast<unsigned long>(na));
    const std::string top = TopRow(43);
    EXPECT_EQ(top.rfind("Heap:Handle ", 0), 0u) << top;
    EXPECT_EQ(top.substr(top.size() - std::strlen(szLast)), szLast);
    std::vector<BYTE> screen = emu::MonoDisplayBytes();
    for (int i = 0; i < 43; i++) {
        EXPECT_EQ(screen[2 * i + 1], 0x70);
    }
    EXPECT_EQ(screen[2 * 43], 0) << "the line is 43 cells";

    // The second run goes on counting and the blocks of the first stay allocated.
    ASSERT_TRUE(FarLocalFill(4));
    EXPECT_EQ(na, 1u + 2 * 10239u);
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(SelfTest, FarLocalFillStopsAtTheFirstFailure)
{
    // The far local heap cannot even be set up: nothing is counted and nothing is written.
    emu::FailNthCall("GlobalAlloc", 1);
    EXPECT_FALSE(FarLocalFill(4));
    EXPECT_EQ(na, 1u);
    EXPECT_EQ(emu::MonoDisplayBytes(), std::vector<BYTE>(emu::kMonoDisplayBytes, 0));
    emu::ClearInjectedFailures();

    // A global heap too small for many data heaps: the fill ends when no more can be had, and the
    // screen shows the count of the last block that was had.
    Start({.globalHeapLimit = 256 * 1024});
    EXPECT_FALSE(FarLocalFill(4000));
    EXPECT_GT(na, 2u);
    EXPECT_LT(na, 100u);
    char szLast[80];
    std::snprintf(szLast, sizeof(szLast), "(Allocation :%07lu)", static_cast<unsigned long>(na));
    const std::string top = TopRow(43);
    EXPECT_EQ(top.substr(top.size() - std::strlen(szLast)), szLast);
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(SelfTest, ListMgrTestSortsAndDumpsItsListFourTimes)
{
    char st[SORTED_KEYS + 1];
    ASSERT_TRUE(ListMgrBuildAndSort(st, sizeof(st)));
    EXPECT_STREQ(st, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_NE(hList, 0u);
    EXPECT_EQ(DumpSizes(), (std::vector<int>{26, 26}));

    ASSERT_TRUE(ListMgrEdit());
    EXPECT_EQ(DumpSizes(), (std::vector<int>{26, 26, 25, 26}));
    EXPECT_EQ(hList, 0u);
    EXPECT_EQ(GetCurrentDS(), instance);

    // The header lines of every dump: payload size 6, and the count of nodes.
    std::vector<std::string> counts;
    for (const std::string& line : DebugLines()) {
        if (line.rfind("wListSize :", 0) == 0) {
            EXPECT_EQ(line, "wListSize :0006     ");
        }
        if (line.rfind("dwCount   :", 0) == 0) {
            counts.push_back(line);
        }
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"dwCount   :0000001A ", "dwCount   :0000001A ", "dwCount   :00000019 ",
                                                "dwCount   :0000001A "}));

    // The test leaves nothing behind: many more runs need no further data heap.
    const size_t segments = emu::GlobalSegments().size();
    for (int run = 0; run < 60; run++) {
        ASSERT_TRUE(ListMgrBuildAndSort(st, sizeof(st)));
        EXPECT_STREQ(st, "abcdefghijklmnopqrstuvwxyz");
        ASSERT_TRUE(ListMgrEdit());
    }
    EXPECT_EQ(emu::GlobalSegments().size(), segments);
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(SelfTest, ListMgrTestMeetingAnExhaustedFarHeapStopsAndFreesWhatItMade)
{
    struct Case {
        int failingAlloc;        // the LocalAlloc call that is refused (1 = the list header)
        bool built;              // the list was built and sorted
        std::vector<int> dumps;  // node lines of each dump
    };
    const Case cases[] = {
        {1, false, {}},
        {12, false, {}},           // the eleventh node
        {27, false, {}},           // the last node
        {28, true, {26, 26, 25}},  // the node inserted after the delete
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingAlloc);
        // A fresh machine each time: a refusal leaves its mark on the data heap for good.
        Start({});
        const FARPTR lpProbe = FARLOCALALLOC(LMEM_ZEROINIT, 20);
        ASSERT_NE(lpProbe, 0u);
        const WORD hData = SELECTOROF(lpProbe);
        ASSERT_EQ(FARLOCALFREE(lpProbe), 0);
        const WORD wRoom = MULTLOCALCOMPACT(hData, 0);

        // The refusal sends the request on to a new data heap, which cannot be had either.
        emu::FailNthCall("LocalAlloc", c.failingAlloc);
        emu::FailNthCall("GlobalAlloc", 1);

        char st[SORTED_KEYS + 1] = "unchanged";
        const BOOL built = ListMgrBuildAndSort(st, sizeof(st));
        EXPECT_EQ(built != 0, c.built);
        if (built) {
            EXPECT_STREQ(st, "abcdefghijklmnopqrstuvwxyz");
            EXPECT_FALSE(ListMgrEdit());
        } else {
            EXPECT_STREQ(st, "unchanged");
        }
        emu::ClearInjectedFailures();

        EXPECT_EQ(hList, 0u);
        EXPECT_EQ(DumpSizes(), c.dumps);
        EXPECT_EQ(MULTLOCALCOMPACT(hData, 0), wRoom) << "every block of the list was given back";
        EXPECT_TRUE(emu::Faults().empty());
    }
}

}  // namespace
