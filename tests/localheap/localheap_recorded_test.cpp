// The local heap's recorded results: long seeded traces of every operation, whose results and
// views must stay exactly as recorded in recorded_results.txt. After every step the trace takes
// a digest of what a user of the heap can see: the block list in address order (arena, offset,
// handle, size, kind, lock count, discardable), the discarded handles, the bytes of every block
// that is not free, and the segment's size. Handles, offsets and sizes are what the heap shows,
// so a changed result here is a fault of the heap, never a reason to record the trace again.
//
// TARVEL_RECORD_HEAP_TRACE=FILE writes the traces to FILE instead of comparing them; it is for
// adding a new trace, recorded before the heap's code changes.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mlocal/mlocal.h"
#include "tests/localheap/heap_fixture.h"

namespace {

// FNV-1a, 32 bits: enough to tell two views apart at one step.
class Digest {
public:
    void Bytes(const BYTE* data, size_t length)
    {
        for (size_t i = 0; i < length; ++i) value_ = (value_ ^ data[i]) * 16777619u;
    }
    void Word(DWORD word)
    {
        for (int i = 0; i < 4; ++i) Bytes(reinterpret_cast<const BYTE*>(&word) + i, 1);
    }
    uint32_t value() const { return value_; }

private:
    uint32_t value_ = 2166136261u;
};

void AddHeapView(Digest& d, WORD sel)
{
    d.Word(GlobalSize(sel));
    emu::LocalHeapWalk walk = emu::WalkLocalHeap(sel);
    d.Word(walk.valid);
    d.Word(walk.start);
    d.Word(walk.end);
    for (const emu::LocalBlockInfo& b : walk.blocks) {
        for (DWORD field : {DWORD{b.arena}, DWORD{b.offset}, DWORD{b.handle}, DWORD{b.size},
                            static_cast<DWORD>(b.kind), DWORD{b.discardable}, DWORD{b.lockCount}})
            d.Word(field);
        if (b.kind != emu::LocalBlockKind::Free && b.size != 0)
            d.Bytes(emu::ResolveFar(MAKELP(sel, b.offset), b.size, false), b.size);
    }
    for (WORD h : walk.discardedHandles) d.Word(h);
}

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

struct Step {
    DWORD result = 0;
    uint32_t digest = 0;
};

// Recorded traces by name, as the file holds them: "@ NAME" starts a trace, then one line a step,
// "RESULT DIGEST" in hexadecimal.
using Recording = std::map<std::string, std::vector<Step>>;

std::string RecordingPath() { return std::string(TARVEL_TEST_DATA_DIR) + "/recorded_results.txt"; }

Recording ReadRecording()
{
    Recording recording;
    std::ifstream in(RecordingPath());
    std::string line;
    std::vector<Step>* trace = nullptr;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            trace = &recording[line.substr(2)];
            continue;
        }
        Step s;
        std::istringstream fields(line);
        fields >> std::hex >> s.result >> s.digest;
        if (trace) trace->push_back(s);
    }
    return recording;
}

const char* RecordTo() { return std::getenv("TARVEL_RECORD_HEAP_TRACE"); }

// Compares each step with the recording as it is taken (or collects it, when recording), and
// stops a trace at its first difference, with the heap left as that step made it.
class Recorder {
public:
    explicit Recorder(std::string name) : name_(std::move(name))
    {
        static const Recording recording = RecordTo() ? Recording{} : ReadRecording();
        if (!RecordTo()) {
            auto it = recording.find(name_);
            if (it == recording.end()) {
                ADD_FAILURE() << "no recorded trace " << name_ << " in " << RecordingPath();
                stopped_ = true;
            } else {
                expected_ = &it->second;
            }
        }
    }
    ~Recorder()
    {
        if (RecordTo()) {
            std::ofstream out(RecordTo(), std::ios::app);
            out << "@ " << name_ << "\n";
            for (const Step& s : taken_) out << Hex(s.result) << ' ' << Hex(s.digest) << "\n";
        } else if (!stopped_ && expected_ && taken_.size() != expected_->size()) {
            ADD_FAILURE() << name_ << ": " << taken_.size() << " steps, recorded " << expected_->size();
        }
    }

    bool stopped() const { return stopped_; }

