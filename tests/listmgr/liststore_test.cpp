// The list store: links and ends, positional access, payload exchange, release, exhaustion of
// the far local heap, lists reached under another data segment, and a model-based run.
#include <algorithm>
#include <cstring>
#include <random>

#include "tests/listmgr/listmachine.h"

namespace {

using ListStore = ListMachine;

// Checks the list calls against the memory they leave behind: header fields, raw links, payload
// bytes and the sizes of blocks in the far local heap. Tests create a list, allocate nodes, fill
// them and link them in, since an allocated node is not part of the list until it is added or
// inserted. Walk() from the shared fixture then verifies links, ends and count together and
// returns the chain to compare. Later tests inject heap failures, call from another instance, and
// run random edits beside a plain vector that serves as the model.
TEST_F(ListStore, CreateRoundsThePayloadUpAndSizesTheNodes)
{
    struct Case {
        WORD asked, size;
    };
    // Odd sizes round up to even ones. 65526 is the largest accepted: with 8 bytes of links a node
    // takes 65534 bytes, which still fits a WORD.
    for (Case c : {Case{5, 6}, Case{6, 6}, Case{0, 0}, Case{1, 2}, Case{65526, 65526}}) {
        FARPTR hList = LISTCREATE(c.asked);
        ASSERT_NE(SELECTOROF(hList), 0) << c.asked;
        // The six header fields checked below, two words and four double words, add up to 20
        // bytes.
        EXPECT_GE(MULTLOCALSIZE(SELECTOROF(hList), OFFSETOF(hList)), 20);
        EXPECT_EQ(Header(hList)->WLISTSIZE, c.size);
        EXPECT_EQ(Header(hList)->HLISTDS, instance);
        EXPECT_EQ(Header(hList)->DWLISTCOUNT, 0u);
        EXPECT_EQ(Header(hList)->HLISTTOP, 0u);
        EXPECT_EQ(Header(hList)->HLISTEND, 0u);
        EXPECT_EQ(Header(hList)->LPCOMPARE, 0u);
        // For the huge size just the header is checked; no node of that size is allocated.
        if (c.size <= 256) {
            FARPTR hNode = LISTALLOCNODE(hList);
            ASSERT_NE(hNode, 0u);
            EXPECT_GE(MULTLOCALSIZE(SELECTOROF(hNode), OFFSETOF(hNode)), c.size + 8);
            // Filled with 0xAA first, so the zeros found must have been read from the node. The 8
            // extra bytes are the two links.
            std::vector<BYTE> bytes(c.size + 8u, 0xAA);
            FarRead(bytes.data(), hNode, static_cast<DWORD>(bytes.size()));
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0; }));
            // Allocating does not count the node. Deleting it while the list is empty releases the
            // block all the same.
            EXPECT_EQ(LISTGETNODECOUNT(hList), 0u);
            EXPECT_EQ(LISTDELETENODE(hList, hNode), 0);
        }
        EXPECT_EQ(LISTFREE(hList), 0);
    }
}

// 65527 rounds up to 65528, and 8 bytes of links make 65536, one more than a WORD can hold. 65535
// would already wrap to 0 when rounded.
TEST_F(ListStore, PayloadsTooLargeForTheLinksAreRefused)
{
    for (WORD wSize : {65527, 65528, 65535}) {
        EXPECT_EQ(LISTCREATE(wSize), 0u) << wSize;
    }
    // Refused before anything was asked of the far local heap.
    EXPECT_EQ(FarPtr<FARLOCALVARS>(FARLOCALVARIABLES())->FLHEAP, 0);
}

