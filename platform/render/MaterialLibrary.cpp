/*
 * Keeps shared materials in one process-wide map, which Add fills and Get and Has search by name.
 */
#include "platform/render/MaterialLibrary.h"

#include "platform/core/Log.h"

#include <map>
#include <string>

namespace platform {
namespace {

// Built on first use. std::less<> lets find and contains take a string_view without making a
// std::string.
std::map<std::string, MaterialPtr, std::less<>>& Materials() {
    static std::map<std::string, MaterialPtr, std::less<>> materials;
    return materials;
}

} // namespace

MaterialPtr MaterialLibrary::Add(MaterialPtr material) {
    if (!material) return nullptr;
    // The key is the name at this moment; a later SetName does not move the entry.
    Materials()[material->Name()] = material;
    return material;
}

MaterialPtr MaterialLibrary::Get(std::string_view name) {
    auto& m = Materials();
    if (auto it = m.find(name); it != m.end()) return it->second;
    Log::Error("material \"" + std::string(name) + "\" is not registered");
    return nullptr;
}

bool MaterialLibrary::Has(std::string_view name) {
    return Materials().contains(name);
}

void MaterialLibrary::Clear() {
    Materials().clear();
}

} // namespace platform
