// The local walk's history of its heap: the kernel's watch of a heap's services, the steps a
// known sequence makes (with the blocks each one marks), stepping back and forth by keys, the
// ring that bounds the history, changes made outside the services, the marks on the picture,
// and a seeded random run whose every step is replayed from its changes.
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

#include "platform/heapwalk/walker.h"
#include "platform/kernel/localheap_watch.h"
#include "tests/heapwalk/walker_fixture.h"

using namespace emu::heapwalk;
using emu::localheap::HeapCall;
using emu::localheap::HeapService;

namespace {

// Four upper-case digits with leading zeros, so 0x40 becomes 0040; the expected texts below are
// built with it and must match the walker's own form.
std::string Hex(WORD value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

class HistoryTest : public WalkerTest {
protected:
    // The two lines of the step the walk shows now.
    static std::vector<std::string> ShownLocalViewLines() { return detail::ShownLocalView().stepLines; }
    // at() throws when the walk shows no step, so this is only for use once the history has one.
    static std::string StepLine() { return ShownLocalViewLines().at(0); }
    static std::string ChangesLine() { return ShownLocalViewLines().at(1); }
    // The row of a handle in the step shown.
    static std::optional<LocalRow> Row(HLOCAL handle)
    {
        // RowOfHandle points into this local view, so the row is copied into the optional before
        // the view goes away.
        const LocalWalkView view = detail::ShownLocalView();
        const LocalRow* row = RowOfHandle(view, handle);
        return row != nullptr ? std::optional<LocalRow>(*row) : std::nullopt;
    }
};

// A watcher that writes down what it is told.
struct Recorder final : emu::localheap::HeapWatcher {
    struct Told {
        WORD selector;
        HeapCall call;
        bool changed;
    };
    std::vector<Told> told;
    void HeapCalled(WORD selector, const HeapCall& call, const HeapState& before, const HeapState& after) override
    {
        // Whether the call changed the heap is worked out during the notification, from the two
        // states handed in; only that answer is kept, not the states.
        told.push_back({selector, call, !SameHeap(before, after)});
    }
};

// Of all the calls made here just four may reach the watcher: a repeated Watch must not double
// them, and neither read-only calls, another heap's calls nor calls after Unwatch count.
TEST_F(HistoryTest, TheKernelTellsAWatcherOfTheCallsThatMayChangeItsHeapOnly)
{
    const WORD heap = MakeHeap(2048);
    const WORD other = MakeHeap(2048);
    Recorder recorder;
    emu::localheap::Watch(heap, &recorder);
    emu::localheap::Watch(heap, &recorder);  // once is enough
    const HLOCAL block = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 100); });
    In(heap, [&] { return LocalSize(block) + LocalFlags(block) + LocalHandle(0x40); });  // read only
    In(other, [] { return LocalAlloc(LMEM_FIXED, 10); });                                // not watched
    In(heap, [&] { return LocalLock(block); });
    // A refused call is told all the same: LocalFree hands back the handle to say it failed, and
    // the two states compare equal.
    In(heap, [&] { return LocalFree(block); });  // refused: locked
    LocalShrink(heap, 1024);
    // The compaction that follows comes after the watch has ended, so a fifth entry in the record
    // would mean that Unwatch did not work.
    emu::localheap::Unwatch(heap, &recorder);
    In(heap, [] { return LocalCompact(0); });

    // An ASSERT rather than an EXPECT, because the loop and the lines after it index the four
    // entries.
    ASSERT_EQ(recorder.told.size(), 4u);
    const HeapService services[] = {HeapService::Alloc, HeapService::Lock, HeapService::Free, HeapService::Shrink};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.told[i].selector, heap);
        EXPECT_EQ(recorder.told[i].call.service, services[i]) << i;
        EXPECT_EQ(recorder.told[i].call.task, GetCurrentTask());
    }
    EXPECT_EQ(CallText(recorder.told[0].call), "LocalAlloc(LMEM_MOVEABLE, 100) = " + Hex(block));
    EXPECT_EQ(CallText(recorder.told[2].call), "LocalFree(" + Hex(block) + ") = " + Hex(block));
    // Handles and selectors are written in hex, but byte counts such as the size asked for and the
    // result are in decimal.
    EXPECT_EQ(CallText(recorder.told[3].call),
              "LocalShrink(" + Hex(heap) + ", 1024) = " + std::to_string(recorder.told[3].call.result));
    EXPECT_TRUE(recorder.told[0].changed);
    EXPECT_FALSE(recorder.told[2].changed);
}