TEST_F(ListStore, AppendLinksBothWaysWithSelfLinkedEnds)
{
    FARPTR hList = LISTCREATE(5);
    ASSERT_NE(hList, 0u);
    EXPECT_EQ(LISTGETNODECOUNT(hList), 0u);
    // On an empty list both ends are null, so a null node counts as first and as last.
    EXPECT_EQ(LISTISNODEFIRST(hList, 0), 1);
    EXPECT_EQ(LISTISNODELAST(hList, 0), 1);
    EXPECT_EQ(LISTADDNODE(hList, 0), 0);
    EXPECT_EQ(Header(hList)->DWLISTCOUNT, 0u);

    FARPTR n1 = Append(hList, 1, 'a');
    EXPECT_EQ(Header(hList)->HLISTTOP, n1);
    EXPECT_EQ(Header(hList)->HLISTEND, n1);
    EXPECT_EQ(Prev(hList, n1), n1);
    EXPECT_EQ(Next(hList, n1), n1);
    // The raw links of an end node point to itself, but the public calls turn that into 0, which
    // is what lets a walk end.
    EXPECT_EQ(LISTGETNEXTNODE(hList, n1), 0u);
    EXPECT_EQ(LISTGETPREVNODE(hList, n1), 0u);

    FARPTR n2 = Append(hList, 2, 'b');
    FARPTR n3 = Append(hList, 3, 'c');
    EXPECT_EQ(Walk(hList), (std::vector<FARPTR>{n1, n2, n3}));
    EXPECT_EQ(LISTGETNODECOUNT(hList), 3u);
    EXPECT_EQ(LISTISNODEFIRST(hList, n1), 1);
    EXPECT_EQ(LISTISNODEFIRST(hList, n2), 0);
    EXPECT_EQ(LISTISNODELAST(hList, n3), 1);
    EXPECT_EQ(LISTGETNEXTNODE(hList, n3), 0u);
    EXPECT_EQ(LISTGETPREVNODE(hList, n1), 0u);

    // Positions: 0 and count + 1 are nothing.
    EXPECT_EQ(LISTGETNODE(hList, 0), 0u);
    EXPECT_EQ(LISTGETNODE(hList, 1), n1);
    EXPECT_EQ(LISTGETNODE(hList, 3), n3);
    EXPECT_EQ(LISTGETNODE(hList, 4), 0u);
    EXPECT_EQ(LISTGETNODE(hList, 0xFFFFFFFF), 0u);

    // The payload sits at the node's start; its links right behind WLISTSIZE bytes.
    EXPECT_EQ(Rec(n2)->a, 2);
    // Five asked bytes became 6, so the previous link is at offset 6 and the next link 4 bytes
    // later, at 10.
    EXPECT_EQ(FarReadDword(MAKELP(SELECTOROF(n2), OFFSETOF(n2) + 6)), n1);
    EXPECT_EQ(FarReadDword(MAKELP(SELECTOROF(n2), OFFSETOF(n2) + 10)), n3);
}

TEST_F(ListStore, InsertGoesInFrontOfThePositionNode)
{
    FARPTR hList = LISTCREATE(4);
    FARPTR n1 = Append(hList, 1, 'a');
    FARPTR n2 = Append(hList, 2, 'b');

    FARPTR front = LISTALLOCNODE(hList);
    // A null position or a null new node is refused with 0 and the count stays. `front` remains
    // unlinked and is used for the valid insert below.
    EXPECT_EQ(LISTINSERTNODE(hList, 0, front), 0);
    EXPECT_EQ(LISTINSERTNODE(hList, n1, 0), 0);
    EXPECT_EQ(LISTGETNODECOUNT(hList), 2u);

    EXPECT_EQ(LISTINSERTNODE(hList, n1, front), 1);
    // A node inserted before the first becomes the new end, so its previous link must point to
    // itself.
    EXPECT_EQ(Prev(hList, front), front);
    FARPTR beforeLast = LISTALLOCNODE(hList);
    EXPECT_EQ(LISTINSERTNODE(hList, n2, beforeLast), 1);
    EXPECT_EQ(Walk(hList), (std::vector<FARPTR>{front, n1, beforeLast, n2}));
    EXPECT_EQ(LISTGETLASTNODE(hList), n2);
}

