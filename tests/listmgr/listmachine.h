// A freshly booted machine with one program instance current, and helpers that read a list.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "listmgr/listlinks.h"
#include "mlocal/mlocal.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

// The self-test's payload: 5 bytes, the sort key last.
typedef struct tagTESTREC {
    int16_t a;
    int16_t b;
    int8_t c;
} __attribute__((packed)) TESTREC;

class ListMachine : public testsupport::BootedMachine {
protected:
    static FarPtr<LISTSTRUC> Header(FARPTR hList) { return FarPtr<LISTSTRUC>(hList); }
    static FarPtr<TESTREC> Rec(FARPTR hNode) { return FarPtr<TESTREC>(hNode); }
    static FARPTR Prev(FARPTR hList, FARPTR hNode) { return LISTNODELINKS(hList, hNode)->DWPREV; }
    static FARPTR Next(FARPTR hList, FARPTR hNode) { return LISTNODELINKS(hList, hNode)->DWNEXT; }

    // Appends a node with a = i, b = 16 i, c = key.
    static FARPTR Append(FARPTR hList, int16_t i, int8_t key)
    {
        FARPTR hNode = LISTALLOCNODE(hList);
        if (hNode != 0) {
            Rec(hNode)->a = i;
            Rec(hNode)->b = static_cast<int16_t>(i * 16);
            Rec(hNode)->c = key;
            LISTADDNODE(hList, hNode);
        }
        return hNode;
    }

    // The nodes from the first by the public walk, checking every link both ways, the
    // self-links at the ends and the count against the header.
    static std::vector<FARPTR> Walk(FARPTR hList)
    {
        std::vector<FARPTR> nodes;
        for (FARPTR h = LISTGETFIRSTNODE(hList); h != 0; h = LISTGETNEXTNODE(hList, h)) {
            nodes.push_back(h);
            if (nodes.size() > 100000) {
                ADD_FAILURE() << "the walk does not end";
                return nodes;
            }
        }
        FarPtr<LISTSTRUC> lpHeader = Header(hList);
        EXPECT_EQ(lpHeader->DWLISTCOUNT, nodes.size());
        if (nodes.empty()) {
            EXPECT_EQ(lpHeader->HLISTTOP, 0u);
            EXPECT_EQ(lpHeader->HLISTEND, 0u);
            return nodes;
        }
        EXPECT_EQ(lpHeader->HLISTTOP, nodes.front());
        EXPECT_EQ(lpHeader->HLISTEND, nodes.back());
        EXPECT_EQ(Prev(hList, nodes.front()), nodes.front());
        EXPECT_EQ(Next(hList, nodes.back()), nodes.back());
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            EXPECT_EQ(Next(hList, nodes[i]), nodes[i + 1]) << i;
            EXPECT_EQ(Prev(hList, nodes[i + 1]), nodes[i]) << i;
        }
        // Backwards gives the same nodes.
        std::vector<FARPTR> backwards;
        for (FARPTR h = LISTGETLASTNODE(hList); h != 0 && backwards.size() <= nodes.size();
             h = LISTGETPREVNODE(hList, h)) {
            backwards.push_back(h);
        }
        EXPECT_EQ(std::vector<FARPTR>(backwards.rbegin(), backwards.rend()), nodes);
        return nodes;
    }

    static std::vector<int8_t> Keys(FARPTR hList)
    {
        std::vector<int8_t> keys;
        for (FARPTR h : Walk(hList)) {
            keys.push_back(Rec(h)->c);
        }
        return keys;
    }
};
