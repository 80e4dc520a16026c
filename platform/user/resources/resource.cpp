// Resource sets attached to instances, lookups by name, and LoadString.
#include "platform/user/resources/resource.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/user/user_state.h"

namespace emu::user {

// The resources attached to each instance; instances end with the machine, and their resources
// with them.
struct ResourceAttachments {
    // The map does not own the sets: each value is the address given to AttachResources, so a set
    // must stay alive until it is detached.
    std::map<HINSTANCE, const res::ResourceSet*> byInstance;
};

namespace {

ResourceAttachments& Attached() { return User().resources.get(); }

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts keep characters above 127 from reaching toupper as negative values.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The first match in list order wins. The result points into the set's own vector, so it lasts no
// longer than the set.
template <typename T>
const T* FindByName(const std::vector<T>& list, LPCSTR name)
{
    for (const T& item : list)
        if (ResourceNameMatches(item.name, name)) return &item;
    return nullptr;
}

}  // namespace

const res::ResourceSet* ResourcesOf(HINSTANCE instance)
{
    if (instance == 0) return nullptr;
    auto& map = Attached().byInstance;
    // Uses find rather than operator[], so that asking about an unknown instance adds no entry.
    auto found = map.find(instance);
    return found == map.end() ? nullptr : found->second;
}

bool ResourceNameMatches(const res::ResourceName& name, LPCSTR requested)
{
    // This test must come before the string view is built: an integer name is not an address that
    // can be read. A null request ends here as id 0, which matches nothing.
    if (IS_INTRESOURCE(requested)) {
        WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(requested));
        return id != 0 && name.IsInteger() && name.id == id;
    }
    std::string_view text(requested);
    // "#258" names the integer resource 258.
    if (text.size() > 1 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Six characters, "#" and five digits, are enough for any WORD, and the limit keeps stoul
        // within range. The number is compared unnarrowed, so "#65538" does not match resource 2.
        if (!name.IsInteger() || text.size() > 6) return false;
        unsigned long id = std::stoul(std::string(text.substr(1)));
        return id == name.id;
    }
    return !name.IsInteger() && EqualNoCase(name.text, text);
}

const res::DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name)
{
    const res::ResourceSet* set = ResourcesOf(instance);
    return set && name ? FindByName(set->dialogs, name) : nullptr;
}

const res::Menu* FindMenuResource(HINSTANCE instance, LPCSTR name)
{
    const res::ResourceSet* set = ResourcesOf(instance);
    return set && name ? FindByName(set->menus, name) : nullptr;
}

const res::AcceleratorTable* FindAcceleratorResource(HINSTANCE instance, LPCSTR name)
{
    const res::ResourceSet* set = ResourcesOf(instance);
    return set && name ? FindByName(set->accelerators, name) : nullptr;
}

const res::IconGroup* FindIconResource(HINSTANCE instance, LPCSTR name)
{
    // Instance 0 means the platform's own icons here, while ResourcesOf gives null for it.
    const res::ResourceSet* set = instance == 0 ? &SystemResources() : ResourcesOf(instance);
    return set && name ? FindByName(set->icons, name) : nullptr;
}

}  // namespace emu::user

namespace emu {

void AttachResources(HINSTANCE instance, const res::ResourceSet& resources)
{
    if (instance == 0) return;
    // Detaching first also drops the cached handles made from the set being replaced.
    DetachResources(instance);
    user::Attached().byInstance[instance] = &resources;
}

void DetachResources(HINSTANCE instance)
{
    auto& map = user::Attached().byInstance;
    auto found = map.find(instance);
    if (found == map.end()) return;
    // The set may go away after this: what was loaded from it must not be found by its address.
    // Handles already given out stay valid.
    user::ForgetLoadedAccelerators(*found->second);
    user::ForgetLoadedIcons(*found->second);
    // Erased last, since the calls above still read the set through this iterator.
    map.erase(found);
}

}  // namespace emu

int16_t LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int16_t size)
{
    if (!buffer || size <= 0) return 0;
    // An unknown instance or id thus leaves an empty string in the buffer.
    buffer[0] = '\0';
    const emu::res::ResourceSet* set = emu::user::ResourcesOf(instance);
    if (!set) return 0;
    auto found = set->strings.find(static_cast<WORD>(id));
    if (found == set->strings.end()) return 0;
    // The size counts the terminator: with size 5, "Options" is cut to "Opti" and 4 is returned.
    // The check for size <= 0 above keeps size - 1 from wrapping round.
    size_t count = std::min(found->second.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, found->second.data(), count);
    buffer[count] = '\0';
    return static_cast<int16_t>(count);
}
