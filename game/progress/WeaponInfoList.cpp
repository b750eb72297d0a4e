#include "game/progress/WeaponInfoList.h"

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "platform/settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <memory>

namespace giants {

using nlohmann::json;

namespace {

const char* const kCatalogueFile = "game/weapons.json";

std::unique_ptr<WeaponInfoList>& CatalogueSlot() {
    static std::unique_ptr<WeaponInfoList> list;
    return list;
}

/// Field checks of one record object; every problem is one error line.
class RecordReader {
public:
    RecordReader(const json& object, std::string file, std::string path)
        : object_(object), file_(std::move(file)), path_(std::move(path)) {}

    void Error(const std::string& key, const std::string& message) {
        ok_ = false;
        platform::Log::Error(file_ + ": " + path_ + (key.empty() ? "" : "." + key) + ": " + message);
    }
    const json* Find(const std::string& key, bool required) {
        seen_.push_back(key);
        auto it = object_.find(key);
        if (it == object_.end()) {
            if (required) Error(key, "missing (required)");
            return nullptr;
        }
        return &*it;
    }
    // An integer JSON number within the range read. An unsigned number beyond
    // 63 bits reads as a negative long long, so it is compared unsigned.
    static bool WholeInRange(const json& v) {
        if (v.is_number_unsigned()) return v.get<unsigned long long>() <= 2147483647ULL;
        const long long n = v.get<long long>();
        return n >= -2147483647LL && n <= 2147483647LL;
    }
    bool Int(const std::string& key, int& out, bool required) {
        const json* v = Find(key, required);
        if (!v) return false;
        if (!v->is_number_integer() || !WholeInRange(*v)) {
            Error(key, "expected a whole number");
            return false;
        }
        out = v->get<int>();
        return true;
    }
    bool Float(const std::string& key, float& out, bool required) {
        const json* v = Find(key, required);
        if (!v) return false;
        // A finite double beyond a float's range would be read as infinity.
        if (!v->is_number() || !std::isfinite(v->get<double>()) ||
            std::fabs(v->get<double>()) > static_cast<double>(std::numeric_limits<float>::max())) {
            Error(key, "expected a number");
            return false;
        }
        out = v->get<float>();
        return true;
    }
    bool String(const std::string& key, std::string& out, bool required) {
        const json* v = Find(key, required);
        if (!v) return false;
        if (!v->is_string()) {
            Error(key, "expected a string");
            return false;
        }
        out = v->get<std::string>();
        return true;
    }
    bool Bool(const std::string& key, bool& out, bool required) {
        const json* v = Find(key, required);
        if (!v) return false;
        if (!v->is_boolean()) {
            Error(key, "expected true or false");
            return false;
        }
        out = v->get<bool>();
        return true;
    }
    void ReportUnknown() {
        for (auto it = object_.begin(); it != object_.end(); ++it) {
            bool known = false;
            for (const auto& s : seen_)
                known = known || s == it.key();
            if (!known) Error(it.key(), "unknown field");
        }
    }
    /// True when no required field was missing and no field was malformed.
    bool Ok() const { return ok_; }

private:
    const json& object_;
    std::string file_;
    std::string path_;
    std::vector<std::string> seen_;
    bool ok_ = true;
};

} // namespace

WeaponInfoList WeaponInfoList::FromJson(const std::string& text, const std::string& file) {
    WeaponInfoList list;
    if (platform::JsonNestsDeeperThan(text)) {
        platform::Log::Error(file + ": (root): nested more than " + std::to_string(platform::kMaxJsonDepth) +
                             " levels deep");
        return list;
    }
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        platform::Log::Error(file + ": (root): not valid JSON: " + e.what());
        return list;
    }
    if (!doc.is_object()) {
        platform::Log::Error(file + ": (root): expected a JSON object");
        return list;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "weapons" && it.key() != "weaponItems")
            platform::Log::Error(file + ": " + it.key() + ": unknown field");

    auto weapons = doc.find("weapons");
    if (weapons == doc.end() || !weapons->is_array()) {
        platform::Log::Error(file + ": weapons: " +
                             (weapons == doc.end() ? "missing (required)" : "expected an array of guns"));
    } else {
        for (size_t i = 0; i < weapons->size(); ++i) {
            const std::string at = "weapons[" + std::to_string(i) + "]";
            const json& o = (*weapons)[i];
            if (!o.is_object()) {
                platform::Log::Error(file + ": " + at + ": expected an object");
                continue;
            }
            RecordReader r(o, file, at);
            Weapon w;
            r.Int("WeaponId", w.WeaponId, true);
            r.String("WeaponName", w.WeaponName, true);
            r.Int("MaxLevel", w.MaxLevel, true);
            r.Float("defaultForce", w.defaultForce, true);
            r.Float("addForce", w.addForce, true);
            r.Float("defaultAttackTime", w.defaultAttackTime, true);
            r.Float("addAttackTime", w.addAttackTime, true);
            r.Int("defaultCrit", w.defaultCrit, true);
            r.Int("addCrit", w.addCrit, true);
            r.Int("upgradeCoin", w.upgradeCoin, true);
            r.Int("addUpgradeCoin", w.addUpgradeCoin, true);
            r.Int("UnclockLevel", w.UnclockLevel, true);
            r.String("Prefab", w.Prefab, true);
            r.String("GunYellowSprite", w.GunYellowSprite, true);
            r.String("GunWhiteSprite", w.GunWhiteSprite, true);
            r.String("GunSprite", w.GunSprite, true);
            r.ReportUnknown();
            if (!r.Ok()) {
                // A gun with a broken definition would give wrong stats; it is left out whole.
                platform::Log::Error(file + ": " + at + ": gun left out of the catalogue");
                continue;
            }
            if (list.GetWeapon(w.WeaponId)) {
                platform::Log::Error(file + ": " + at + ".WeaponId: gun " + std::to_string(w.WeaponId) +
                                     " is defined twice; the first definition is used");
                continue;
            }
            list.weapons.push_back(std::move(w));
        }
    }