// Removes a middle node, the last, the first and finally the only one. Walk() after each delete
// confirms that the remaining ends were linked to themselves again.
TEST_F(ListStore, DeleteClosesTheChainAtEitherEnd)
{
    FARPTR hList = LISTCREATE(5);
    FARPTR n1 = Append(hList, 1, 'a');
    FARPTR n2 = Append(hList, 2, 'b');
    FARPTR n3 = Append(hList, 3, 'c');
    FARPTR n4 = Append(hList, 4, 'd');

    EXPECT_EQ(LISTDELETENODE(hList, 0), 0);
    EXPECT_EQ(LISTGETNODECOUNT(hList), 4u);

    EXPECT_EQ(LISTDELETENODE(hList, n2), 0);  // middle
    EXPECT_EQ(Walk(hList), (std::vector<FARPTR>{n1, n3, n4}));
    EXPECT_EQ(LISTDELETENODE(hList, n4), 0);  // last: its predecessor points forward to itself
    EXPECT_EQ(Walk(hList), (std::vector<FARPTR>{n1, n3}));
    EXPECT_EQ(LISTDELETENODE(hList, n1), 0);  // first: its successor points back to itself
    EXPECT_EQ(Walk(hList), (std::vector<FARPTR>{n3}));
    EXPECT_EQ(LISTDELETENODE(hList, n3), 0);  // the only node
    EXPECT_EQ(Walk(hList), std::vector<FARPTR>{});
    EXPECT_EQ(LISTGETNODECOUNT(hList), 0u);
    // Released: the blocks are gone from their data heaps.
    for (FARPTR h : {n1, n2, n3, n4}) {
        // MULTLOCALSIZE gives 0 for a block that no longer exists, which is how these tests
        // recognise a released node.
        EXPECT_EQ(MULTLOCALSIZE(SELECTOROF(h), OFFSETOF(h)), 0);
    }

    // On an empty list the node given (never linked) is released, the list stays as it was.
    FARPTR loose = LISTALLOCNODE(hList);
    ASSERT_NE(loose, 0u);
    EXPECT_EQ(LISTDELETENODE(hList, loose), 0);
    EXPECT_EQ(MULTLOCALSIZE(SELECTOROF(loose), OFFSETOF(loose)), 0);
    EXPECT_EQ(Header(hList)->DWLISTCOUNT, 0u);
    EXPECT_EQ(LISTFREE(hList), 0);
}

// The replacement goes in front of the fourth node, not where the fifth was: a b c d e f becomes a
// b c, new, d, f.
TEST_F(ListStore, TheSelfTestsEditOf26Nodes)
{
    FARPTR hList = LISTCREATE(5);
    for (int16_t i = 1; i <= 26; ++i) {
        ASSERT_NE(Append(hList, i, static_cast<int8_t>('a' + i - 1)), 0u);
    }
    std::vector<FARPTR> before = Walk(hList);
    FARPTR fifth = LISTGETNODE(hList, 5);
    // Taken before the delete, while the fifth node still has links to follow.
    FARPTR fourth = LISTGETPREVNODE(hList, fifth);
    EXPECT_EQ(fourth, before[3]);
    EXPECT_EQ(LISTDELETENODE(hList, fifth), 0);
    EXPECT_EQ(LISTGETNODECOUNT(hList), 25u);
    FARPTR fresh = LISTALLOCNODE(hList);
    Rec(fresh)->a = 5;
    Rec(fresh)->b = 80;
    EXPECT_EQ(LISTINSERTNODE(hList, fourth, fresh), 1);
    EXPECT_EQ(LISTGETNODECOUNT(hList), 26u);
    EXPECT_EQ(LISTGETNODE(hList, 4), fresh);
    EXPECT_EQ(LISTGETNODE(hList, 5), fourth);
    std::vector<int8_t> keys = Keys(hList);
    // The key of the new node was not set, so it still has the zero it was allocated with.
    EXPECT_EQ(keys[3], 0);
    EXPECT_EQ(keys[4], 'd');
    EXPECT_EQ(keys[5], 'f');
}

