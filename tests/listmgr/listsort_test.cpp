// The list sort: the pivot generator, the order check, the exact cost of the self-test's sort,
// and sorts of random lists that keep every node in its place.
#include <algorithm>
#include <random>
#include <utility>

#include "tests/listmgr/listmachine.h"

namespace {

struct CompareCall {
    int8_t first;
    int8_t second;
};
std::vector<CompareCall> g_calls;
HINSTANCE g_expectedDS = 0;
bool g_dsWrong = false;

// The self-test's comparison: by the signed key `c`.
int16_t CompareKeys(FARPTR lpFirst, FARPTR lpSecond)
{
    int8_t a = FarPtr<TESTREC>(lpFirst)->c;
    int8_t b = FarPtr<TESTREC>(lpSecond)->c;
    g_calls.push_back({a, b});
    if (GetCurrentDS() != g_expectedDS) {
        g_dsWrong = true;
    }
    return a > b ? 1 : a < b ? -1 : 0;
}

class ListSort : public ListMachine {
protected:
    void SetUp() override
    {
        ListMachine::SetUp();
        g_calls.clear();
        g_expectedDS = instance;
        g_dsWrong = false;
        lpCompare = MakeProcInstance(CompareKeys, instance);
        ASSERT_NE(lpCompare, 0u);
    }
    void TearDown() override
    {
        FreeProcInstance(lpCompare);
        EXPECT_FALSE(g_dsWrong);
        ListMachine::TearDown();
    }

    FARPTR ListOfKeys(const std::vector<int8_t>& keys)
    {
        FARPTR hList = LISTCREATE(5);
        int16_t i = 1;
        for (int8_t key : keys) {
            Append(hList, i++, key);
        }
        return hList;
    }

    // Payload `a` of each node in list order.
    static std::vector<int16_t> Numbers(FARPTR hList)
    {
        std::vector<int16_t> numbers;
        for (FARPTR h : Walk(hList)) {
            numbers.push_back(Rec(h)->a);
        }
        return numbers;
    }

    FARPROC lpCompare = 0;
};

TEST_F(ListSort, PivotGeneratorStartsAtOne)
{
    // r = 41 gives position 1 + 41 mod 25 = 17 for the range 1 to 26.
    EXPECT_EQ(LISTRANDOM(1, 26), 17u);
    // A range of 32768 gives r itself.
    EXPECT_EQ(LISTRANDOM(0, 32768), 18467u);
    EXPECT_EQ(LISTRANDOM(0, 32768), 6334u);
    EXPECT_EQ(GetCurrentDS(), instance);

    // One generator per instance.
    HINSTANCE other = emu::CreateInstance(emu::ModuleDefinition{});
    emu::MakeCurrentTask(other);
    EXPECT_EQ(LISTRANDOM(0, 32768), 41u);
    emu::MakeCurrentTask(instance);
}

TEST_F(ListSort, SelfTestListTakes249Comparisons)
{
    std::vector<int8_t> keys;
    for (char ch = 'z'; ch >= 'a'; --ch) {
        keys.push_back(ch);
    }
    FARPTR hList = ListOfKeys(keys);
    std::vector<FARPTR> chain = Walk(hList);

    LISTQSORT(hList, lpCompare);

    EXPECT_EQ(g_calls.size(), 249u);
    // The order check stops at once; the first pivot, from position 17 ('j'), waits at 26.
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].first, 'y');
    EXPECT_EQ(g_calls[0].second, 'z');
    EXPECT_EQ(g_calls[1].first, 'z');
    EXPECT_EQ(g_calls[1].second, 'j');
    std::vector<int8_t> sorted(keys.rbegin(), keys.rend());
    EXPECT_EQ(Keys(hList), sorted);
    EXPECT_EQ(Walk(hList), chain);
    EXPECT_EQ(Header(hList)->LPCOMPARE, lpCompare);
    EXPECT_EQ(GetCurrentDS(), instance);
    // Payloads moved whole.
    for (FARPTR h : chain) {
        EXPECT_EQ(Rec(h)->a, 'z' - Rec(h)->c + 1);
        EXPECT_EQ(Rec(h)->b, Rec(h)->a * 16);
    }

    // Sorted again: recognised as ordered.
    g_calls.clear();
    LISTQSORT(hList, lpCompare);
    EXPECT_EQ(g_calls.size(), 25u);
}

