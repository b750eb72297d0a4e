/*
 * Loads combat components from content text and reports giants and buildings as JSON. Each reader
 * gets or adds its component on the object being built, then fills fields by name, with nested
 * records for crucial points and collapse stages. The report functions walk the live world and
 * only read it; they share the rounding and path helpers, so numbers and names come out in one
 * form for both lists.
 */
#include "game/combat/CombatContent.h"

#include "game/combat/Build.h"
#include "game/combat/ExplosionEffect.h"
#include "game/combat/Giants.h"
#include "game/combat/Point.h"
#include "game/combat/UniversalScript.h"
#include "game/content/ContentRegistry.h"
#include "platform/app/RunReport.h"
#include "platform/core/World.h"
#include "platform/render/Material.h"

#include <cmath>
#include <string>

namespace giants {

namespace {

/// Rounded to a thousandth, so report values read cleanly and compare exactly between runs.
double Round3(double v) {
    // For example 1.23456 becomes 1234.56, rounds to 1235 and returns as 1.235; halves round away
    // from zero.
    return std::round(v * 1000.0) / 1000.0;
}

nlohmann::ordered_json Vec3Json(const platform::Vec3& v) {
    return nlohmann::ordered_json::array({Round3(v.x), Round3(v.y), Round3(v.z)});
}

/// "Level/Town/House1": names from the root down.
std::string PathOf(const platform::SceneObject& o) {
    // Each ancestor's name is put in front in turn, so an object without a parent yields just its
    // own name.
    std::string path = o.Name();
    for (const platform::SceneObject* p = o.Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

void ReadGiants(platform::SceneObject& o, ContentReader& r) {
    auto& g = GetOrAddComponent<Giants>(o);
    // The callback fills one entry of the list at a time. Scale is the one value not marked as
    // required.
    r.Records<CrucialPoint>("crucialPoints", g.crucialPoints, [](ContentReader& p, CrucialPoint& c) {
        p.Int("num", c.num, Need::Required);
        p.Object("point", c.point, Need::Required);
        p.Float("health", c.health, Need::Required);
        p.Float("Scale", c.Scale);
    });
    r.Refs("point", g.point);
    r.Float("totalHealth", g.totalHealth);
    r.Float("maxHealth", g.maxHealth);
    r.Ref("ani", g.ani);
    r.Float("speed", g.speed);
    r.Float("Attack", g.Attack);
    r.Float("AttackTime", g.AttackTime);
    r.Int("numbers", g.numbers);
    r.Ref("agent", g.agent);
    // The current colour, or white when there is no material, is the starting value for the read.
    // A new material is made only when r.Color returns true; otherwise the giant keeps the one it
    // has.
    platform::Color white = g.WhiteMaterial ? g.WhiteMaterial->GetColor() : platform::Color::White();
    if (r.Color("WhiteMaterial", white)) g.WhiteMaterial = platform::Material::Make("WhiteMaterial", white);
    r.Ref("meshMater", g.meshMater);
    r.Object("EffectSmoke", g.EffectSmoke);
    r.Object("GHealth", g.GHealth);
    r.Ref("GhealthBar", g.GhealthBar);
    r.Ref("GhealthShadow", g.GhealthShadow);
    r.Object("SighSymbol", g.SighSymbol);
    r.Float("gTime", g.gTime);
    r.Float("GBarFillAmount", g.GBarFillAmount);
}

void ReadBuild(platform::SceneObject& o, ContentReader& r) {
    auto& b = GetOrAddComponent<Build>(o);
    // Health and _stage as read here last until the building's first frame, when Init sets them to
    // maxHealth and 0.
    r.Float("Health", b.Health);
    r.Float("maxHealth", b.maxHealth);
    r.Int("_stage", b._stage);
    // Entry order is collapse order. With thresholds 60 and then 30, a blow taking health from 100
    // to 20 collapses only the first stage, and the next blow collapses the second.
    r.Records<BuildStage>("State", b.State, [](ContentReader& s, BuildStage& stage) {
        s.Float("Health", stage.Health, Need::Required);
        s.Object("Obj", stage.Obj, Need::Required);
    });
}

} // namespace

void RegisterCombatContent() {
    RegisterComponentReader("Giants", ReadGiants);
    RegisterComponentReader("Build", ReadBuild);
    RegisterComponentReader("Point", [](platform::SceneObject& o, ContentReader& r) {
        auto& p = GetOrAddComponent<Point>(o);
        r.Bool("isChoose", p.isChoose);
        r.Int("cPointNum", p.cPointNum);
        r.Ref("giants", p.giants);
        r.Object("IndicatorObj", p.IndicatorObj);
    });
    RegisterComponentReader("UniversalScript", [](platform::SceneObject& o, ContentReader& r) {
        auto& u = GetOrAddComponent<UniversalScript>(o);
        r.Bool("isObjPool", u.isObjPool);
        r.Bool("isHideObj", u.isHideObj);
        r.Float("time", u.time);
    });
    RegisterComponentReader("ExplosionEffect", [](platform::SceneObject& o, ContentReader& r) {
        auto& e = GetOrAddComponent<ExplosionEffect>(o);
        r.Object("Effect", e.Effect);
        r.Refs("Cube", e.Cube);
        r.Object("ExplosionPoint", e.ExplosionPoint);
    });
}

nlohmann::ordered_json GiantsReport(platform::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // The search uses the base type, whose fields supply everything reported below.
    for (GiiantsBase* g : world.FindObjectsOfType<GiiantsBase>()) {
        const platform::SceneObject& o = g->Object();
        nlohmann::ordered_json e;
        e["name"] = PathOf(o);
        e["state"] = GiantsStateName(g->gState);
        e["health"] = Round3(g->totalHealth);
        e["maxHealth"] = Round3(g->maxHealth);
        e["bar"] = Round3(g->GBarFillAmount);
        // Null marks a giant without a shadow bar, which keeps it distinct from a bar whose fill
        // is 0.
        e["lag"] =
            g->GhealthShadow ? nlohmann::ordered_json(Round3(g->GhealthShadow->FillAmount())) : nullptr;
        // A missing health bar or alert object reads as false, the same as a hidden one.
        e["barShown"] = g->GHealth ? g->GHealth->ActiveSelf() : false;
        e["alert"] = g->SighSymbol ? g->SighSymbol->ActiveSelf() : false;
        e["numbers"] = g->numbers;
        e["position"] = Vec3Json(o.Position());
        platform::NavMeshAgent* agent = g->agent.Get();
        // The destination is asked for only from an enabled agent that has a path; in other cases
        // the entry holds null, so an idle giant shows no position as its goal.
        e["destination"] = agent && agent->IsActiveAndEnabled() && agent->HasPath()
                               ? Vec3Json(agent->Destination())
                               : nlohmann::ordered_json(nullptr);
        // A giant with no target building, or whose target has been destroyed, reports null.
        e["target"] = g->targetBuild ? nlohmann::ordered_json(PathOf(g->targetBuild->Object())) : nullptr;
        out.push_back(std::move(e));
    }
    return out;
}

nlohmann::ordered_json BuildingsReport(platform::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (Build* b : world.FindObjectsOfType<Build>()) {
        nlohmann::ordered_json e;
        e["name"] = PathOf(b->Object());
        e["health"] = Round3(b->Health);
        e["maxHealth"] = Round3(b->maxHealth);
        // This counts the stages already down, so 2 with "stages" at 3 means the third is next,
        // and equal values mean all have collapsed.
        e["stage"] = b->_stage;
        e["stages"] = static_cast<int>(b->State.size());
        out.push_back(std::move(e));
    }
    return out;
}

void AddCombatReport(platform::RunReport& report) {
    // Each function receives the world when it is called, so the report holds no pointer into a
    // scene.
    report.AddContributor("giants", GiantsReport);
    report.AddContributor("buildings", BuildingsReport);
}

} // namespace giants