    // One step: what was done (for the report), its result and the view after it.
    void Take(const std::string& what, DWORD result, uint32_t digest, const std::function<std::string()>& listing)
    {
        if (stopped_) return;
        size_t index = taken_.size();
        taken_.push_back({result, digest});
        if (!expected_) return;
        if (index >= expected_->size()) {
            ADD_FAILURE() << name_ << " step " << index << " (" << what << "): more steps than recorded";
            stopped_ = true;
            return;
        }
        const Step& want = (*expected_)[index];
        if (want.result != result || want.digest != digest) {
            ADD_FAILURE() << name_ << " step " << index << " (" << what << "): result " << Hex(result)
                          << ", recorded " << Hex(want.result) << "; view " << Hex(digest) << ", recorded "
                          << Hex(want.digest) << "\n"
                          << listing();
            stopped_ = true;
        }
    }

private:
    std::string name_;
    const std::vector<Step>* expected_ = nullptr;
    std::vector<Step> taken_;
    bool stopped_ = false;
};

std::string Listing(WORD sel)
{
    std::string text = "segment " + Hex(GlobalSize(sel)) + " bytes\n";
    emu::LocalHeapWalk walk = emu::WalkLocalHeap(sel);
    if (!walk.valid) return text + "no valid heap\n";
    for (const emu::LocalBlockInfo& b : walk.blocks) {
        text += "  arena " + Hex(b.arena) + " offset " + Hex(b.offset) + " handle " + Hex(b.handle) + " size " +
                Hex(b.size) + " kind " + std::to_string(static_cast<int>(b.kind)) + " locks " +
                std::to_string(b.lockCount) + (b.discardable ? " discardable" : "") + "\n";
    }
    for (WORD h : walk.discardedHandles) text += "  discarded " + Hex(h) + "\n";
    return text;
}

// ---- Traces on one heap --------------------------------------------------------------------------

class HeapTrace {
public:
    HeapTrace(Recorder& recorder, WORD sel, unsigned seed) : recorder_(recorder), sel_(sel), rng_(seed) {}

    unsigned Rand(unsigned n) { return rng_() % n; }
    template <class T>
    T Pick(std::initializer_list<T> choices)
    {
        return choices.begin()[Rand(static_cast<unsigned>(choices.size()))];
    }

    // Every combination of the allocation flags, and now and then any word at all.
    WORD RandomFlags()
    {
        if (Rand(32) == 0) return static_cast<WORD>(rng_());
        WORD flags = Rand(3) ? LMEM_MOVEABLE : LMEM_FIXED;
        if (Rand(3) == 0) flags |= Pick<WORD>({LMEM_DISCARDABLE, 0x0100, 0x0800});
        for (WORD extra : {LMEM_ZEROINIT, LMEM_NOCOMPACT, LMEM_NODISCARD})
            if (Rand(3) == 0) flags |= extra;
        return flags;
    }
    WORD RandomSize()
    {
        switch (Rand(20)) {
        case 0: return 0;
        case 1: return Pick<WORD>({0xFFFF, 0xFFF0, 0xFFE0, 0x8000});
        case 2:
        case 3: return static_cast<WORD>(2000 + Rand(8000));
        case 4:
        case 5:
        case 6: return static_cast<WORD>(300 + Rand(1700));
        default: return static_cast<WORD>(1 + Rand(300));
        }
    }
    HLOCAL LiveOrAny()
    {
        if (live_.empty() || Rand(10) == 0) return Bogus();
        return live_[Rand(static_cast<unsigned>(live_.size()))];
    }
    // Numbers a user may type: anything, near a handle, a freed one, the heap's own blocks.
    HLOCAL Bogus()
    {
        switch (Rand(7)) {
        case 0: return static_cast<HLOCAL>(rng_());
        case 1:
            if (!live_.empty())
                return static_cast<HLOCAL>(live_[Rand(static_cast<unsigned>(live_.size()))] + Pick<int>({1, 2, 4, 8, -2, -4}));
            return 0;
        case 2: return history_.empty() ? 0 : history_[Rand(static_cast<unsigned>(history_.size()))];
        case 3: return static_cast<HLOCAL>(FarReadWord(MAKELP(sel_, 6)) + Pick<int>({0, 2, 4, 8, 10}));
        case 4: {
            emu::LocalHeapWalk walk = emu::WalkLocalHeap(sel_);
            if (walk.blocks.empty()) return 0;
            const emu::LocalBlockInfo& b = walk.blocks[Rand(static_cast<unsigned>(walk.blocks.size()))];
            return static_cast<HLOCAL>(b.offset + Pick<int>({0, 2, 4, 6, -4}));
        }
        case 5: return Pick<HLOCAL>({0, 0xFFFF, 0xFFFE, 2, 4, 16, 20});
        default: return 0;
        }
    }

