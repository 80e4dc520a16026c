// The list sort: the pivot generator, the order check, the exact cost of the self-test's sort,
// sorts of random lists that keep every node in its place, and sorts that end whatever the
// comparison answers.
#include <algorithm>
#include <cstdlib>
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

// The sort as the program describes it, over host payload ids with a host key table: the
// comparisons it makes, as (first id, second id), given the keys. A fresh instance's HOLDRAND
// starts at 1, as `holdRand` does here.
struct ModelSort {
    std::vector<int8_t> keyOf;  // by payload id
    std::vector<int16_t> ids;   // position p holds ids[p - 1]
    uint32_t holdRand = 1;
    std::vector<std::pair<int16_t, int16_t>> calls;

    int Compare(uint32_t x, uint32_t y)
    {
        int16_t a = ids[x - 1], b = ids[y - 1];
        calls.push_back({a, b});
        return keyOf[a] > keyOf[b] ? 1 : keyOf[a] < keyOf[b] ? -1 : 0;
    }
    void Range(uint32_t lo, uint32_t hi)
    {
        if (hi <= lo) {
            return;
        }
        if (hi - lo == 1) {
            if (Compare(lo, hi) == 1) {
                std::swap(ids[lo - 1], ids[hi - 1]);
            }
            return;
        }
        holdRand = holdRand * 214013u + 2531011u;
        uint32_t p = lo + ((holdRand >> 16) & 0x7FFF) % (hi - lo);
        std::swap(ids[p - 1], ids[hi - 1]);
        uint32_t i, j;
        for (;;) {
            i = lo;
            j = hi;
            while (i < j && Compare(i, hi) != 1) {
                i++;
            }
            while (j > i && Compare(j, hi) != -1) {
                j--;
            }
            if (i >= j) {
                break;
            }
            std::swap(ids[i - 1], ids[j - 1]);
        }
        std::swap(ids[i - 1], ids[hi - 1]);
        Range(lo, i - 1);
        Range(i + 1, hi);
    }
    void Sort()
    {
        uint32_t n = static_cast<uint32_t>(ids.size());
        for (uint32_t p = 1; p < n; ++p) {
            if (Compare(p + 1, p) < 0) {
                Range(1, n);
                return;
            }
        }
    }
};

enum class Answers { ByKey, Random, ByAddress, ByLinkBytes, Always };

struct Comparison {
    Answers answers = Answers::ByKey;
    int16_t always = 0;
    std::mt19937 random;
    size_t calls = 0;
    size_t bound = 0;  // past it the sort is taken not to end, and answers turn consistent
    bool pastBound = false;
    WORD linkOffset = 6;                            // ByLinkBytes: where the links start (the payload's even size)
    std::vector<std::pair<int16_t, int16_t>> seen;  // ByKey: (first a, second a)
};
Comparison g_comparison;

int16_t CompareAsTold(FARPTR lpFirst, FARPTR lpSecond)
{
    Comparison& c = g_comparison;
    if (++c.calls > c.bound) {
        // Answers by key end any sort; the test fails on the count.
        c.pastBound = true;
        int8_t a = FarPtr<TESTREC>(lpFirst)->c, b = FarPtr<TESTREC>(lpSecond)->c;
        return a > b ? 1 : a < b ? -1 : 0;
    }
    switch (c.answers) {
    case Answers::ByKey: {
        FarPtr<TESTREC> a(lpFirst), b(lpSecond);
        c.seen.push_back({int16_t(a->a), int16_t(b->a)});
        return a->c > b->c ? 1 : a->c < b->c ? -1 : 0;
    }
    case Answers::Random: {
        static const int16_t kAnswers[] = {1, -1, 0, 2, -2, static_cast<int16_t>(0x8000), 0x7FFF};
        return kAnswers[c.random() % std::size(kAnswers)];
    }
    case Answers::ByAddress:
        return lpFirst > lpSecond ? 1 : lpFirst < lpSecond ? -1 : 0;
    case Answers::ByLinkBytes: {
        // Bytes past the payload, which exchanges do not touch.
        DWORD a = FarPtr<DLIST>(lpFirst + c.linkOffset)->DWNEXT;
        DWORD b = FarPtr<DLIST>(lpSecond + c.linkOffset)->DWNEXT;
        return a > b ? 1 : a < b ? -1 : 0;
    }
    case Answers::Always:
        return c.always;
    }
    return 0;
}

