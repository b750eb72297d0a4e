/*
 * Connects the names used in content files to the UI components and to one animator behaviour.
 * RegisterUIContent stores one reader per name; when a reader runs, it gets or adds its component
 * on the given object and fills the fields from the ContentReader. Nothing is created at
 * registration itself. Sound fields share ReadClip, and values with a rule of their own are
 * checked in a local variable before they reach the component.
 */
#include "game/ui/UIContent.h"

#include "game/combat/Giants.h"
#include "game/content/ContentRegistry.h"
#include "game/ui/ClickSound.h"
#include "game/ui/EdgeMarker.h"
#include "game/ui/FinishUI.h"
#include "game/ui/FirstRunHints.h"
#include "game/ui/GamePanel.h"
#include "game/ui/Indicator.h"
#include "game/ui/MusicBase.h"
#include "game/ui/PauseUI.h"
#include "game/ui/PlaySoundScript.h"
#include "game/ui/PressFeedback.h"
#include "game/ui/PursuitWarning.h"
#include "game/ui/SourceBase.h"
#include "game/ui/StandMarker.h"
#include "game/ui/StartUI.h"
#include "game/ui/VibrationController.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>
#include <vector>

namespace giants {

namespace {

/// A sound field: a clip name of the sound folders.
void ReadClip(ContentReader& r, std::string_view key, platform::AudioClipPtr& out) {
    std::string name;
    // When no name is read, the field keeps what it had; an empty name, by contrast, clears it on
    // purpose.
    if (!r.String(key, name)) return;
    if (name.empty()) {
        out.reset();
        return;
    }
    // An unknown name leaves the field null as well as reporting the error, so a clip set before
    // does not survive a misspelt one.
    out = platform::AudioClipLibrary::Get(name);
    if (!out) r.Error(key, "no sound \"" + name + "\"");
}

} // namespace

// Has to run before content that uses these names is read. The lambdas capture nothing, so they
// hold no state between objects.
void RegisterUIContent() {
    RegisterComponentReader("Indicator", [](platform::SceneObject& o, ContentReader& r) {
        (void)r;
        GetOrAddComponent<Indicator>(o);
    });
    RegisterComponentReader("PressFeedback", [](platform::SceneObject& o, ContentReader& r) {
        // Get-or-add means that reading the same object again updates its component and does not
        // add a second one.
        auto& c = GetOrAddComponent<PressFeedback>(o);
        r.Float("pressedTint", c.pressedTint);
        r.Ref("tintTarget", c.tintTarget);
    });
    RegisterComponentReader("MusicBase", [](platform::SceneObject& o, ContentReader& r) {
        // Only the clips come from content; the audio source is looked up on the same object when
        // the component starts, so the object needs one to be heard.
        auto& c = GetOrAddComponent<MusicBase>(o);
        ReadClip(r, "GameBgm", c.GameBgm);
        ReadClip(r, "HappyBgm", c.HappyBgm);
    });
    RegisterComponentReader("SourceBase", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<SourceBase>(o);
        ReadClip(r, "Winner", c.Winner);
        ReadClip(r, "Shock", c.Shock);
    });
    // The screens (assets/game/screens): their parts by path inside the screen file.
    RegisterComponentReader("ClickSound", [](platform::SceneObject& o, ContentReader& r) {
        (void)r;
        GetOrAddComponent<ClickSound>(o);
    });
    RegisterComponentReader("StartUI", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<StartUI>(o);
        r.Ref("LevelText", c.LevelText);
        r.Ref("CoinText", c.CoinText);
    });
    RegisterComponentReader("FinishUI", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<FinishUI>(o);
        r.Ref("LevelText", c.LevelText);
        r.Ref("CoinText", c.CoinText);
        r.Object("Victory", c.Victory);
        r.Object("Failure", c.Failure);
        r.Ref("VictoryAddCoin", c.VictoryAddCoin);
        r.Ref("FailureAddCoin", c.FailureAddCoin);
        r.Ref("FailureReason", c.FailureReason);
    });
    RegisterComponentReader("PauseUI", [](platform::SceneObject& o, ContentReader& r) {
        (void)r;
        // This adds the component only; it does not hear the pause until the scene calls Listen.
        GetOrAddComponent<PauseUI>(o);
    });
    RegisterComponentReader("GamePanel", [](platform::SceneObject& o, ContentReader& r) {
        // gunSprite has no key here, so the list of gun pictures must be filled elsewhere.
        auto& c = GetOrAddComponent<GamePanel>(o);
        r.Ref("HealthBar", c.HealthBar);
        r.Ref("HealthShadow", c.HealthShadow);
        r.Ref("TitanNum", c.TitanNum);
        r.Object("Collimator", c.Collimator);
        r.Ref("AttackAni", c.AttackAni);
        r.Object("CutBtnTure", c.CutBtnTure);
        r.Object("CutBtnFalse", c.CutBtnFalse);
        r.Ref("GunImage", c.GunImage);
        r.Ref("GunBullets", c.GunBullets);
    });
    // The HUD's guides: the edge markers, the stand marker, the pursuit warning and the first-run hints.
    RegisterComponentReader("EdgeMarker", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<EdgeMarker>(o);
        r.Ref("Arrow", c.Arrow);
        r.Float("arrowOffset", c.arrowOffset);
        // Read into a list first, so that a wrong count is reported and leaves the component's
        // insets as they were.
        std::vector<float> insets;
        if (r.Floats("insets", insets)) {
            if (insets.size() == 4)
                c.insets = platform::Vec4(insets[0], insets[1], insets[2], insets[3]);
            else
                r.Error("insets", "expected 4 numbers: left, bottom, right, top");
        }
    });
    RegisterComponentReader("StandMarker", [](platform::SceneObject& o, ContentReader& r) {
        // Marker refers to an EdgeMarker component; without it StandMarker does nothing in its
        // frame.
        auto& c = GetOrAddComponent<StandMarker>(o);
        r.Ref("Marker", c.Marker);
        r.Float("aimHeight", c.aimHeight);
    });
    RegisterComponentReader("PursuitWarning", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<PursuitWarning>(o);
        r.Ref("Marker", c.Marker);
        r.Object("Banner", c.Banner);
        // A warning nearer than twice the trample's reach gives no time to turn or run: refused, the default
        // kept.
        if (float warn = c.warnDistance; r.Float("warnDistance", warn)) {
            // The bound itself is accepted. With a reach of 10 it is 20: 22 and 20 pass, while 15
            // is reported and never reaches c.warnDistance.
            if (warn >= 2.0f * Giants::kTrampleReach)
                c.warnDistance = warn;
            else
                r.Error("warnDistance", "the warning must come from at least twice the trample's reach (" +
                                            std::to_string(static_cast<int>(2.0f * Giants::kTrampleReach)) +
                                            ")");
        }
        r.Float("aimHeight", c.aimHeight);
    });
    RegisterComponentReader("FirstRunHints", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<FirstRunHints>(o);
        r.Object("Plate", c.Plate);
        r.Ref("Title", c.Title);
        r.Ref("Detail", c.Detail);
    });
    RegisterComponentReader("VibrationController", [](platform::SceneObject& o, ContentReader& r) {
        (void)r;
        GetOrAddComponent<VibrationController>(o);
    });
    RegisterBehaviourReader("PlaySoundScript",
                            [](ContentReader& r) -> std::shared_ptr<const platform::StateMachineBehaviour> {
                                // Filled while still mutable, then returned as a pointer to const,
                                // so its holder cannot change the clip through it.
                                auto b = std::make_shared<PlaySoundScript>();
                                ReadClip(r, "clip", b->soundClip);
                                // Covers a clip not given, an empty name and an unknown sound
                                // alike: null is returned in place of a behaviour with nothing to
                                // play.
                                if (!b->soundClip) return nullptr;
                                return b;
                            });
}

} // namespace giants
