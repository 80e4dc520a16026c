// Writes compiled resources (and the module definition) as a C++ source that rebuilds them.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/rc/rc.h"

namespace rc {
namespace {

// A C++ string literal for any bytes: printable characters as they are, the rest as octal.
std::string Literal(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '?') {
            out += "\\?";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
    }
    return out + "\"";
}

std::string Name(const emu::res::ResourceName& name)
{
    return "ResourceName{" + std::to_string(name.id) + ", " + Literal(name.text) + "}";
}

void EmitItems(std::ostringstream& out, const std::vector<emu::res::MenuItem>& items, int indent)
{
    std::string pad(static_cast<size_t>(indent), ' ');
    out << "std::vector<MenuItem>{\n";
    for (const auto& item : items) {
        out << pad << "    MenuItem{" << Literal(item.text) << ", " << item.id << ", " << item.flags << ", ";
        EmitItems(out, item.items, indent + 4);
        out << "},\n";
    }
    out << pad << "}";
}

// "a::b::F" -> namespace "a::b", name "F".
std::pair<std::string, std::string> Split(const std::string& qualified)
{
    auto at = qualified.rfind("::");
    if (at == std::string::npos) return {"", qualified};
    return {qualified.substr(0, at), qualified.substr(at + 2)};
}

}  // namespace

std::string EmitSource(const emu::res::ResourceSet& set, const emu::ModuleDefinition* module,
                       const EmitOptions& options)
{
    std::ostringstream out;
    out << "// Compiled from " << options.sourceName << " by the resource compiler. Do not edit.\n";
    out << "#include \"platform/user/resources/resource_set.h\"\n#include \"platform/win16/host.h\"\n\n";
    out << "namespace {\n\nusing namespace emu::res;\n\n";
    for (size_t i = 0; i < set.icons.size(); ++i) {
        out << "const BYTE kIcon" << i << "[] = {";
        const auto& bytes = set.icons[i].icoFile;
        for (size_t b = 0; b < bytes.size(); ++b) {
            if (b % 20 == 0) out << "\n   ";
            out << ' ' << static_cast<int>(bytes[b]) << ',';
        }
        out << "\n};\n\n";
    }
    out << "ResourceSet Build() {\n    ResourceSet set;\n";
    for (const auto& menu : set.menus) {
        out << "    set.menus.push_back(Menu{" << Name(menu.name) << ", ";
        EmitItems(out, menu.items, 4);
        out << "});\n";
    }
    for (const auto& table : set.accelerators) {
        out << "    set.accelerators.push_back(AcceleratorTable{" << Name(table.name) << ", {\n";
        for (const auto& entry : table.entries)
            out << "        Accelerator{" << entry.key << ", " << entry.id << ", " << static_cast<int>(entry.flags)
                << "},\n";
        out << "    }});\n";
    }
    for (const auto& [id, text] : set.strings)
        out << "    set.strings.emplace(" << id << ", " << Literal(text) << ");\n";
    for (const auto& dialog : set.dialogs) {
        out << "    {\n        DialogTemplate d;\n";
        out << "        d.name = " << Name(dialog.name) << ";\n";
        out << "        d.style = " << dialog.style << "u;\n";
        out << "        d.x = " << dialog.x << ";\n        d.y = " << dialog.y << ";\n";
        out << "        d.cx = " << dialog.cx << ";\n        d.cy = " << dialog.cy << ";\n";
        out << "        d.caption = " << Literal(dialog.caption) << ";\n";
        out << "        d.className = " << Literal(dialog.className) << ";\n";
        out << "        d.menu = " << Name(dialog.menu) << ";\n";
        out << "        d.hasFont = " << (dialog.hasFont ? "true" : "false") << ";\n";
        out << "        d.fontPointSize = " << dialog.fontPointSize << ";\n";
        out << "        d.fontName = " << Literal(dialog.fontName) << ";\n";
        for (const auto& c : dialog.controls)
            out << "        d.controls.push_back(DialogControl{" << Literal(c.className) << ", " << Literal(c.text)
                << ", " << c.textId << ", " << c.id << ", " << c.style << "u, " << c.x << ", " << c.y << ", " << c.cx
                << ", " << c.cy << "});\n";
        out << "        set.dialogs.push_back(std::move(d));\n    }\n";
    }
    for (size_t i = 0; i < set.icons.size(); ++i) {
        const auto& group = set.icons[i];
        out << "    set.icons.push_back(IconGroup{" << Name(group.name) << ", {";
        for (WORD id : group.iconIds) out << id << ", ";
        out << "}, std::vector<BYTE>(std::begin(kIcon" << i << "), std::end(kIcon" << i << "))});\n";
    }
    out << "    return set;\n}\n\n}  // namespace\n\n";

    auto [resNs, resName] = Split(options.resourcesFunction);
    if (!resNs.empty()) out << "namespace " << resNs << " {\n";
    out << "const emu::res::ResourceSet& " << resName << "() {\n"
        << "    static const emu::res::ResourceSet set = Build();\n    return set;\n}\n";
    if (!resNs.empty()) out << "}  // namespace " << resNs << "\n";

    if (module && !options.moduleFunction.empty()) {
        auto [modNs, modName] = Split(options.moduleFunction);
        out << "\n";
        if (!modNs.empty()) out << "namespace " << modNs << " {\n";
        out << "const emu::ModuleDefinition& " << modName << "() {\n"
            << "    static const emu::ModuleDefinition module = [] {\n"
            << "        emu::ModuleDefinition m;\n"
            << "        m.name = " << Literal(module->name) << ";\n"
            << "        m.description = " << Literal(module->description) << ";\n"
            << "        m.heapSize = " << module->heapSize << ";\n"
            << "        m.stackSize = " << module->stackSize << ";\n"
            << "        m.multipleInstances = " << (module->multipleInstances ? "true" : "false") << ";\n";
        for (const auto& name : module->exports) out << "        m.exports.push_back(" << Literal(name) << ");\n";
        out << "        return m;\n    }();\n    return module;\n}\n";
        if (!modNs.empty()) out << "}  // namespace " << modNs << "\n";
    }
    return out.str();
}

std::optional<std::string> ReadDiskFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return contents.str();
}

}  // namespace rc
