// USER's state: the window table and its handles, the desktop window, calls of window procedures
// with the right data segment, and the scratch segment that message structures live in.
#include <algorithm>
#include <cstring>

#include "platform/display/framebuffer.h"
#include "platform/memory/descriptors.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/paint.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"

namespace emu::user {
namespace {

// A multiple of 4 below 64K, so the WORD `scratchTop` can reach the end without wrapping to 0.
constexpr WORD kScratchSize = 0xFFF0;

// Builds the desktop by hand instead of through window creation: no frame, so client and window
// are equal, and no message is sent here.
void MakeDesktop(State& s)
{
    if (!display::HasScreen()) {
        display::InitScreen(640, 480);
    }
    auto cls = std::make_unique<WindowClass>();
    cls->atom = 0x8001;  // the desktop's class, as the system numbers it
    cls->name = "#32769";
    cls->proc = DesktopWndProc;
    cls->system = true;
    // A system colour index plus one stands for a class brush, as Windows defines it; the one
    // added keeps index 0 apart from no brush.
    cls->background = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
    auto w = std::make_unique<Window>();
    w->hwnd = s.nextHandle;
    w->serial = ++s.lastSerial;
    s.nextHandle = static_cast<WORD>(s.nextHandle + 4);
    w->cls = cls.get();
    w->proc = DesktopWndProc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    w->window = {0, 0, display::Screen().width(), display::Screen().height()};
    w->client = w->window;
    w->created = true;
    // The whole desktop starts out invalid and due for erasing, so its first paint covers the
    // screen.
    w->update = Region(w->client);
    w->erase = true;
    cls->windows = 1;
    s.desktop = w->hwnd;
    // Moving the pointer does not move the class object, so `w->cls` stays valid.
    s.classes.push_back(std::move(cls));
    s.windows.add(std::move(w));
}

// The window system starts on its first use: the scratch segment, the desktop window and the
// system classes. Kept out of S(), which every look-up of a window calls, so that S() stays a
// few instructions.
[[gnu::noinline]] State& StartWindowSystem(UserState& user)
{
    // Stored before the rest is set up, so that a call of S() during the steps below finds this
    // state and does not start a second one.
    user.windowSystem = std::make_unique<State>();
    State& s = *user.windowSystem;
    s.scratch = memory::AllocateSegment(kScratchSize, memory::SegmentKind::System);
    MakeDesktop(s);
    RegisterSystemClasses();
    return s;
}

}  // namespace

State& S()
{
    UserState& user = User();
    return user.windowSystem ? *user.windowSystem : StartWindowSystem(user);
}

// Asks without starting anything, which S() would do; it also works before a machine has booted.
bool WindowSystemStarted()
{
    Machine* machine = BootedMachine();
    return machine != nullptr && machine->user().windowSystem != nullptr;
}

// Takes over the screen's present size and repaints everything; the rectangles of other windows
// stay as they are.
void ResizeDesktop()
{
    State& s = S();
    Window* d = Find(s.desktop);
    if (d == nullptr || !display::HasScreen()) {
        return;
    }
    d->window = {0, 0, display::Screen().width(), display::Screen().height()};
    d->client = d->window;
    InvalidateWholeWindow(s.desktop, true);
}

// A two-level table for quick look-ups beside the owning container: handle 0x0184 sits in page 1,
// slot 0x84. Pages are made on first use and hold plain pointers.
void WindowTable::add(std::unique_ptr<Window> w)
{
    // Copied because `w` is moved from below.
    const HWND hwnd = w->hwnd;
    std::unique_ptr<Page>& page = pages_[hwnd >> 8];
    if (page == nullptr) {
        page = std::make_unique<Page>();
    }
    (*page)[hwnd & 0xFF] = w.get();
    owned_.emplace(hwnd, std::move(w));
}

void WindowTable::erase(HWND hwnd)
{
    // The slot is cleared before the window is destroyed, so a look-up cannot return a dead
    // pointer. The page stays for later handles.
    if (const std::unique_ptr<Page>& page = pages_[hwnd >> 8]) {
        (*page)[hwnd & 0xFF] = nullptr;
    }
    owned_.erase(hwnd);
}

Window* Find(HWND hwnd) { return hwnd != 0 ? S().windows.find(hwnd) : nullptr; }

Window* FindNonDesktop(HWND hwnd)
{
    Window* w = Find(hwnd);
    return (w != nullptr && w->hwnd != S().desktop) ? w : nullptr;
}

HWND Desktop() { return S().desktop; }

bool IsTopLevel(const Window& w) { return w.parent == S().desktop; }

// Walks up the parents until one is a child of the desktop, which may be the window itself. Gives
// 0 for the desktop and for unknown handles.
HWND TopLevelOf(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    while (w != nullptr && !IsTopLevel(*w)) {
        w = FindNonDesktop(w->parent);
    }
    return w != nullptr ? w->hwnd : 0;
}

// Being covered by other windows does not count. A minimised window itself still shows, as its
// icon, but a minimised ancestor hides everything inside it.
bool IsVisibleOnScreen(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr || !(w->style & WS_VISIBLE)) {
        return false;
    }
    for (Window* p = Find(w->parent); p != nullptr; p = Find(p->parent)) {
        if (!(p->style & WS_VISIBLE) || (p->style & WS_MINIMIZE)) {
            return false;
        }
    }
    return true;
}

