#pragma once
// FirstRunHints: how to play, told once. On the first level a new player
// plays (displayed level 1, no "HintsShown" in the settings store), the hint
// plate shows one lesson at a time:
//   Stand   "WALK TO A GUN STAND"        from the start until a gun is taken
//   Fire    "HOLD TO FIRE"               until kFireShots shots have left
//   Modes   "BLUE: WALK   RED: AIM"      for kModesSeconds
//   Reload  "OUT OF SHOTS"               when a gun runs dry, for kReloadSeconds
// When that level ends (won or lost) "HintsShown" = 1 is stored and the
// hints never come again, on a restart or a later run alike.
//
// Lifecycle:
//   created      listens for the pick-up, the shots, the mode requests and
//                the level's end (the HUD is first shown, and this created,
//                when play begins).
//   first frame  decides whether the hints run (a run that shows none
//                hides the plate for good).
//   each frame   times the lessons that last a while.
// Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Text;
}

namespace giants {

struct ControlModeRequested;
struct GunPickedUp;
struct LevelEnded;
struct ShotFired;

class FirstRunHints : public platform::Component {
    GIANTS_COMPONENT(FirstRunHints)
public:
    enum class Step { Off, Stand, Fire, Modes, Reload, Done };

    /// The settings key that remembers the hints were shown.
    static constexpr const char* kKey = "HintsShown";
    static constexpr int kFireShots = 8;
    static constexpr float kModesSeconds = 5.0f;
    static constexpr float kReloadSeconds = 5.0f;

    /// The plate (shown while a lesson is), its title and its line.
    platform::ObjectRef Plate;
    platform::Ref<platform::Text> Title;
    platform::Ref<platform::Text> Detail;

    /// The lesson shown now (Off before the first frame and when none runs).
    Step Current() const { return step_; }

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void OnGunPickedUp(const GunPickedUp& e);
    void OnShotFired(const ShotFired& e);
    void OnModeRequested(const ControlModeRequested& e);
    void OnLevelEnded(const LevelEnded& e);
    void Show(Step step);

    Step step_ = Step::Off;
    bool running_ = false;
    bool armedOnce_ = false;
    int shots_ = 0;
    float left_ = 0.0f;
};

} // namespace giants