    void Take(const std::string& what, DWORD result)
    {
        Digest d;
        d.Word(result);
        AddHeapView(d, sel_);
        recorder_.Take(what, result, d.value(), [this] { return Listing(sel_); });
    }

    // What a program does with a block it was given: writes its own bytes into it.
    void Fill(HLOCAL h, WORD bytes)
    {
        WORD offset = h % 4 == 2 ? FarReadWord(MAKELP(sel_, h)) : h;
        if (bytes == 0 || offset == 0) return;
        BYTE* data = emu::ResolveFar(MAKELP(sel_, offset), bytes, true);
        BYTE seed = static_cast<BYTE>(rng_());
        for (WORD i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(seed + i * 7);
    }
    void Forget(HLOCAL h)
    {
        for (size_t i = 0; i < live_.size(); ++i) {
            if (live_[i] == h) {
                live_[i] = live_.back();
                live_.pop_back();
                return;
            }
        }
    }

    HLOCAL Alloc(WORD flags, WORD bytes)
    {
        HLOCAL h = LocalAlloc(flags, bytes);
        Take("LocalAlloc " + Hex(flags) + " " + Hex(bytes), h);
        if (h != 0) {
            live_.push_back(h);
            history_.push_back(h);
            if (LocalSize(h) >= bytes) Fill(h, bytes);
        }
        return h;
    }
    HLOCAL ReAlloc(HLOCAL h, WORD bytes, WORD flags)
    {
        HLOCAL result = LocalReAlloc(h, bytes, flags);
        Take("LocalReAlloc " + Hex(h) + " " + Hex(bytes) + " " + Hex(flags), result);
        if (result != 0 && result != h) {  // a fixed block that moved has a new handle
            Forget(h);
            live_.push_back(result);
            history_.push_back(result);
        }
        if (result != 0 && !(flags & LMEM_MODIFY) && bytes != 0 && LocalSize(result) >= bytes) Fill(result, bytes);
        return result;
    }
    HLOCAL Free(HLOCAL h)
    {
        HLOCAL result = LocalFree(h);
        Take("LocalFree " + Hex(h), result);
        if (result == 0) Forget(h);
        return result;
    }
    void Lock(HLOCAL h) { Take("LocalLock " + Hex(h), LocalLock(h)); }
    void Unlock(HLOCAL h) { Take("LocalUnlock " + Hex(h), LocalUnlock(h)); }
    void Compact(WORD n) { Take("LocalCompact " + Hex(n), LocalCompact(n)); }
    void Shrink(WORD n) { Take("LocalShrink " + Hex(n), LocalShrink(sel_, n)); }

    // A random step of any operation, on a live block or on a number that may be none.
    void RandomStep()
    {
        unsigned op = Rand(100);
        if (live_.empty() || op < 24) {
            Alloc(RandomFlags(), RandomSize());
        } else if (op < 38) {
            WORD flags = RandomFlags();
            if (Rand(5) == 0) flags |= LMEM_MODIFY;
            ReAlloc(LiveOrAny(), Rand(6) == 0 ? 0 : RandomSize(), flags);
        } else if (op < 42) {
            ReAlloc(LiveOrAny(), 0, LMEM_MOVEABLE);  // discard
        } else if (op < 54) {
            Free(LiveOrAny());
        } else if (op < 63) {
            Lock(LiveOrAny());
        } else if (op < 72) {
            Unlock(LiveOrAny());
        } else if (op < 78) {
            HLOCAL h = LiveOrAny();
            switch (Rand(3)) {
            case 0: Take("LocalSize " + Hex(h), LocalSize(h)); break;
            case 1: Take("LocalFlags " + Hex(h), LocalFlags(h)); break;
            default: {
                WORD offset = h % 4 == 2 && Rand(2) ? FarReadWord(MAKELP(sel_, h)) : h;
                Take("LocalHandle " + Hex(offset), LocalHandle(offset));
            }
            }
        } else if (op < 82) {
            Compact(Pick<WORD>({0, 1, 16, 100, 1000, 4000, 0xFFFF, static_cast<WORD>(rng_())}));
        } else if (op < 84) {
            Shrink(Pick<WORD>({0, 1024, 4096, static_cast<WORD>(GlobalSize(sel_) / 2), static_cast<WORD>(rng_())}));
        } else {
            HLOCAL h = Bogus();
            switch (Rand(7)) {
            case 0: Free(h); break;
            case 1: Lock(h); break;
            case 2: Unlock(h); break;
            case 3: Take("LocalSize " + Hex(h), LocalSize(h)); break;
            case 4: Take("LocalFlags " + Hex(h), LocalFlags(h)); break;
            case 5: ReAlloc(h, RandomSize(), static_cast<WORD>(rng_())); break;
            default: Take("LocalHandle " + Hex(h), LocalHandle(h));
            }
        }
    }

    bool stopped() const { return recorder_.stopped(); }
    const std::vector<HLOCAL>& live() const { return live_; }

private:
    Recorder& recorder_;
    WORD sel_;
    std::mt19937 rng_;
    std::vector<HLOCAL> live_;
    std::vector<HLOCAL> history_;
};

using RecordedResults = HeapTest;

TEST_F(RecordedResults, RandomStepsOnAHeapThatGrowsToItsLimit)
{
    for (unsigned seed : {1u, 2u}) {
        MakeHeap(1024);
        Recorder recorder("growing heap, seed " + std::to_string(seed));
        HeapTrace trace(recorder, sel, seed);
        for (int step = 0; step < 3000 && !trace.stopped(); ++step) trace.RandomStep();
    }
}

TEST_F(RecordedResults, RandomStepsOnAHeapInsideItsSegment)
{
    HGLOBAL segment = GlobalAlloc(GHND, 8192);
    sel = SELECTOROF(GlobalLock(segment));
    ASSERT_TRUE(LocalInit(sel, 1024, 4095));
    SetCurrentDS(sel);
    Recorder recorder("heap inside its segment");
    HeapTrace trace(recorder, sel, 3);
    for (int step = 0; step < 3000 && !trace.stopped(); ++step) trace.RandomStep();
}

// Growth to 64 KB in large blocks and in small ones, compaction and discarding of a full heap,
// and shrinking back.
TEST_F(RecordedResults, FillingToTheLimitAndShrinkingBack)
{
    Recorder recorder("filling to the limit");
    HeapTrace trace(recorder, sel, 4);
    for (int i = 0; !trace.stopped(); ++i) {
        WORD flags = i % 3 == 0 ? LMEM_MOVEABLE | LMEM_DISCARDABLE : i % 7 == 0 ? LMEM_FIXED : LMEM_MOVEABLE;
        if (trace.Alloc(flags, static_cast<WORD>(1000 + trace.Rand(2000))) == 0) break;
    }
    std::vector<HLOCAL> big = trace.live();
    for (size_t i = 0; i < big.size() && !trace.stopped(); i += 4) trace.Lock(big[i]);
    for (size_t i = 1; i < big.size() && !trace.stopped(); i += 3) trace.Free(big[i]);
    while (!trace.stopped() && trace.Alloc(LMEM_FIXED | LMEM_NOCOMPACT, 500) != 0) {
    }
    trace.Compact(0);
    trace.Alloc(LMEM_MOVEABLE | LMEM_NODISCARD, 20000);
    trace.Alloc(LMEM_MOVEABLE, 20000);
    trace.Compact(0xFFFF);
    trace.Shrink(0);
    for (HLOCAL h : big) {
        if (trace.stopped()) break;
        trace.Unlock(h);
        trace.Free(h);
    }
    trace.Shrink(0);
    for (HLOCAL h : std::vector<HLOCAL>(trace.live())) {
        if (trace.stopped()) break;
        trace.Free(h);
    }
    trace.Shrink(8192);
    trace.Shrink(0);

    // Small blocks, the segment growing 16 bytes at a time.
    std::vector<HLOCAL> small;
    for (int i = 0; !trace.stopped(); ++i) {
        HLOCAL h = trace.Alloc(i % 5 == 0 ? LMEM_MOVEABLE : LMEM_FIXED | LMEM_ZEROINIT, static_cast<WORD>(4 + i % 37));
        if (h == 0) break;
        small.push_back(h);
    }
    for (size_t i = 0; i < small.size() && !trace.stopped(); i += 2) trace.Free(small[i]);
    trace.Compact(0);
    trace.Compact(0xFFFF);
    for (int i = 0; i < 200 && !trace.stopped(); ++i) trace.Alloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 8);
    trace.Shrink(0);
    for (int step = 0; step < 500 && !trace.stopped(); ++step) trace.RandomStep();
}

