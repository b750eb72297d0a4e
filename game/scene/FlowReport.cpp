/*
 * Gathers the state of play and of the screens into one ordered JSON object, read through the
 * static references of the manager, the progress data and the UI. AddFlowReport registers a
 * callback and not a finished value, so the state is read when the report asks for it. Absent
 * objects give null for values and false for yes/no fields, which lets the report be built even
 * when a manager or screen does not exist. A missing screen (null) can thus be told from a hidden
 * one (an object whose "visible" is false).
 */
#include "game/scene/FlowReport.h"

#include "game/combat/GameManager.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/progress/GameData.h"
#include "game/ui/EdgeMarker.h"
#include "game/ui/FinishUI.h"
#include "game/ui/FirstRunHints.h"
#include "game/ui/GamePanel.h"
#include "game/ui/PursuitWarning.h"
#include "game/ui/StandMarker.h"
#include "game/ui/StartUI.h"
#include "game/ui/UIManager.h"
#include "game/weapons/GunItem.h"
#include "game/weapons/GunUI.h"
#include "platform/app/RunReport.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace giants {

using nlohmann::ordered_json;

namespace {

// Null means there is no text component, which differs from an empty string, the text of a label
// that exists but is blank.
ordered_json TextOf(const platform::Ref<platform::Text>& ref) {
    if (platform::Text* t = ref.Get()) return t->text;
    return nullptr;
}

ordered_json FillOf(const platform::Ref<platform::Image>& ref) {
    if (platform::Image* i = ref.Get()) return i->FillAmount();
    return nullptr;
}

// Accepts null and answers false, so callers can pass the result of Ref::Get() without a check of
// their own.
bool Visible(const platform::Component* c) {
    return c && c->Object().ActiveInHierarchy();
}

} // namespace