// Four calls make steps 1 to 4 and a later allocation makes step 5. The test walks back and forth
// among them and checks the call text, the changes, the row marks, the selection and the menu at
// each stop.
TEST_F(HistoryTest, AllocateFreeAndCompactAreStepsThatMarkTheirBlocks)
{
    const WORD heap = MakeHeap(4096);
    ASSERT_TRUE(OpenLocalWalk(heap));
    Settle();
    EXPECT_TRUE(ShownLocalViewLines().empty());  // no history yet: the plain walk
    const HLOCAL first = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 300); });
    const HLOCAL second = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 200); });
    // The offset is noted while the first block is still allocated, because the compaction moves
    // the second one and the expected texts need both places.
    const WORD secondWas = Row(second)->offset;
    ASSERT_EQ(In(heap, [&] { return LocalFree(first); }), 0);
    In(heap, [] { return LocalCompact(4000); });
    Settle();

    const std::string task = " by WALKTEST (task " + Hex(GetCurrentTask()) + ")";
    EXPECT_EQ(LocalHistory().last, 4u);
    EXPECT_TRUE(LocalHistory().present);
    // rfind with position 0 finds a match only at the start of the string, so this compares the
    // beginning and leaves the size LocalCompact returns open.
    EXPECT_EQ(StepLine().rfind("Step 4 of 4: LocalCompact(4000) = ", 0), 0u) << StepLine();
    EXPECT_EQ(ChangesLine(),
              "Changes: moved " + Hex(second) + " from " + Hex(secondWas) + " to " + Hex(Row(second)->offset));
    EXPECT_EQ(Row(second)->mark, "moved from " + Hex(secondWas));
    EXPECT_NE(DumpText().find(FormatLocalRow(*Row(second)) + "  [moved from " + Hex(secondWas) + "]\n"),
              std::string::npos);

    // The injected keys go to the active window, so the walk's window has to be made active before
    // the first of them.
    SetActiveWindow(LocalWindow());
    emu::InjectKeyStroke(VK_LEFT);
    Settle();
    EXPECT_EQ(LocalHistory().shown, 3u);
    EXPECT_FALSE(LocalHistory().present);
    EXPECT_EQ(StepLine(), "Step 3 of 4: LocalFree(" + Hex(first) + ") = 0000" + task);
    EXPECT_EQ(ChangesLine().rfind("Changes: freed " + Hex(first) + " (300 bytes at ", 0), 0u) << ChangesLine();
    EXPECT_FALSE(Row(first));
    // Step 3 shows the heap as it was before the compaction, so the second block is back at its
    // old offset, and it has no mark since the free did not touch it.
    EXPECT_EQ(Row(second)->offset, secondWas);
    EXPECT_EQ(Row(second)->mark, "");
    // The freed block has no row any more, and the place it held is kept apart from the rows.
    ASSERT_EQ(detail::ShownLocalView().formerPlaces.size(), 1u);

    // The selection goes with its object from step to step, wherever its line is.
    const std::vector<LocalRow> rows = detail::ShownLocalView().rows;
    // The position of the row in the list is also the number of Down keys needed to reach it from
    // the top.
    const auto secondRow =
        std::find_if(rows.begin(), rows.end(), [&](const LocalRow& r) { return r.handle == second; });
    // Ctrl+Home selects the first row, so that the Down keys are counted from a known line.
    emu::InjectKeyStroke(VK_HOME, false, true);
    for (auto r = rows.begin(); r != secondRow; ++r) emu::InjectKeyStroke(VK_DOWN);
    emu::InjectKeyStroke(VK_RIGHT);
    Settle();
    const LocalWalkView compacted = detail::ShownLocalView();
    // The compaction changes the order of the rows. The index must therefore differ while the
    // handle stays the same, which shows that the selection is tied to the object and not to its
    // line.
    EXPECT_NE(SelectedLocalRow(), secondRow - rows.begin());
    EXPECT_EQ(compacted.rows.at(static_cast<size_t>(SelectedLocalRow())).handle, second);
    // Back to step 3, so that the allocation that follows arrives while an old step is on show.
    emu::InjectKeyStroke(VK_LEFT);
    Settle();

    // A new step while the walk shows an old one leaves it there.
    const HLOCAL third = In(heap, [] { return LocalAlloc(LMEM_FIXED, 16); });
    Settle();
    EXPECT_EQ(LocalHistory().shown, 3u);
    // The new call is recorded even though the view does not follow it.
    EXPECT_EQ(LocalHistory().last, 5u);

    // With Ctrl, Home and End go to the first and the last object, and the step stays.
    emu::InjectKeyStroke(VK_END, false, true);
    Settle();
    EXPECT_EQ(SelectedLocalRow(), static_cast<int>(detail::ShownLocalView().rows.size()) - 1);
    emu::InjectKeyStroke(VK_HOME, false, true);
    Settle();
    EXPECT_EQ(SelectedLocalRow(), 0);
    EXPECT_EQ(LocalHistory().shown, 3u);

    // Without Ctrl the same key moves through the steps instead of the rows, here to the oldest
    // one.
    emu::InjectKeyStroke(VK_HOME);
    Settle();
    EXPECT_EQ(LocalHistory().shown, 0u);
    // Step 0 is the state found when the walk was opened, so it has no call and no task to name,
    // and neither block exists in it yet.
    EXPECT_EQ(StepLine(), "Step 0 of 5: the heap when the walk began");
    EXPECT_FALSE(Row(first));
    EXPECT_FALSE(Row(second));
    emu::InjectKeyStroke(VK_RIGHT);
    Settle();
    EXPECT_EQ(StepLine(), "Step 1 of 5: LocalAlloc(LMEM_MOVEABLE, 300) = " + Hex(first) + task);

    EXPECT_EQ(Row(first)->mark, "new");
    EXPECT_NE(DumpText().find("Changes: created " + Hex(first) + ": 300 bytes at "), std::string::npos);
    // The History menu: Back and Forward both lead somewhere here.
    HMENU menu = GetMenu(LocalWindow());
    EXPECT_EQ(GetMenuState(menu, detail::kStepBack, MF_BYCOMMAND) & MF_GRAYED, 0);
    // The command goes straight from step 1 to the newest step, which is the allocation of the
    // third block; hence the mark on that row.
    SendMessage(LocalWindow(), WM_COMMAND, detail::kPresentStep, 0);
    Settle();
    EXPECT_TRUE(LocalHistory().present);
    EXPECT_EQ(Row(third)->mark, "new");
    // At the newest step there is nothing to go forward to, so the menu item must be grey.
    EXPECT_EQ(GetMenuState(menu, detail::kStepForward, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    // Save writes the listing and the whole history.
    const std::string saved = ListingText(LocalWindow());
    // The saved text holds all six states, whichever step the window happens to show.
    EXPECT_NE(saved.find("History: steps 0 to 5\n"), std::string::npos);
    EXPECT_NE(saved.find("Step 4: LocalCompact(4000) = "), std::string::npos);
    // Each change stands on a line of its own, two spaces in, below the step it belongs to.
    EXPECT_NE(saved.find("\n  moved " + Hex(second) + " from " + Hex(secondWas)), std::string::npos);

    // Closing the walk stops the watch: the heap's services look at nothing more.
    CloseLocalWalk();
    EXPECT_FALSE(emu::localheap::detail::AnyWatched());
}

// Shows what counts as a step: a lock and its unlock with nothing between them cancel out, while a
// change that no watched call reported is still recorded.
TEST_F(HistoryTest, ALockGivenBackAtOnceIsNoStepAndAnOutsideChangeIsOne)
{
    const WORD heap = MakeHeap(2048);
    const HLOCAL block = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 100); });
    ASSERT_TRUE(OpenLocalWalk(heap));
    In(heap, [&] { return LocalLock(block); });
    In(heap, [&] { return LocalUnlock(block); });
    // The unlock brings the heap back to the state before the lock, so the pair is dropped and the
    // number goes back to 0.
    EXPECT_EQ(LocalHistory().last, 0u);
    // With a call in between, the lock and the unlock no longer cancel: lock, compact and unlock
    // become steps 1 to 3.
    In(heap, [&] { return LocalLock(block); });
    In(heap, [] { return LocalCompact(0); });
    In(heap, [&] { return LocalUnlock(block); });
    EXPECT_EQ(LocalHistory().last, 3u);

    // The segment grows by the global heap's own service: noticed as a step of its own.
    ASSERT_NE(GlobalReAlloc(heap, 4096, GMEM_MOVEABLE), 0);
    // No heap service reported the growth, so the step is expected only after the program has had
    // a chance to settle and look at the segment again.
    Settle();
    EXPECT_EQ(LocalHistory().last, 4u);
    EXPECT_EQ(StepLine(), "Step 4 of 4: changed outside the local heap's services");
    EXPECT_EQ(ChangesLine(), "Changes: segment grew from 2048 to 4096 bytes");
    // The walk stays open while its segment goes, and has to show the loss as a change instead of
    // reading a selector that no longer stands for anything.
    GlobalFree(heap);
    Settle();
    EXPECT_EQ(ChangesLine(), "Changes: segment freed");
    EXPECT_NE(DumpText().find("no longer exists"), std::string::npos);
}

