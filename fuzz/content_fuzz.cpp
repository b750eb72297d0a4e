// The level and template files under assets/game (levels/*.json,
// templates/*.json) and the animator controllers (animators/*.json): the same
// text is built as a template, copied into the scene, and read as a controller.
// Templates a file names by "template" come from the shipped assets.
#include "fuzz/FuzzSupport.h"
#include "game/content/ContentRegistry.h"
#include "game/scene/GameContent.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"

#include <cmath>

using namespace giants;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    static const bool registered = [] {
        platform::Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
        RegisterGameContent();
        return true;
    }();
    (void)registered;
    const std::string text = fuzz_support::Text(data, size);
    {
        platform::World world;
        if (platform::SceneObject* root = BuildContentTemplate(world, "game/levels/fuzz.json", text)) {
            fuzz_support::Check(root->IsTemplate(), "a built file is not a template");
            const platform::Vec3 p = root->LocalPosition(), s = root->LocalScale();
            fuzz_support::Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                                    std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z),
                                "a position or scale read as infinite");
            world.Instantiate(*root);
        }
    }
    (void)BuildContentAnimator("game/animators/fuzz.json", "fuzz", text);
    return 0;
}