// ---- The far local heap ----------------------------------------------------------------------------

class RecordedFarHeap : public ::testing::Test {
protected:
    void SetUp() override
    {
        emu::Boot();
        instance = emu::CreateInstance(emu::ModuleDefinition{});
        ASSERT_NE(instance, 0);
        emu::MakeCurrentTask(instance);
    }
    void TearDown() override { emu::Shutdown(); }

    // The far heap's variables, its directory's entries in use, and every heap it holds.
    static void AddFarHeapView(Digest& d, bool everyHeap)
    {
        FARLOCALVARS vars;
        FarRead(&vars, FARLOCALVARIABLES(), sizeof vars);
        d.Bytes(reinterpret_cast<const BYTE*>(&vars), sizeof vars);
        if (vars.FLHEAP == 0 || vars.FLSEL == 0) return;
        if (everyHeap) AddHeapView(d, vars.FLHEAP);
        for (DWORD at = vars.FLOFFSET; at + 2 <= vars.FLEND; at += 3) {
            ARENA entry;
            FarRead(&entry, MAKELP(vars.FLSEL, at), sizeof entry);
            if (entry.HANDLE == 0) break;
            d.Word(entry.HANDLE);
            d.Word(entry.FULL);
            if (everyHeap) AddHeapView(d, entry.HANDLE);
        }
    }