// Ten allocations with a history length of 3 leave steps 7 to 10: the newest and three steps back
// from it. Dropping old steps must not renumber the others.
TEST_F(HistoryTest, TheRingKeepsTheLastStepsAndTheirNumbers)
{
    emu::SystemOptions options;
    // The length is a system option, so it has to be given to Start before the heap and the walk
    // are made.
    options.heapHistoryLength = 3;
    Start({.system = options, .screen = testsupport::ScreenSize{640, 480}, .module = testsupport::Module("WALKTEST")});
    const WORD heap = MakeHeap(2048);
    ASSERT_TRUE(OpenLocalWalk(heap));
    for (int i = 0; i < 10; ++i) {
        In(heap, [] { return LocalAlloc(LMEM_FIXED, 8); });
    }
    const LocalHistoryPosition position = LocalHistory();
    EXPECT_EQ(position.first, 7u);
    EXPECT_EQ(position.last, 10u);
    // Step 0 has dropped out of the ring, so asking for it shows the oldest step still kept,
    // number 7.
    ShowLocalStep(0);
    EXPECT_EQ(LocalHistory().shown, 7u);
    EXPECT_EQ(StepLine().rfind("Step 7 of 10: LocalAlloc(LMEM_FIXED, 8)", 0), 0u);
}

