/*
 * Builds the objects that play music, effects and haptics, and ties game moments to clips. Level
 * events come in through GameAudioCues, which forwards each to a static GameAudio hook; the hook
 * finds its player through that class's instance reference at the moment of the call, so it holds
 * no pointer of its own.
 */
#include "game/ui/GameAudio.h"

#include "game/combat/CombatEvents.h"
#include "game/ui/MusicBase.h"
#include "game/ui/SourceBase.h"
#include "game/ui/VibrationController.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"

namespace giants {

void GameAudio::BuildObjects(platform::World& world) {
    using namespace platform;
    // The players outlive scene loads: a second set made at the next load
    // would keep the first one's music sounding under the new one.
    if (world.FindObjectOfType<MusicBase>() || world.FindObjectOfType<SourceBase>()) return;
    SceneObject& music = world.CreateObject("MusicBase");
    auto& musicSource = music.AddComponent<AudioSource>();
    // Music has to go on for as long as the level does, so its source loops; the effects source
    // below is not set to.
    musicSource.SetLoop(true);
    auto& musicBase = music.AddComponent<MusicBase>();
    musicBase.GameBgm = AudioClipLibrary::Get("game_bgm");
    musicBase.HappyBgm = AudioClipLibrary::Get("happy_bgm");

    SceneObject& effects = world.CreateObject("SourceBase");
    effects.AddComponent<AudioSource>();
    auto& sourceBase = effects.AddComponent<SourceBase>();
    sourceBase.Winner = AudioClipLibrary::Get("winner");
    sourceBase.Shock = AudioClipLibrary::Get("shock");

    SceneObject& haptics = world.CreateObject("VibrationController");
    haptics.AddComponent<VibrationController>();
    // Sharing the haptics object puts the listener under the same guard as the players. A second
    // one would answer each event again and play every shot twice.
    haptics.AddComponent<GameAudioCues>();
}

void GameAudio::OnPlayStarted() {
    if (MusicBase* music = MusicBase::instance.Get()) music->PlaySound(music->GameBgm);
}

void GameAudio::OnVictory() {
    // Music and effect go to different players, so the winner clip does not take the place of the
    // happy music.
    if (MusicBase* music = MusicBase::instance.Get()) music->PlaySound(music->HappyBgm);
    if (SourceBase* effects = SourceBase::instance.Get()) effects->PlaySound(effects->Winner);
}

void GameAudio::OnFailure() {}

void GameAudio::OnTrample() {
    // The two players are tested separately: without an effects player the trample is still felt,
    // and without haptics it is still heard.
    if (SourceBase* effects = SourceBase::instance.Get()) effects->PlaySound(effects->Shock);
    if (VibrationController* haptics = VibrationController::instance.Get()) haptics->Impact();
}

void GameAudio::OnGunPickedUp() {
    if (VibrationController* haptics = VibrationController::instance.Get()) haptics->Impact();
}

void GameAudio::OnShotFired() {
    // The shot clip is looked up by name at each shot, unlike Winner and Shock, which are assigned
    // once when the player is built.
    if (SourceBase* effects = SourceBase::instance.Get())
        effects->PlaySound(platform::AudioClipLibrary::Get("shot"));
}

void GameAudioCues::OnCreated() {
    platform::EventTable& events = GetWorld().Events();
    events.Listen<&GameAudioCues::OnTrampled>(*this);
    events.Listen<&GameAudioCues::OnGunPickedUp>(*this);
    events.Listen<&GameAudioCues::OnShot>(*this);
}

void GameAudioCues::OnShot(const ShotFired&) {
    GameAudio::OnShotFired();
}

void GameAudioCues::OnTrampled(const PlayerTrampled&) {
    GameAudio::OnTrample();
}

void GameAudioCues::OnGunPickedUp(const GunPickedUp&) {
    GameAudio::OnGunPickedUp();
}

} // namespace giants