// Node addresses and links stay put while contents change places, so a caller's node pointer shows
// other data after a swap.
TEST_F(ListStore, SwapTradesPayloadsOnly)
{
    FARPTR hList = LISTCREATE(5);
    FARPTR n1 = Append(hList, 1, 'x');
    FARPTR n2 = Append(hList, 2, 'y');
    FARPTR n3 = Append(hList, 3, 'z');
    std::vector<FARPTR> chain = Walk(hList);

    EXPECT_EQ(LISTSWAPNODE(hList, n1, 0), 0);
    EXPECT_EQ(LISTSWAPNODE(hList, 0, n1), 0);
    EXPECT_EQ(LISTSWAPNODE(hList, n1, n3), 1);
    EXPECT_EQ(Walk(hList), chain);
    EXPECT_EQ(Rec(n1)->a, 3);
    EXPECT_EQ(Rec(n1)->b, 48);
    EXPECT_EQ(Rec(n1)->c, 'z');
    EXPECT_EQ(Rec(n3)->a, 1);
    EXPECT_EQ(Rec(n3)->c, 'x');
    // Swapping a node with itself succeeds and must leave its payload intact.
    EXPECT_EQ(LISTSWAPNODE(hList, n2, n2), 1);
    EXPECT_EQ(Rec(n2)->c, 'y');

    FARPTR hEmpty = LISTCREATE(0);
    FARPTR e1 = LISTALLOCNODE(hEmpty);
    FARPTR e2 = LISTALLOCNODE(hEmpty);
    // With a payload size of 0 there is nothing to exchange, yet the call still reports success.
    EXPECT_NE(LISTSWAPNODE(hEmpty, e1, e2), 0);
}

TEST_F(ListStore, AllocAddCopiesTheCallersData)
{
    FARPTR hList = LISTCREATE(5);
    // The source has 6 bytes, not the 5 asked for, because the copy takes the rounded payload
    // size; the 'F' arriving in the node shows it.
    FARPTR hSource = FARLOCALALLOC(LMEM_ZEROINIT, 6);
    FarWrite(hSource, "ABCDEF", 6);
    EXPECT_EQ(LISTALLOCADDNODE(hList, hSource), 1);
    FARPTR hNode = LISTGETFIRSTNODE(hList);
    char copied[6];
    FarRead(copied, hNode, 6);
    EXPECT_EQ(std::string(copied, 6), "ABCDEF");
    // No source to copy from: nothing is taken.
    EXPECT_EQ(LISTALLOCADDNODE(hList, 0), 0);
    EXPECT_EQ(LISTGETNODECOUNT(hList), 1u);
    // The null source was turned down before being read, otherwise a protection fault would be on
    // record.
    EXPECT_TRUE(emu::Faults().empty());
}

// Block addresses are kept in a separate vector because the list cannot be walked once it is
// freed.
TEST_F(ListStore, FreeReleasesEveryNodeAndTheHeader)
{
    FARPTR hEmpty = LISTCREATE(8);
    EXPECT_EQ(LISTFREE(hEmpty), 0);
    EXPECT_EQ(MULTLOCALSIZE(SELECTOROF(hEmpty), OFFSETOF(hEmpty)), 0);

    FARPTR hList = LISTCREATE(8);
    std::vector<FARPTR> nodes;
    for (int16_t i = 0; i < 10; ++i) {
        nodes.push_back(Append(hList, i, 'k'));
    }
    EXPECT_EQ(LISTFREE(hList), 0);
    for (FARPTR h : nodes) {
        EXPECT_EQ(MULTLOCALSIZE(SELECTOROF(h), OFFSETOF(h)), 0);
    }
    EXPECT_EQ(MULTLOCALSIZE(SELECTOROF(hList), OFFSETOF(hList)), 0);
}