    auto items = doc.find("weaponItems");
    if (items == doc.end() || !items->is_array()) {
        platform::Log::Error(file + ": weaponItems: " +
                             (items == doc.end() ? "missing (required)" : "expected an array of records"));
    } else {
        for (size_t i = 0; i < items->size(); ++i) {
            const std::string at = "weaponItems[" + std::to_string(i) + "]";
            const json& o = (*items)[i];
            if (!o.is_object()) {
                platform::Log::Error(file + ": " + at + ": expected an object");
                continue;
            }
            RecordReader r(o, file, at);
            WeaponItem item;
            if (!r.Int("WeaponId", item.WeaponId, true)) {
                r.ReportUnknown();
                continue;
            }
            const Weapon* def = list.GetWeapon(item.WeaponId);
            if (!def) {
                r.Error("WeaponId", "unknown gun id " + std::to_string(item.WeaponId) + "; record left out");
                continue;
            }
            // Starting values default to the definition's level 0.
            item.Force = def->defaultForce;
            item.AttackTime = def->defaultAttackTime;
            item.Crit = def->defaultCrit;
            item.upgradeCoin = def->upgradeCoin;
            r.Int("Level", item.Level, false);
            r.Float("Force", item.Force, false);
            r.Float("AttackTime", item.AttackTime, false);
            r.Int("Crit", item.Crit, false);
            r.Int("upgradeCoin", item.upgradeCoin, false);
            r.Bool("isUnclock", item.isUnclock, false);
            r.ReportUnknown();
            list.weaponItems.push_back(item);
        }
    }
    return list;
}

WeaponInfoList& WeaponInfoList::Catalogue() {
    auto& slot = CatalogueSlot();
    if (!slot) {
        const auto path = platform::Paths::AssetsDir() / kCatalogueFile;
        if (auto text = platform::ReadFile(path.string())) {
            slot = std::make_unique<WeaponInfoList>(FromJson(*text, kCatalogueFile));
        } else {
            platform::Log::Error(std::string(kCatalogueFile) + ": (root): missing file");
            slot = std::make_unique<WeaponInfoList>();
        }
    }
    return *slot;
}

void WeaponInfoList::SetCatalogue(WeaponInfoList list) {
    CatalogueSlot() = std::make_unique<WeaponInfoList>(std::move(list));
}

void WeaponInfoList::ResetCatalogue() {
    CatalogueSlot().reset();
}

Weapon* WeaponInfoList::GetWeapon(int id) {
    for (auto& w : weapons)
        if (w.WeaponId == id) return &w;
    return nullptr;
}

WeaponItem* WeaponInfoList::GetWeaponItem(int id) {
    for (auto& w : weaponItems)
        if (w.WeaponId == id) return &w;
    return nullptr;
}

std::string WeaponInfoList::LevelKey(int id) {
    return "Weapon" + std::to_string(id) + "Level";
}

bool WeaponInfoList::CanUpgrade(int id) {
    const Weapon* def = GetWeapon(id);
    const WeaponItem* item = GetWeaponItem(id);
    return def && item && item->Level + 1 < def->MaxLevel;
}

void WeaponInfoList::SetWeaponInfo(int _weaponId, bool Unclock, int _levelId) {
    const Weapon* def = GetWeapon(_weaponId);
    if (def) {
        // A stored level beyond what the record can hold (an upgrade bought at
        // the cap by an older build) is applied as the highest one it holds.
        const int highest = def->MaxLevel - 1 > 0 ? def->MaxLevel - 1 : 0;
        if (_levelId > highest) _levelId = highest;
        if (_levelId < 0) _levelId = 0;
    }
    platform::Settings().SetInt(LevelKey(_weaponId), _levelId);
    if (!def) return; // an id without a definition changes no record (the level is still stored)
    for (auto& item : weaponItems) {
        if (item.WeaponId != _weaponId || !(item.Level + 1 < def->MaxLevel)) continue;
        const float level = static_cast<float>(_levelId);
        item.isUnclock = Unclock;
        item.Level = _levelId;
        item.Force = def->defaultForce + def->addForce * level;
        item.AttackTime = def->defaultAttackTime - def->addAttackTime * level;
        item.Crit = def->defaultCrit + def->addCrit * _levelId;
        item.upgradeCoin = def->upgradeCoin + def->addUpgradeCoin * _levelId;
    }
}

void WeaponInfoList::DelectInfo() {
    // By index: SetWeaponInfo never adds or removes records.
    for (size_t i = 0; i < weaponItems.size(); ++i)
        SetWeaponInfo(weaponItems[i].WeaponId, false, 0);
}

} // namespace giants