    HINSTANCE instance = 0;
};

// The FarLocal Test's fill: 10239 four-byte blocks from a fresh start. Each line of the trace
// covers 16 calls (their pointers and their heaps' sizes); every 1024th call, and the last, the
// whole far heap is in the view.
TEST_F(RecordedFarHeap, TheFarLocalTestsFill)
{
    Recorder recorder("far local test fill");
    Digest d;
    FARPTR lp = 0;
    for (int i = 1; i < 10240 && !recorder.stopped(); ++i) {
        lp = FARLOCALALLOC(LMEM_ZEROINIT, 4);
        d.Word(lp);
        d.Word(SELECTOROF(lp) ? GlobalSize(SELECTOROF(lp)) : 0);
        if (i % 16 == 0 || i == 10239) {
            AddFarHeapView(d, i % 1024 == 0 || i == 10239);
            recorder.Take("FARLOCALALLOC calls up to " + std::to_string(i), lp, d.value(),
                          [&] { return Listing(SELECTOROF(lp)); });
            d = Digest{};
        }
    }
}

// Far blocks of every size class allocated and freed at random, with compactions.
TEST_F(RecordedFarHeap, RandomAllocationsAndFrees)
{
    Recorder recorder("far heap random");
    std::mt19937 rng(5);
    std::vector<FARPTR> live;
    std::vector<FARPTR> history;
    for (int step = 0; step < 1500 && !recorder.stopped(); ++step) {
        unsigned op = rng() % 100;
        std::string what;
        DWORD result = 0;
        WORD touched = 0;
        if (live.empty() || op < 55) {
            WORD flags = static_cast<WORD>(LMEM_ZEROINIT | (rng() % 8 == 0 ? LMEM_MOVEABLE : 0) |
                                           (rng() % 8 == 0 ? LMEM_NOCOMPACT : 0));
            WORD size = static_cast<WORD>(rng() % 10 == 0 ? 256 + rng() % 6000 : rng() % 300);
            FARPTR lp = FARLOCALALLOC(flags, size);
            what = "FARLOCALALLOC " + Hex(flags) + " " + Hex(size);
            result = lp;
            touched = SELECTOROF(lp);
            if (lp != 0) {
                live.push_back(lp);
                history.push_back(lp);
                if (!(flags & LMEM_MOVEABLE) && size != 0) {
                    BYTE* data = emu::ResolveFar(lp, size, true);
                    for (WORD i = 0; i < size; ++i) data[i] = static_cast<BYTE>(step + i);
                }
            }
        } else if (op < 95) {
            FARPTR lp;
            size_t index = rng() % live.size();
            switch (rng() % 8) {
            case 0: lp = history[rng() % history.size()]; break;
            case 1: lp = live[index] + (rng() % 2 ? 4 : 0x10000); break;
            case 2: lp = rng(); break;
            default: lp = live[index];
            }
            what = "FARLOCALFREE " + Hex(lp);
            result = FARLOCALFREE(lp);
            touched = SELECTOROF(lp);
            if (result == 0) {
                for (size_t i = 0; i < live.size(); ++i) {
                    if (live[i] == lp) {
                        live[i] = live.back();
                        live.pop_back();
                        break;
                    }
                }
            }
        } else {
            what = "FARLOCALCOMPACT";
            FARLOCALCOMPACT();
        }
        Digest d;
        d.Word(result);
        AddFarHeapView(d, what == "FARLOCALCOMPACT" || step % 100 == 0);
        if (touched != 0 && emu::WalkLocalHeap(touched).valid) AddHeapView(d, touched);
        recorder.Take(what, result, d.value(), [&] { return touched ? Listing(touched) : std::string(); });
    }
}

}  // namespace