ordered_json FlowReportJson() {
    ordered_json game = ordered_json::object();
    GameManager* manager = GameManager::instance.Get();
    GameData* data = GameData::data.Get();
    UIManager* ui = UIManager::instance.Get();
    // Both branches are wrapped in ordered_json because a number and nullptr have no common type
    // for the conditional operator.
    game["levelId"] = manager ? ordered_json(manager->levelId) : ordered_json(nullptr);
    game["level"] = data ? ordered_json(data->Level) : ordered_json(nullptr);
    game["stage"] = data ? ordered_json(data->Stage) : ordered_json(nullptr);
    game["coins"] = data ? ordered_json(data->CoinFloat) : ordered_json(nullptr);
    game["addCoin"] = manager ? ordered_json(manager->AddCoin) : ordered_json(nullptr);
    game["playing"] = manager && manager->GameIsPlay;
    const bool ended = ui && ui->LevelEnded();
    // Counting an ended level as started keeps this true after the end, whether or not GameIsPlay
    // is still set.
    game["started"] = (manager && manager->GameIsPlay) || ended;
    game["ended"] = ended;
    // `ended` can be true only when `ui` is non-null, so the second branch may dereference it
    // unchecked.
    game["result"] =
        !ended ? ordered_json(nullptr) : ordered_json(ui->EndedInVictory() ? "victory" : "failure");
    game["finishShown"] = ui && ui->FinishShown();
    LevelItem* level = manager ? manager->levelItem.Get() : nullptr;
    game["buildHealth"] = level ? ordered_json(level->totalBuildHealth) : ordered_json(nullptr);
    game["maxBuildHealth"] = level ? ordered_json(level->MaxTotalHealth) : ordered_json(nullptr);

    // Stays null unless the panel exists; the start, finish and guns sections below follow the
    // same pattern.
    ordered_json hud = nullptr;
    if (GamePanel* panel = ui ? ui->gameUI.Get() : nullptr) {
        hud = ordered_json::object();
        hud["visible"] = Visible(panel);
        hud["health"] = FillOf(panel->HealthBar);
        hud["shadow"] = FillOf(panel->HealthShadow);
        hud["barFillAmount"] = panel->BarFillAmount;
        hud["counter"] = TextOf(panel->TitanNum);
        hud["gunPicture"] = panel->GunPictureIndex();
        hud["gunShown"] = Visible(panel->GunImage.Get());
        hud["bullets"] = TextOf(panel->GunBullets);
        hud["crosshair"] = panel->Collimator && panel->Collimator->ActiveInHierarchy();
        // The guides: the stand marker, the pursuit warning and the first-run hint.
        const StandMarker* stand = panel->Object().GetComponentInChildren<StandMarker>(true);
        // Either link may be absent: without a StandMarker, or with its Marker unset, the field
        // below is false.
        const EdgeMarker* standMarker = stand ? stand->Marker.Get() : nullptr;
        hud["standMarker"] = standMarker && standMarker->Shown();
        const PursuitWarning* warning = panel->Object().GetComponentInChildren<PursuitWarning>(true);
        hud["giantWarning"] = warning && warning->Banner && warning->Banner->ActiveInHierarchy();
        const FirstRunHints* hints = panel->Object().GetComponentInChildren<FirstRunHints>(true);
        // The title is reported only while its plate is active, so text left in a hidden hint does
        // not appear as a current one.
        hud["hint"] = hints && hints->Plate && hints->Plate->ActiveInHierarchy() ? TextOf(hints->Title)
                                                                                 : ordered_json(nullptr);
    }
    game["hud"] = hud;

    ordered_json start = nullptr;
    if (StartUI* s = ui ? ui->startUI.Get() : nullptr) {
        start = ordered_json::object();
        start["visible"] = Visible(s);
        start["level"] = TextOf(s->LevelText);
        start["coins"] = TextOf(s->CoinText);
    }
    game["start"] = start;

    ordered_json finish = nullptr;
    if (FinishUI* f = ui ? ui->finishUI.Get() : nullptr) {
        finish = ordered_json::object();
        finish["visible"] = Visible(f);
        finish["level"] = TextOf(f->LevelText);
        finish["coins"] = TextOf(f->CoinText);
        // These two follow the active state of the screen's own objects, while "result" above
        // comes from UIManager, so a test can compare what was decided with what is displayed.
        finish["victory"] = f->Victory && f->Victory->ActiveInHierarchy();
        finish["failure"] = f->Failure && f->Failure->ActiveInHierarchy();
        finish["victoryAddCoin"] = TextOf(f->VictoryAddCoin);
        finish["failureAddCoin"] = TextOf(f->FailureAddCoin);
        finish["failureReason"] = TextOf(f->FailureReason);
    }
    game["finish"] = finish;

    ordered_json guns = nullptr;
    if (GunUI* g = ui ? ui->gunUI.Get() : nullptr) {
        guns = ordered_json::object();
        guns["visible"] = Visible(g);
        guns["chosen"] = g->_weaponId;
        guns["coins"] = TextOf(g->CoinText);
        guns["name"] = TextOf(g->GunNameText);
        guns["level"] = TextOf(g->GunlevelText);
        guns["levelBar"] = FillOf(g->GunlevelBar);
        guns["force"] = TextOf(g->GunForce);
        guns["attackTime"] = TextOf(g->GunAttackTime);
        guns["crit"] = TextOf(g->GunCrit);
        guns["upgradeCoin"] = TextOf(g->UpgradeCoinText);
        guns["CanClickUpgrade"] = g->CanClickUpgrade;
        ordered_json items = ordered_json::array();
        for (const auto& ref : g->gunItems) {
            GunItem* item = ref.Get();
            // Empty references are skipped, so a position in "items" may differ from the one in
            // gunItems; match entries by "GunId".
            if (!item) continue;
            ordered_json e = ordered_json::object();
            e["GunId"] = item->GunId;
            e["isUnclock"] = item->isUnclock;
            // Asks for the label object's own flag, where Visible asks for the state in the
            // hierarchy. The text is given only while that flag is on, otherwise null.
            e["lock"] = item->LevelText && item->LevelText->Object().ActiveSelf() ? TextOf(item->LevelText)
                                                                                  : ordered_json(nullptr);
            // Chosen is inferred from the white object being off, so an item that has no WhiteObj
            // also counts as chosen.
            e["chosen"] = !(item->WhiteObj && item->WhiteObj->ActiveSelf());
            items.push_back(std::move(e));
        }
        guns["items"] = std::move(items);
    }
    game["guns"] = guns;
    return game;
}

void AddFlowReport(platform::RunReport& report) {
    // The World argument is ignored because FlowReportJson finds everything through the static
    // references.
    report.AddContributor("game", [](platform::World&) { return FlowReportJson(); });
}

} // namespace giants
