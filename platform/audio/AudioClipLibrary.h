#pragma once
// Where clips come from: "NAME.wav" looked up, in this order, in
//   1. the folder set with SetSoundsDir (tests, tools),
//   2. Paths::AssetsDir()/sounds (an assets override: --assets, GIANTS_ASSETS),
//   3. the build tree's assets/sounds, where tools/synth writes the game's clips:
//      game_bgm, happy_bgm (music loops), winner, lose, shock, shot, hit,
//      explosion, footstep, click, stomp, roar, collapse, coin, gun_pickup.
// A name may contain sub-folders ("ui/click") but no ".." and no leading "/".
// Each clip is decoded once and shared; a name that is missing or malformed
// logs one error line (once per name until Clear) and reads as no clip.
// Main thread only.

#include "platform/audio/AudioClip.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

class AudioClipLibrary {
public:
    /// The clip called `name`, or empty (see the header comment).
    static AudioClipPtr Get(std::string_view name);
    /// Puts a clip made in code under its name (tests, generated sounds).
    static void Add(AudioClipPtr clip);
    /// A folder searched before the others; empty to drop it.
    static void SetSoundsDir(const std::filesystem::path& dir);
    /// The folders searched, in order.
    static std::vector<std::filesystem::path> SearchDirs();
    /// Forgets every loaded clip and every remembered failure.
    static void Clear();
};

} // namespace platform
