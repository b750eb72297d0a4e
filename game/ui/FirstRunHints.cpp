/*
 * Runs the lessons as a small state machine: events and a timer decide when to move on, and Show
 * alone changes step_, the texts and the plate. Every event handler and the timer first test
 * running_, so events that arrive before the first frame, or after the level has ended, change
 * nothing.
 */
#include "game/ui/FirstRunHints.h"

#include "game/combat/CombatEvents.h"
#include "game/progress/GameData.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Text.h"

namespace giants {

namespace {

struct Lesson {
    const char* title;
    const char* detail;
};

Lesson LessonOf(FirstRunHints::Step step) {
    switch (step) {
    case FirstRunHints::Step::Stand:
        return {"WALK TO A GUN STAND", "Drag the stick. The yellow arrow shows the way."};
    case FirstRunHints::Step::Fire:
        return {"HOLD TO FIRE", "Keep the stick held: the gun fires at the nearest giant."};
    case FirstRunHints::Step::Modes:
        return {"BLUE: WALK   RED: AIM", "The two buttons switch between walking and aiming."};
    case FirstRunHints::Step::Reload:
        return {"OUT OF SHOTS", "A stand gives one gun of 50 shots. Find the next stand."};
    case FirstRunHints::Step::Off:
    case FirstRunHints::Step::Done:
        break;
    }
    return {"", ""};
}

} // namespace

void FirstRunHints::OnCreated() {
    platform::EventTable& events = GetWorld().Events();
    events.Listen<&FirstRunHints::OnGunPickedUp>(*this);
    events.Listen<&FirstRunHints::OnShotFired>(*this);
    events.Listen<&FirstRunHints::OnModeRequested>(*this);
    events.Listen<&FirstRunHints::OnLevelEnded>(*this);
}

void FirstRunHints::OnFirstFrame() {
    const GameData* data = GameData::data.Get();
    // Missing game data counts as not being on level 1, so no hints run.
    running_ = data && data->Level == 1 && platform::Settings().GetInt(kKey, 0) == 0;
    Show(running_ ? Step::Stand : Step::Off);
}

void FirstRunHints::Show(Step step) {
    step_ = step;
    const Lesson lesson = LessonOf(step);
    const bool shown = step != Step::Off && step != Step::Done;
    if (platform::Text* t = Title.Get()) t->text = lesson.title;
    if (platform::Text* t = Detail.Get()) t->text = lesson.detail;
    if (platform::SceneObject* plate = Plate.Get(); plate && plate->ActiveSelf() != shown)
        plate->SetActive(shown);
    // The timer is refilled on entry, so a timed lesson gets its full length whichever handler led
    // to it.
    if (step == Step::Modes) left_ = kModesSeconds;
    if (step == Step::Reload) left_ = kReloadSeconds;
}

void FirstRunHints::OnGunPickedUp(const GunPickedUp&) {
    if (!running_) return;
    armedOnce_ = true;
    // Each pick-up restarts the count, even during Fire: after 5 shots and a new gun, 8 more are
    // needed before Modes. A gun taken in Modes or Off leaves the lesson as it is.
    shots_ = 0;
    if (step_ == Step::Stand || step_ == Step::Reload) Show(step_ == Step::Stand ? Step::Fire : Step::Done);
}

void FirstRunHints::OnShotFired(const ShotFired&) {
    if (!running_ || step_ != Step::Fire) return;
    if (++shots_ >= kFireShots) Show(Step::Modes);
}

// armedOnce_ filters out requests made before the first pick-up. Off is let through on purpose of
// the sequence: it follows Modes while the hints still run, so Reload can come later.
void FirstRunHints::OnModeRequested(const ControlModeRequested& e) {
    // The request for Move that follows a pick-up is the gun running dry.
    if (!running_ || !e.isMove || !armedOnce_ || step_ == Step::Done || step_ == Step::Reload) return;
    Show(Step::Reload);
}

void FirstRunHints::OnLevelEnded(const LevelEnded&) {
    if (!running_) return;
    running_ = false;
    // Stored at the level's end rather than its start, so quitting part-way leaves the hints to
    // begin again on the next run.
    platform::Settings().SetInt(kKey, 1);
    Show(Step::Done);
}

void FirstRunHints::OnFrame() {
    if (!running_ || (step_ != Step::Modes && step_ != Step::Reload)) return;
    left_ -= GetWorld().Time().DeltaTime();
    if (left_ > 0.0f) return;
    // Modes gives way to Off, not Done, because Done would shut out the Reload lesson.
    Show(step_ == Step::Modes ? Step::Off : Step::Done);
}

} // namespace giants