// Random lists under comparisons of every kind: every sort ends within the comparisons that
// the described partition may take with consistent answers (at most n - 1 for the order check
// and m (m + 1) for each range of m positions), leaves every node in its place and moves
// payloads whole; with consistent answers the comparisons are exactly those of the described
// sort, in the same order, and the payloads come out ascending.
TEST_F(ListSort, EverySortEndsAndConsistentOnesAreUnchanged)
{
    // LIST_SORT_SEED=n tries another sequence.
    const char* seed = std::getenv("LIST_SORT_SEED");
    std::mt19937 random(seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 0x5027u);
    FARPROC lpAsTold = MakeProcInstance(CompareAsTold, instance);
    ASSERT_NE(lpAsTold, 0u);
    const Answers kinds[] = {Answers::ByKey, Answers::Random, Answers::ByAddress, Answers::ByLinkBytes,
                             Answers::Always};
    for (int round = 0; round < 150; ++round) {
        Answers kind = kinds[round % std::size(kinds)];
        size_t n = random() % 40;
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " nodes");
        // A fresh instance each round, so that the model's generator starts where HOLDRAND does.
        HINSTANCE sorter = emu::CreateInstance(emu::ModuleDefinition{});
        ASSERT_NE(sorter, 0);
        emu::MakeCurrentTask(sorter);
        int span = 1 + static_cast<int>(random() % 30);
        std::vector<int8_t> keys(n);
        for (int8_t& k : keys) {
            k = static_cast<int8_t>(static_cast<int>(random() % span) - span / 2);
        }
        // Nodes in no order of their addresses: each new one goes before a random one.
        FARPTR hList = LISTCREATE(5);
        ASSERT_NE(hList, 0u);
        for (size_t i = 0; i < n; ++i) {
            FARPTR hNode = LISTALLOCNODE(hList);
            ASSERT_NE(hNode, 0u);
            Rec(hNode)->a = static_cast<int16_t>(i + 1);
            Rec(hNode)->b = static_cast<int16_t>((i + 1) * 16);
            Rec(hNode)->c = keys[i];
            if (i == 0 || random() % 2 == 0) {
                LISTADDNODE(hList, hNode);
            } else {
                LISTINSERTNODE(hList, LISTGETNODE(hList, 1 + random() % i), hNode);
            }
        }
        std::vector<FARPTR> chain = Walk(hList);
        std::vector<std::pair<int16_t, int8_t>> payloads;
        for (FARPTR h : chain) {
            payloads.push_back({int16_t(Rec(h)->a), int8_t(Rec(h)->c)});
        }

        g_comparison = Comparison{};
        g_comparison.answers = kind;
        g_comparison.always = static_cast<int16_t>(static_cast<int>(random() % 3) - 1);
        g_comparison.random.seed(random());
        g_comparison.bound = n < 2 ? 0 : (n - 1) + n * (n + 1) * n;
        LISTQSORT(hList, lpAsTold);

        EXPECT_FALSE(g_comparison.pastBound) << g_comparison.calls << " comparisons";
        EXPECT_EQ(Walk(hList), chain);
        std::vector<std::pair<int16_t, int8_t>> after;
        for (FARPTR h : chain) {
            EXPECT_EQ(Rec(h)->b, Rec(h)->a * 16);
            after.push_back({int16_t(Rec(h)->a), int8_t(Rec(h)->c)});
        }
        if (kind == Answers::ByKey) {
            ModelSort model;
            model.keyOf.resize(n + 1);
            for (const auto& [id, key] : payloads) {
                model.keyOf[id] = key;
                model.ids.push_back(id);
            }
            model.Sort();
            EXPECT_EQ(g_comparison.seen, model.calls);
            std::vector<int16_t> ids;
            for (const auto& payload : after) {
                ids.push_back(payload.first);
            }
            EXPECT_EQ(ids, model.ids);
            std::vector<int8_t> sorted = keys;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(Keys(hList), sorted);
        }
        std::sort(payloads.begin(), payloads.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, payloads);
        EXPECT_EQ(LISTFREE(hList), 0);
        emu::MakeCurrentTask(instance);
        emu::DestroyInstance(sorter);
    }
    // Lists of empty payloads, ordered by the bytes of their links (all the nodes hold), and
    // by their addresses.
    int list = 0;
    for (size_t n : {2u, 3u, 17u, 30u, 2u, 3u, 17u, 30u}) {
        FARPTR hList = LISTCREATE(0);
        ASSERT_NE(hList, 0u);
        for (size_t i = 0; i < n; ++i) {
            FARPTR hNode = LISTALLOCNODE(hList);
            ASSERT_NE(hNode, 0u);
            if (i == 0) {
                LISTADDNODE(hList, hNode);
            } else {
                LISTINSERTNODE(hList, LISTGETNODE(hList, 1 + random() % i), hNode);
            }
        }
        std::vector<FARPTR> chain = Walk(hList);
        g_comparison = Comparison{};
        g_comparison.answers = list++ < 4 ? Answers::ByLinkBytes : Answers::ByAddress;
        g_comparison.linkOffset = 0;
        g_comparison.bound = (n - 1) + n * (n + 1) * n;
        LISTQSORT(hList, lpAsTold);
        EXPECT_FALSE(g_comparison.pastBound) << n << " nodes";
        EXPECT_EQ(Walk(hList), chain);
        EXPECT_EQ(LISTFREE(hList), 0);
    }
    FreeProcInstance(lpAsTold);
}

}  // namespace