// Lists parents before their children and siblings from the top of the z-order down, without the
// root. Children are pushed in reverse so the topmost is popped first: A with A1 and A2, then B,
// gives A, A1, A2, B. These are handles, so look each up again if messages are sent meanwhile.
std::vector<HWND> Descendants(HWND root)
{
    std::vector<HWND> out;
    std::vector<HWND> stack;
    if (Window* r = Find(root)) {
        for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        out.push_back(h);
        if (Window* w = Find(h)) {
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
                stack.push_back(*it);
            }
        }
    }
    return out;
}

// Adds up the client origins of all ancestors, since each is relative to the next one up: a parent
// at 5, 10 inside a window at 100, 50 gives 105, 60.
void ParentClientOrigin(const Window& w, int& x, int& y)
{
    x = 0;
    y = 0;
    for (Window* p = Find(w.parent); p != nullptr; p = Find(p->parent)) {
        x += p->client.left;
        y += p->client.top;
    }
}

Rect WindowRectOnScreen(const Window& w)
{
    int x, y;
    ParentClientOrigin(w, x, y);
    return w.window.offset(x, y);
}

Rect ClientRectOnScreen(const Window& w)
{
    int x, y;
    ParentClientOrigin(w, x, y);
    // The client rectangle is kept in the parent's client coordinates, like the window rectangle,
    // so the same offset serves both.
    return w.client.offset(x, y);
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (proc == nullptr) {
        return 0;
    }
    Window* w = Find(hwnd);
    // Read before the call, as the procedure may destroy the window. With instance 0 the caller's
    // data segment stays in force.
    HINSTANCE instance = w != nullptr ? w->instance : 0;
    struct RestoreDS {
        WORD saved;
        bool switched;
        // Being a destructor, this also puts the data segment back when the procedure leaves by an
        // exception.
        ~RestoreDS()
        {
            if (switched) {
                SetCurrentDS(saved);
            }
        }
    } restore{GetCurrentDS(), instance != 0};
    if (instance != 0) {
        SetCurrentDS(instance);
    }
    State& s = S();
    ++s.sendDepth;
    struct Depth {
        State& s;
        ~Depth() { --s.sendDepth; }
    } depth{s};
    return proc(hwnd, message, wParam, lParam);
}

// ---- Scratch memory ------------------------------------------------------------------------------

ScratchBlock::ScratchBlock(WORD bytes)
{
    State& s = S();
    // Rounds up to a multiple of 4, so 5 bytes take 8 and the next block stays aligned.
    WORD rounded = static_cast<WORD>((bytes + 3u) & ~3u);
    // Summed as a DWORD so it cannot wrap: a top of 0xFFE0 plus 0x20 is 0x10000, which is refused.
    if (s.scratch == 0 || static_cast<DWORD>(s.scratchTop) + rounded > kScratchSize) {
        return;  // far_ stays 0: the caller passes a null pointer
    }
    far_ = MAKELP(s.scratch, s.scratchTop);
    size_ = rounded;
    s.scratchTop = static_cast<WORD>(s.scratchTop + rounded);
    // Zeroed because the space may hold what an earlier block left there.
    std::memset(memory::Resolve(s.scratch, OFFSETOF(far_), rounded), 0, rounded);
}

ScratchBlock::~ScratchBlock()
{
    if (far_ == 0) {
        return;
    }
    State& s = S();
    // Blocks die in the reverse order of their making, so the top moves back to this one.
    if (SELECTOROF(far_) == s.scratch) {
        // Gives up everything from this block on, so a block that outlives an older one would lose
        // its space.
        s.scratchTop = OFFSETOF(far_);
    }
}

ScratchString::ScratchString(const std::string& text)
    : block_(static_cast<WORD>(std::min<size_t>(text.size() + 1, 0x7FFF)))
{
    if (block_) {
        // Leaves room for the terminator within 0x7FFF bytes; longer text is cut. The limit is
        // applied before narrowing to WORD, where 70001 would become 4465.
        size_t n = std::min<size_t>(text.size(), 0x7FFE);
        FarWrite(block_.far(), text.data(), static_cast<DWORD>(n));
        FarWrite(block_.far() + static_cast<DWORD>(n), "", 1);
    }
}

// Stops at the first zero byte, at `limit` or at the end of the segment, whichever comes first;
// from offset 0xFFF0 that is at most 16 bytes. A null pointer gives an empty string.
std::string ReadFarString(FARPTR pointer, size_t limit)
{
    std::string out;
    if (pointer == 0) {
        return out;
    }
    // Read byte by byte so a string that runs into the segment's end faults there, as it would;
    // it never wraps around to the segment's start.
    limit = std::min<size_t>(limit, 0x10000u - OFFSETOF(pointer));
    for (size_t i = 0; i < limit; ++i) {
        BYTE c = 0;
        FarRead(&c, MAKELP(SELECTOROF(pointer), OFFSETOF(pointer) + i), 1);
        if (c == 0) {
            break;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace emu::user
