// The list dump: its exact lines for an empty list, one node and 26 nodes, one debug call per
// line, and the lines after a sort and after a delete.
#include <cstdio>
#include <string>

#include "tests/listmgr/listmachine.h"

namespace {

// Compares the text LISTDUMP sends to the debug sink with lines built independently from the
// list's header and links. The fixture installs a sink that appends one string per debug call to
// `lines`; Dump() clears it, runs the dump and returns what arrived, while Expected() rebuilds the
// same lines through Walk(), Prev() and Next(). Small lists are compared with literal text, and
// the 26-node list with Expected() plus a few fixed columns, so that an error shared by both sides
// would still show.
std::string Hex4(WORD w)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", w);
    return text;
}

// Selector and offset as the dump prints them: 0x1E470010 becomes "1E47:0010".
std::string Far(FARPTR lp) { return Hex4(HIWORD(lp)) + ":" + Hex4(LOWORD(lp)); }

int16_t CompareKeys(FARPTR lpFirst, FARPTR lpSecond)
{
    int8_t a = FarPtr<TESTREC>(lpFirst)->c;
    int8_t b = FarPtr<TESTREC>(lpSecond)->c;
    return a > b ? 1 : a < b ? -1 : 0;
}

class ListDump : public ListMachine {
protected:
    void SetUp() override
    {
        ListMachine::SetUp();
        emu::SetDebugSink([this](const std::string& text) { lines.push_back(text); });
    }

    // Clearing first keeps an earlier dump out of the result. `lines` stays filled afterwards, so
    // a test can still inspect the individual debug calls.
    std::vector<std::string> Dump(FARPTR hList)
    {
        lines.clear();
        LISTDUMP(hList);
        return lines;
    }

    // What the dump must show, built from the list's header and links.
    std::vector<std::string> Expected(FARPTR hList)
    {
        FarPtr<LISTSTRUC> h = Header(hList);
        // The dump shows the count as two joined hex words without a colon: 26 gives "0000" and
        // "001A".
        DWORD count = h->DWLISTCOUNT;
        std::vector<std::string> want = {
            "wListSize :" + Hex4(h->WLISTSIZE) + "     \r\n",
            "dwCount   :" + Hex4(HIWORD(count)) + Hex4(LOWORD(count)) + " \r\n",
            "hListTop  :" + Far(h->HLISTTOP) + "\r\n",
            "hListEnd  :" + Far(h->HLISTEND) + "\r\n",
            "Node        Previous      Next\r\n",
        };
        WORD number = 1;
        // Uses the raw links, not the public walk's results, so the first node shows itself as
        // previous and the last shows itself as next.
        for (FARPTR node : Walk(hList)) {
            want.push_back(Hex4(number++) + "       " + Far(Prev(hList, node)) + " " + Far(Next(hList, node)) + "\r\n");
        }
        return want;
    }

    std::vector<std::string> lines;
};

// Five asked bytes are stored as 6, the next even size, hence "0006".
TEST_F(ListDump, EmptyListGivesFiveLines)
{
    FARPTR hList = LISTCREATE(5);
    std::vector<std::string> want = {
        "wListSize :0006     \r\n", "dwCount   :00000000 \r\n",           "hListTop  :0000:0000\r\n",
        "hListEnd  :0000:0000\r\n", "Node        Previous      Next\r\n",
    };
    EXPECT_EQ(Dump(hList), want);
}

TEST_F(ListDump, OneNodeShowsItsOwnAddressBothWays)
{
    FARPTR hList = LISTCREATE(5);
    FARPTR node = Append(hList, 1, 'a');
    std::string self = Far(node);
    std::vector<std::string> want = {
        "wListSize :0006     \r\n",    "dwCount   :00000001 \r\n",           "hListTop  :" + self + "\r\n",
        "hListEnd  :" + self + "\r\n", "Node        Previous      Next\r\n", "0001       " + self + " " + self + "\r\n",
    };
    EXPECT_EQ(Dump(hList), want);
    for (const std::string& line : lines) {
        // The first CR LF must also be the end of the string, so no debug call carries two lines
        // or part of one.
        EXPECT_EQ(line.size(), line.find("\r\n") + 2);
    }
}

TEST_F(ListDump, TwentySixNodesBeforeAndAfterSortAndEdits)
{
    FARPTR hList = LISTCREATE(5);
    char ch = 'z';
    for (int16_t i = 1; i <= 26; ++i) {
        // Keys run from 'z' down to 'a', the reverse of the sorted order, so the sort below really
        // has payloads to move.
        Append(hList, i, ch--);
    }
    std::vector<std::string> first = Dump(hList);
    // Five heading lines plus 26 nodes. Node n is at index n + 4, so index 30 holds node 26,
    // printed as 001A.
    ASSERT_EQ(first.size(), 31u);
    EXPECT_EQ(first, Expected(hList));
    EXPECT_EQ(first[0], "wListSize :0006     \r\n");
    EXPECT_EQ(first[1], "dwCount   :0000001A \r\n");
    EXPECT_EQ(first[5].substr(0, 4), "0001");
    EXPECT_EQ(first[30].substr(0, 4), "001A");

    // The sort moves payloads only: the same lines.
    FARPROC lpCompare = MakeProcInstance(CompareKeys, instance);
    LISTQSORT(hList, lpCompare);
    FreeProcInstance(lpCompare);
    EXPECT_EQ(Dump(hList), first);

    // The fifth node goes: its predecessor now points at its successor, numbers close up.
    FARPTR fourth = LISTGETNODE(hList, 4);
    // Both neighbours are fetched before the delete, because afterwards position 5 belongs to the
    // former sixth node.
    FARPTR sixth = LISTGETNODE(hList, 6);
    LISTDELETENODE(hList, LISTGETNODE(hList, 5));
    std::vector<std::string> afterDelete = Dump(hList);
    ASSERT_EQ(afterDelete.size(), 30u);
    EXPECT_EQ(afterDelete, Expected(hList));
    EXPECT_EQ(afterDelete[1], "dwCount   :00000019 \r\n");
    // Four digits and seven spaces put the previous address at column 11; its nine characters and
    // a space put the next address at column 21. Index 8 is node 4 and index 9 the new node 5.
    EXPECT_EQ(afterDelete[8].substr(21, 9), Far(sixth));
    EXPECT_EQ(afterDelete[9].substr(11, 9), Far(fourth));
    EXPECT_EQ(afterDelete[29].substr(0, 4), "0019");

    // A shorter dump of another list afterwards overwrites every field it shows.
    FARPTR hEmpty = LISTCREATE(0);
    // The old addresses and count must not show through in a dump that has only zeros to print.
    std::vector<std::string> empty = Dump(hEmpty);
    EXPECT_EQ(empty[0], "wListSize :0000     \r\n");
    EXPECT_EQ(empty[2], "hListTop  :0000:0000\r\n");
    EXPECT_EQ(empty.size(), 5u);
}

}  // namespace
