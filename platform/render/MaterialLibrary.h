#pragma once
// Shared materials by name: scene builders register them, renderers and
// component fields take them by name. A name that is not registered logs one
// error line and reads as empty. Main thread only.

#include "platform/render/Material.h"

#include <string_view>

namespace platform {

class MaterialLibrary {
public:
    /// Registers (or replaces) a material under its name; returns it.
    static MaterialPtr Add(MaterialPtr material);
    /// The material of that name, or empty with one error line.
    static MaterialPtr Get(std::string_view name);
    static bool Has(std::string_view name);
    /// Forgets every material (tests; a renderer keeps what it holds).
    static void Clear();
};

} // namespace platform
