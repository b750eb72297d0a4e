#pragma once
// GamePanel: the HUD: the buildings' health bar and its trailing shadow, the
// giant counter, the carried gun and its bullets, the crosshair and the
// switch between Move and Lens mode.
//
// Lifecycle:
//   Listen       the scene calls it as it builds the HUD (hidden, so before
//                the HUD's own start): from then on the level's events reach
//                it: a mode request (CutPlayerControlMode), a shot (Attack),
//                the ammunition (SetGunInfo), the giant count (SetTitan) and
//                the buildings' health (SetBuildTotalHealth).
//   first frame  CutPlayerControlMode(true). The HUD is first shown by
//                ShowGameUI, after the level was built, so play starts in Move.
//   each frame   the shadow bar holds 0.5 s after the last change, then
//                drains towards the health bar at one full bar per second.
// "mode-move" / "mode-lens" controls call CutPlayerControlMode (CallOperation
// "CutPlayerControlModeMove" / "CutPlayerControlModeLens").

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace platform {
class ClipPlayer;
class EventTable;
class Image;
class Text;
} // namespace platform

namespace giants {

struct AmmunitionChanged;
struct BuildingsHealthChanged;
struct ControlModeRequested;
struct GiantsCounted;
struct ShotFired;

class GamePanel : public platform::Component {
    GIANTS_COMPONENT(GamePanel)
public:
    /// The mode controls (the code does not touch them).
    platform::ObjectRef CutBtnTure;
    platform::ObjectRef CutBtnFalse;
    /// The crosshair (a UI element with a RectTransform); visible only in Lens mode.
    platform::ObjectRef Collimator;
    /// Gun pictures indexed by gun id.
    std::vector<std::string> gunSprite;
    /// Picture of the carried gun; visible only while it has bullets.
    platform::Ref<platform::Image> GunImage;
    /// Remaining bullets.
    platform::Ref<platform::Text> GunBullets;
    /// Fraction of the buildings' total health left, and its trailing bar.
    platform::Ref<platform::Image> HealthBar;
    platform::Ref<platform::Image> HealthShadow;
    /// Giant counter.
    platform::Ref<platform::Text> TitanNum;
    /// Crosshair animation ("CollimatorAttack").
    platform::Ref<platform::ClipPlayer> AttackAni;
    /// Seconds left before the shadow bar starts to drain.
    float time = 0.0f;
    /// The last health fraction given (not clamped).
    float BarFillAmount = 1.0f;

    /// Switches the player to Move (true) or Lens (false) and shows the crosshair in Lens.
    void CutPlayerControlMode(bool IsMove);
    /// The level's MaxTotalHealth as the level last announced it (BuildingsHealthChanged).
    float MaxTotalHealth = 0.0f;

    /// The health bar: _health / the level's MaxTotalHealth (0 when that is 0).
    void SetBuildTotalHealth(float _health);
    /// The counter: num "/" max.
    void SetTitan(int num, int max);
    /// The crosshair's firing animation.
    void Attack();
    /// The gun picture (shown while bullet > 0) and the bullet count.
    void SetGunInfo(int GunId, int bullet);

    /// Starts hearing the level's events (see above); a hidden HUD keeps its bars and counter.
    void Listen(platform::EventTable& events);

    /// The gun picture index last given to SetGunInfo (-1 before any).
    int GunPictureIndex() const { return gunPicture_; }

    bool CallOperation(std::string_view name) override;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void OnModeRequested(const ControlModeRequested& e);
    void OnShotFired(const ShotFired& e);
    void OnAmmunition(const AmmunitionChanged& e);
    void OnGiantsCounted(const GiantsCounted& e);
    void OnBuildingsHealth(const BuildingsHealthChanged& e);

    int gunPicture_ = -1;
};

} // namespace giants