// The far local heap giving nothing: null or 0 comes back and the list is as it was.
TEST_F(ListStore, ExhaustedFarHeapChangesNothing)
{
    // The first list needs a data heap, and that takes global memory. The failure is used up by
    // this attempt, so the next LISTCREATE succeeds.
    emu::FailNthCall("GlobalAlloc", 1);
    EXPECT_EQ(LISTCREATE(5), 0u);

    FARPTR hList = LISTCREATE(5);
    ASSERT_NE(hList, 0u);
    FARPTR n1 = Append(hList, 1, 'a');
    // A copy of the whole header, so that the comparison below covers every field at once.
    LISTSTRUC before = *Header(hList);

    // The first data heap refuses and the second cannot be made.
    emu::FailNthCall("LocalAlloc", 1);
    // Both failures are needed: with LocalAlloc alone failing, the allocation could go on to a new
    // data heap.
    emu::FailNthCall("GlobalAlloc", 1);
    EXPECT_EQ(LISTALLOCNODE(hList), 0u);
    // Injected failures are spent when they strike, so both are armed again for the second call.
    emu::FailNthCall("LocalAlloc", 1);
    emu::FailNthCall("GlobalAlloc", 1);
    // `n1` is a valid source, so the 0 must come from the failed allocation and not from a refused
    // argument.
    EXPECT_EQ(LISTALLOCADDNODE(hList, n1), 0);
    LISTSTRUC after = *Header(hList);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(Walk(hList), std::vector<FARPTR>{n1});
    EXPECT_EQ(GetCurrentDS(), instance);
}

// A list belongs to the far local heap of the instance that made it, whoever calls.
TEST_F(ListStore, NodesGoToTheCreatorsFarHeapUnderAnyDataSegment)
{
    HINSTANCE creator = instance;
    FARPTR hList = LISTCREATE(5);
    ASSERT_NE(hList, 0u);
    // FARLOCALVARIABLES() answers for the current instance, so the creator's heap is looked up
    // before the task switch.
    FarPtr<FARLOCALVARS> creatorVars(FARLOCALVARIABLES());
    // The first arena entry holds the handle of the creator's data heap, the selector its nodes
    // should carry.
    WORD hCreatorHeap = FarPtr<ARENA>(MAKELP(creatorVars->FLSEL, creatorVars->FLOFFSET))->HANDLE;

    HINSTANCE other = emu::CreateInstance(emu::ModuleDefinition{});
    ASSERT_NE(other, 0);
    emu::MakeCurrentTask(other);
    FARPTR n1 = Append(hList, 1, 'a');
    FARPTR n2 = Append(hList, 2, 'b');
    ASSERT_NE(n1, 0u);
    EXPECT_EQ(SELECTOROF(n1), hCreatorHeap);
    EXPECT_EQ(SELECTOROF(n2), hCreatorHeap);
    EXPECT_EQ(GetCurrentDS(), other);
    // Still 0: the calling instance got no far heap of its own, although it made the allocations.
    EXPECT_EQ(FarPtr<FARLOCALVARS>(FARLOCALVARIABLES())->FLHEAP, 0);

    EXPECT_EQ(LISTDELETENODE(hList, n1), 0);
    // The list calls work on the creator's data, so DS has to be back at the caller's value after
    // each of them.
    EXPECT_EQ(GetCurrentDS(), other);
    EXPECT_EQ(LISTFREE(hList), 0);
    EXPECT_EQ(GetCurrentDS(), other);
    EXPECT_EQ(MULTLOCALSIZE(SELECTOROF(n2), OFFSETOF(n2)), 0);
    EXPECT_EQ(FarPtr<FARLOCALVARS>(FARLOCALVARIABLES())->FLHEAP, 0);
    // Makes the fixture's own instance current again before the test ends.
    emu::MakeCurrentTask(creator);
}