// Frees the lower of two blocks and compacts, so that the upper one slides into its place, then
// compares single pixels of the picture at the old and the new place.
TEST_F(HistoryTest, ThePictureRingsTheBlocksAStepTouchedAndCrossesWhereTheyLay)
{
    const WORD heap = MakeHeap(4096);
    ASSERT_TRUE(OpenLocalWalk(heap));
    const HLOCAL gap = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 400); });
    const HLOCAL mover = In(heap, [] { return LocalAlloc(LMEM_MOVEABLE, 400); });
    // A copy of the row, taken before the free and the compaction, since its arena tells where to
    // look for the cross.
    const LocalRow before = *Row(mover);
    In(heap, [&] { return LocalFree(gap); });
    In(heap, [] { return LocalCompact(0xFFFF); });
    SetActiveWindow(LocalWindow());
    Settle();
    const LocalRow after = *Row(mover);
    // If the block had not moved down, the pixel checks below would have no two places to compare.
    ASSERT_LT(after.arena, before.arena);

    // A cell's pixels: its centre, a point of the ring around it, a point of the cross.
    auto pixels = [](DWORD offset) {
        RECT cell;
        EXPECT_TRUE(PictureCellOnScreen(static_cast<WORD>(offset), cell));
        // The three points tell the marks apart: a ringed cell shows the mark colour at the second
        // point only, a crossed one at the third only, and a plain cell at none.
        return std::array<COLORREF, 3>{emu::ScreenPixel(cell.left + 3, cell.top + 3),
                                       emu::ScreenPixel(cell.left + 2, cell.top + 3),
                                       emu::ScreenPixel(cell.left + 1, cell.top + 1)};
    };
    const COLORREF green = RGB(0, 128, 0), white = RGB(255, 255, 255), blue = kStepMarkColor;
    // Where the block lies now: its colour ringed. Where it lay and no block lies now: a cross on free cells.
    const DWORD nowCell = (after.arena + 31) / 16 * 16;
    // A picture cell stands for 16 bytes here. The sum rounds the arena up to a cell and goes one
    // further: 292 gives 307 / 16 * 16 = 304, plus 16 is 320. The cell so starts at least 16 bytes
    // into the block, clear of one shared with its neighbour; nowCell comes to the same by adding
    // 31.
    const DWORD thenCell = (DWORD{before.arena} + 15) / 16 * 16 + 16;
    EXPECT_EQ(pixels(nowCell), (std::array<COLORREF, 3>{green, blue, green}));
    // The old cell has to lie past the new end of the block, or it would show the moved block
    // itself and not free space with a cross.
    EXPECT_GE(thenCell, DWORD{after.end});
    EXPECT_EQ(pixels(thenCell), (std::array<COLORREF, 3>{white, white, blue}));

    // One step back (the free): the block where it was, unmarked; the freed block's place crossed.
    emu::InjectKeyStroke(VK_LEFT);
    Settle();
    // In the step of the free the moved block is still at its old place and untouched, while the
    // cell it takes later belongs to the block just freed.
    EXPECT_EQ(pixels(thenCell), (std::array<COLORREF, 3>{green, green, green}));
    EXPECT_EQ(pixels(nowCell), (std::array<COLORREF, 3>{white, white, blue}));
}