TEST_F(ListSort, OrderedListsCostNMinusOneAndChangeNothing)
{
    for (std::vector<int8_t> keys : {std::vector<int8_t>{'a', 'b', 'c', 'd', 'e'}, std::vector<int8_t>(7, 'q'),
                                     std::vector<int8_t>{-5, 0, 0, 3, 100}}) {
        FARPTR hList = ListOfKeys(keys);
        g_calls.clear();
        LISTQSORT(hList, lpCompare);
        EXPECT_EQ(g_calls.size(), keys.size() - 1);
        std::vector<int16_t> unmoved(keys.size());
        for (size_t i = 0; i < unmoved.size(); ++i) {
            unmoved[i] = static_cast<int16_t>(i + 1);
        }
        EXPECT_EQ(Numbers(hList), unmoved);
        EXPECT_EQ(Header(hList)->LPCOMPARE, 0u);
    }
    // Lists of 0 and 1 nodes: no call at all.
    for (size_t n : {0u, 1u}) {
        FARPTR hList = ListOfKeys(std::vector<int8_t>(n, 'x'));
        g_calls.clear();
        LISTQSORT(hList, lpCompare);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(Header(hList)->LPCOMPARE, 0u);
    }
    // No pivot was drawn: the generator still starts at 1.
    EXPECT_EQ(LISTRANDOM(1, 26), 17u);
}

TEST_F(ListSort, TwoNodesOutOfOrderTakeTwoCallsAndOneExchange)
{
    FARPTR hList = ListOfKeys({'b', 'a'});
    LISTQSORT(hList, lpCompare);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].first, 'a');  // the order check: next node first
    EXPECT_EQ(g_calls[1].first, 'b');  // then compare(node 1, node 2), which says 1
    EXPECT_EQ(Keys(hList), (std::vector<int8_t>{'a', 'b'}));
    EXPECT_EQ(Numbers(hList), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(Header(hList)->LPCOMPARE, lpCompare);
    EXPECT_EQ(LISTRANDOM(1, 26), 17u);
}

TEST_F(ListSort, SignedKeysSortBelowZero)
{
    FARPTR hList = ListOfKeys({'a', static_cast<int8_t>(0x80), 0, static_cast<int8_t>(0xFF), 0x7F});
    LISTQSORT(hList, lpCompare);
    EXPECT_EQ(Keys(hList), (std::vector<int8_t>{-128, -1, 0, 'a', 0x7F}));
}

// Random lists with repeated keys: ascending afterwards, the same nodes in the same places,
// the same payloads as a multiset.
TEST_F(ListSort, RandomListsComeOutAscendingInPlace)
{
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round) {
        size_t n = 2 + random() % 60;
        int span = 1 + static_cast<int>(random() % 40);
        std::vector<int8_t> keys(n);
        for (int8_t& k : keys) {
            k = static_cast<int8_t>(static_cast<int>(random() % span) - span / 2);
        }
        FARPTR hList = ListOfKeys(keys);
        std::vector<FARPTR> chain = Walk(hList);
        std::vector<std::pair<int8_t, int16_t>> payloads;
        for (FARPTR h : chain) {
            payloads.push_back({static_cast<int8_t>(Rec(h)->c), static_cast<int16_t>(Rec(h)->a)});
        }

        LISTQSORT(hList, lpCompare);

        EXPECT_EQ(Walk(hList), chain) << round;
        std::vector<int8_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Keys(hList), sorted) << round;
        std::vector<std::pair<int8_t, int16_t>> after;
        for (FARPTR h : chain) {
            after.push_back({static_cast<int8_t>(Rec(h)->c), static_cast<int16_t>(Rec(h)->a)});
        }
        std::sort(payloads.begin(), payloads.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, payloads) << round;
        EXPECT_EQ(LISTFREE(hList), 0);
    }
}

}  // namespace