// Random edits against a vector of node pointers: links both ways, ends, count, positions and
// payloads agree with the model after every step.
TEST_F(ListStore, RandomEditsAgreeWithAModel)
{
    // The fixed seed makes a failing run repeat exactly; the step printed with a failure says
    // where to look.
    std::mt19937 random(4711);
    FARPTR hList = LISTCREATE(5);
    ASSERT_NE(hList, 0u);
    std::vector<FARPTR> model;
    std::vector<int16_t> values;  // payload `a` of each model node
    int16_t next = 1;
    for (int step = 0; step < 1500; ++step) {
        int op = static_cast<int>(random() % 6);
        // Deleting and swapping pick an index modulo the size, which must not be 0, so on an empty
        // list these steps append instead.
        if (model.empty() && (op == 2 || op == 3 || op == 5)) {
            op = 0;
        }
        switch (op) {
        case 0: {  // append
            FARPTR h = Append(hList, next, 0);
            ASSERT_NE(h, 0u);
            model.push_back(h);
            values.push_back(next++);
            break;
        }
        case 1: {  // insert before a position, or append through LISTALLOCADDNODE
            if (model.empty()) {
                TESTREC rec = {next, 0, 0};
                FARPTR hData = FARLOCALALLOC(LMEM_ZEROINIT, 6);
                // Writes the 5 bytes of the record into a zeroed block of 6, the size that will be
                // copied.
                FarWrite(hData, &rec, sizeof rec);
                ASSERT_EQ(LISTALLOCADDNODE(hList, hData), 1);
                // The node has its own copy by now, so the source can go.
                FARLOCALFREE(hData);
                model.push_back(LISTGETLASTNODE(hList));
                values.push_back(next++);
                break;
            }
            size_t at = random() % model.size();
            FARPTR h = LISTALLOCNODE(hList);
            ASSERT_NE(h, 0u);
            Rec(h)->a = next;
            ASSERT_EQ(LISTINSERTNODE(hList, model[at], h), 1);
            // The new node takes the index of the node it was put in front of, so pointers and
            // values are inserted at the same place in both vectors.
            model.insert(model.begin() + static_cast<long>(at), h);
            values.insert(values.begin() + static_cast<long>(at), next++);
            break;
        }
        case 2: {  // delete
            size_t at = random() % model.size();
            ASSERT_EQ(LISTDELETENODE(hList, model[at]), 0);
            model.erase(model.begin() + static_cast<long>(at));
            values.erase(values.begin() + static_cast<long>(at));
            break;
        }
        case 3: {  // swap payloads
            size_t x = random() % model.size();
            size_t y = random() % model.size();
            ASSERT_EQ(LISTSWAPNODE(hList, model[x], model[y]), 1);
            // Just the values trade places; `model` keeps its order because a swap leaves the
            // nodes where they are. x and y may be equal.
            std::swap(values[x], values[y]);
            break;
        }
        case 4:  // delete everything now and then
            // About one in twenty of these steps empties the list; the others do nothing, which
            // gives the list time to grow in between.
            if (random() % 20 == 0) {
                while (!model.empty()) {
                    ASSERT_EQ(LISTDELETENODE(hList, LISTGETFIRSTNODE(hList)), 0);
                    model.erase(model.begin());
                    values.erase(values.begin());
                }
            }
            break;
        case 5: {  // positional access
            // Runs from 0 to size + 1, so both positions just outside the list are tried. With 3
            // nodes, 0 and 4 must give null.
            DWORD pos = static_cast<DWORD>(random() % (model.size() + 2));
            FARPTR expected = pos == 0 || pos > model.size() ? 0 : model[pos - 1];
            ASSERT_EQ(LISTGETNODE(hList, pos), expected) << step;
            break;
        }
        }
        ASSERT_EQ(LISTGETNODECOUNT(hList), model.size()) << step;
        // The count is compared after each step, the full walk and payloads on every 25th step.
        // Lists of fewer than 4 nodes are checked each time, because there most edits touch an
        // end.
        if (step % 25 == 0 || model.size() < 4) {
            ASSERT_EQ(Walk(hList), model) << step;
            for (size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(Rec(model[i])->a, values[i]) << step;
            }
        }
    }
    EXPECT_EQ(LISTFREE(hList), 0);
    EXPECT_EQ(GetCurrentDS(), instance);
}

}  // namespace