// Two tasks on threads of their own allocate in turn from one watched heap, and each step must
// carry the task that made the call, not the one that opened the walk.
TEST_F(HistoryTest, StepsOfTasksOnThreadsOfTheirOwnNameTheTaskThatMadeThem)
{
    const WORD heap = MakeHeap(4096);
    ASSERT_TRUE(OpenLocalWalk(heap));
    std::vector<HTASK> tasks;
    for (const char* name : {"ALPHA", "BETA"}) {
        emu::ModuleDefinition module;
        module.name = name;
        const HINSTANCE other = emu::CreateInstance(module);
        ASSERT_NE(other, 0);
        // CreateInstance leaves the new instance's task current, so its handle is read here,
        // before the next line goes back to the test's own task.
        tasks.push_back(GetCurrentTask());
        ASSERT_TRUE(emu::MakeCurrentTask(instance));
        // The heap is captured by value, because the body runs on another thread, after this pass
        // of the loop may be over.
        ASSERT_TRUE(emu::StartTaskThread(other, [heap] {
            for (int i = 0; i < 3; ++i) {
                // The local heap calls work on the heap of the current DS, so it is set anew in
                // each round, after the other task has had its turn.
                SetCurrentDS(heap);
                LocalAlloc(LMEM_MOVEABLE, 32);
                // Yield after each allocation hands over to the other task; this is what makes the
                // steps alternate strictly.
                Yield();
            }
            return 0;
        }));
    }
    emu::SettleTasks();
    // Both threads must have ended before the history is read from this one.
    ASSERT_EQ(emu::TaskThreadCount(), 0);
    const HeapHistory& history = *detail::Walker().history;
    ASSERT_EQ(history.last(), 6u);
    for (uint64_t n = 1; n <= 6; ++n) {
        // Odd steps belong to ALPHA and even ones to BETA: step 4 gives (4 - 1) % 2 = 1, the
        // second task.
        const HTASK task = tasks[(n - 1) % 2];
        EXPECT_EQ(history.step(n).call.task, task) << n;
        EXPECT_NE(history.step(n).what.find(std::string(n % 2 ? "by ALPHA" : "by BETA") + " (task " + Hex(task) + ")"),
                  std::string::npos)
            << history.step(n).what;
    }
}

