// Accelerator tables: LoadAccelerators and the matching of key messages against a table.
#include <map>

#include "platform/user/resources/resource.h"
#include "platform/user/user_state.h"

namespace emu::user {
namespace {

// Keeps the accelerator tables that programs have loaded and decides which command, if any, a key
// message stands for. LoadAccelerators copies a resource's entries into the store under a new
// handle and remembers which resource they came from. AcceleratorEntries turns that handle back
// into entries, and MatchAccelerator tests one message against them. ForgetLoadedAccelerators cuts
// only the link from resource to handle, so handles already given out keep working.
constexpr WORD kFirstHandle = 0x0A00;

}  // namespace

struct AcceleratorStore {
    std::map<HACCEL, std::vector<res::Accelerator>> tables;  // a copy: the handle outlives its set
    // A table loaded again gives the handle it got the first time, as a shared resource does.
    std::map<const res::AcceleratorTable*, HACCEL> loaded;
    WORD next = kFirstHandle;
};

namespace {

AcceleratorStore& Store() { return User().accelerators.get(); }

}  // namespace

const std::vector<res::Accelerator>* AcceleratorEntries(HACCEL table)
{
    auto& tables = Store().tables;
    auto found = tables.find(table);
    return found == tables.end() ? nullptr : &found->second;
}

std::optional<WORD> MatchAccelerator(const std::vector<res::Accelerator>& entries, const MSG& msg,
                                     KeyModifiers modifiers)
{
    bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    if (!keyDown && !character) return std::nullopt;
    for (const res::Accelerator& entry : entries) {
        bool wantsAlt = entry.flags & res::kAccelAlt;
        if (entry.flags & res::kAccelVirtKey) {
            if (!keyDown || entry.key != msg.wParam) continue;
            // A virtual-key entry asks for exactly its own Shift, Ctrl and Alt.
            if (modifiers.shift != ((entry.flags & res::kAccelShift) != 0)) continue;
            if (modifiers.control != ((entry.flags & res::kAccelControl) != 0)) continue;
            if (modifiers.alt != wantsAlt) continue;
            return entry.id;
        }
        // A character entry ignores Shift and Ctrl, since the character already reflects them: an
        // entry for 'a' does not match 'A'.
        if (!character || entry.key != msg.wParam) continue;
        // WM_SYSCHAR counts as Alt even when the modifiers passed in do not say so.
        bool alt = modifiers.alt || msg.message == WM_SYSCHAR;
        if (alt != wantsAlt) continue;
        return entry.id;
    }
    return std::nullopt;
}

void ForgetLoadedAccelerators(const res::ResourceSet& set)
{
    // The key is the table's address, so this must run while the set is still in place; a later
    // table at the same address would otherwise get the old handle.
    for (const res::AcceleratorTable& table : set.accelerators) Store().loaded.erase(&table);
}

}  // namespace emu::user

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name)
{
    if (emu::ShouldFail("LoadAccelerators")) return 0;
    const emu::res::AcceleratorTable* table = emu::user::FindAcceleratorResource(instance, name);
    if (!table) return 0;
    auto& store = emu::user::Store();
    auto loaded = store.loaded.find(table);
    if (loaded != store.loaded.end()) return loaded->second;
    // Handles run from 0x0A00 to 0xFFFF. Stopping at 62975 tables leaves a free one, so the search
    // below must end; after 0xFFFF it wraps to 0 and climbs back to 0x0A00.
    if (store.tables.size() >= 0xFFFF - emu::user::kFirstHandle) return 0;
    while (store.tables.count(store.next) || store.next < emu::user::kFirstHandle)
        store.next = static_cast<WORD>(store.next + 1);
    HACCEL handle = store.next;
    store.next = static_cast<WORD>(store.next + 1);
    store.tables[handle] = table->entries;
    store.loaded[table] = handle;
    return handle;
}