// Seeded random calls on a watched heap; every step's state is the heap as it was after its call,
// and the changes of every step, applied to the handles of the step before, give those of the step.
TEST_F(HistoryTest, RandomCallsAreStepsWhoseChangesReplayTheHeap)
{
    // What the replay follows for one handle; a discarded one has offset, size and locks of zero.
    struct Handle {
        WORD offset = 0;
        WORD size = 0;
        BYTE locks = 0;
        bool discarded = false;
    };
    using Handles = std::map<WORD, Handle>;
    auto handlesOf = [](const HeapState& state) {
        Handles handles;
        // Blocks without a handle, such as the heap's own and free ones, are left out, as the
        // replay leaves them out too.
        for (const emu::LocalBlockInfo& b : state.walk.blocks) {
            if (b.handle != 0) handles[b.handle] = {b.offset, b.size, b.lockCount, false};
        }
        // A discarded handle has no block in the walk, so it comes from a list of its own.
        for (WORD h : state.walk.discardedHandles) handles[h] = {0, 0, 0, true};
        return handles;
    };
    // The map is taken by value, so the changes are applied to a copy and the state of the earlier
    // step stays as it was.
    auto replay = [](Handles handles, const std::vector<BlockChange>& changes) {
        for (const BlockChange& c : changes) {
            if (c.handle == 0) {
                continue;  // the heap's own blocks and the segment
            }
            // The lookup adds an entry for a handle not yet known, which a creation needs. For any
            // other kind it means that a change naming a wrong handle leaves a stray entry, and
            // the comparison fails.
            Handle& h = handles[c.handle];
            switch (c.kind) {
            case ChangeKind::Created:
                // The field now holds the new size here and the new count for a lock change. An
                // empty destination text means that the handle was created without memory, so it
                // starts out discarded.
                h = {c.toOffset, static_cast<WORD>(c.now), 0, c.to.empty()};
                break;
            case ChangeKind::Freed:
                handles.erase(c.handle);
                break;
            case ChangeKind::Moved:
                h.offset = c.toOffset;
                break;
            case ChangeKind::Resized:
                h.size = static_cast<WORD>(c.now);
                break;
            case ChangeKind::Discarded:
                h = {0, 0, 0, true};
                break;
            case ChangeKind::BroughtBack:
                // The right side is evaluated before the assignment, so the lock count is carried
                // over.
                h = {c.toOffset, static_cast<WORD>(c.now), h.locks, false};
                break;
            case ChangeKind::LockCount:
                h.locks = static_cast<BYTE>(c.now);
                break;
            default:
                break;
            }
        }
        return handles;
    };
    // Both maps are sorted by handle, so they can be compared side by side. The sizes are compared
    // first because std::equal is given no end for the second map.
    auto same = [](const Handles& a, const Handles& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.first == y.first && x.second.offset == y.second.offset && x.second.size == y.second.size &&
                          x.second.locks == y.second.locks && x.second.discarded == y.second.discarded;
               });
    };

    // Each seed gets a heap and a walk of its own, and the fixed seeds make mt19937 give the same
    // numbers on each run, so a failure can be repeated from its seed.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const WORD heap = MakeHeap(1024);
        ASSERT_TRUE(OpenLocalWalk(heap));
        std::mt19937 random(seed);
        std::vector<HLOCAL> live;
        // The first entry is the heap as the walk found it, which corresponds to step 0.
        std::vector<HeapState> expected{emu::localheap::StateOf(heap)};
        for (int i = 0; i < 150; ++i) {
            // While nothing is live the handle is 0, so the calls below are also tried without a
            // block.
            const HLOCAL some = live.empty() ? 0 : live[random() % live.size()];
            const WORD size = static_cast<WORD>(random() % 300);
            WORD result = 0;
            // Allocation has two of the eight cases, so that the heap fills up faster than the
            // single case for freeing empties it.
            switch (random() % 8) {
            case 0:
            case 1:
                result = In(heap, [&] {
                    const WORD flags =
                        random() % 3 ? LMEM_MOVEABLE | (random() % 2 ? LMEM_DISCARDABLE : 0) : LMEM_FIXED;
                    return LocalAlloc(flags, size);
                });
                if (result != 0) live.push_back(result);
                break;
            case 2:
                // About one call in four asks for size 0, which for an unlocked moveable block
                // means discarding it.
                In(heap, [&] { return LocalReAlloc(some, random() % 4 ? size : 0, LMEM_MOVEABLE); });
                break;
            case 3:
                // A refused free, for example of a locked block, keeps the handle in the list so
                // that later calls can still use it.
                if (In(heap, [&] { return LocalFree(some); }) == 0) std::erase(live, some);
                break;
            case 4:
                In(heap, [&] { return LocalLock(some); });
                break;
            case 5:
                In(heap, [&] { return LocalUnlock(some); });
                break;
            case 6:
                In(heap, [&] { return LocalCompact(static_cast<WORD>(random() % 2 ? 0xFFFF : size)); });
                break;
            default:
                In(heap, [&] { return LocalShrink(heap, size); });
                break;
            }
            // A state is kept after each call, changed or not, so a seed ends with 151 of them,
            // more than there can be steps.
            expected.push_back(emu::localheap::StateOf(heap));
        }
        const HeapHistory& history = *detail::Walker().history;
        // Guards against a run in which hardly any call did something, where the checks below
        // would prove little.
        EXPECT_GT(history.steps().size(), 100u) << "seed " << seed;
        // Locks given back at once are no steps, so match the steps to the states they end in.
        size_t at = 0;
        // Starts at 1 because each step is compared with the one before. The position in the
        // expected states only moves forward, so the steps must match in call order; it is not
        // moved past a match, so a step that changed nothing can match the same state again.
        for (size_t s = 1; s < history.steps().size(); ++s) {
            const HeapStep& step = history.steps()[s];
            const HeapStep& previous = history.steps()[s - 1];
            while (at < expected.size() && !SameHeap(expected[at], step.state)) ++at;
            ASSERT_LT(at, expected.size()) << "seed " << seed << " step " << step.number << ": " << step.what;
            EXPECT_TRUE(same(replay(handlesOf(previous.state), step.changes), handlesOf(step.state)))
                << "seed " << seed << " step " << step.number << ": " << step.what;
        }
        // The loop could pass with the latest changes lost, so the last step is also held against
        // the heap after the final call.
        EXPECT_TRUE(SameHeap(history.steps().back().state, expected.back())) << "seed " << seed;
        // Ends this seed's watch before the next heap is opened.
        CloseLocalWalk();
    }
}

}  // namespace
