/*
 * Builds the list of known services from the enum names and switches on those that a JSON text
 * selects. Read fetches the text and passes it to ReadText, which parses the whole layout into
 * plain entries before it merges one of them. A refused text therefore leaves the built-in list
 * untouched. The functions share no state: each call builds a fresh list and returns it by value.
 */
#include "sdk/config/SDKConfigReader.h"

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "sdk/config/SDKDefine.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {

// One file entry as far as the merge uses it.
struct FileEntry {
    // These defaults stand in for absent keys: an entry without "selected" is skipped by the
    // merge, and absent ad flags count as on, as in SDKUnitState.
    std::string sdkName;
    bool selected = false;
    bool bannerSelected = true;
    bool interSelected = true;
    bool videoSelected = true;
};

// An absent key leaves `out` at its default. A key holding null is not absent: the conversion to
// bool or string throws, and the whole text is refused.
template <class T>
void ReadMember(const nlohmann::json& entry, const char* key, T& out) {
    if (auto it = entry.find(key); it != entry.end()) out = it->get<T>(); // throws type_error on a wrong type
}

// Reads the layout; throws nlohmann::json::exception (or out_of_range-like
// type errors) for anything that does not fit it.
std::vector<FileEntry> ParseLayout(const std::string& text) {
    // Checked on the raw text, before parse builds any nested values. The error is a JSON
    // exception so that ReadText's one catch handles it like a syntax error.
    if (platform::JsonNestsDeeperThan(text))
        throw nlohmann::json::out_of_range::create(
            406, "nested more than " + std::to_string(platform::kMaxJsonDepth) + " levels deep", nullptr);
    const nlohmann::json doc = nlohmann::json::parse(text);
    if (!doc.is_object())
        throw nlohmann::json::type_error::create(302, "the document is not a JSON object", &doc);
    std::vector<FileEntry> out;
    const auto all = doc.find("allState");
    // A missing or null "allState" is a valid, empty configuration, not an error.
    if (all == doc.end() || all->is_null()) return out;
    if (!all->is_array())
        throw nlohmann::json::type_error::create(302, "\"allState\" is not an array", &*all);
    for (const auto& entry : *all) {
        if (!entry.is_object())
            throw nlohmann::json::type_error::create(302, "an \"allState\" entry is not an object", &entry);
        FileEntry e;
        ReadMember(entry, "sdkName", e.sdkName);
        ReadMember(entry, "selected", e.selected);
        ReadMember(entry, "bannerSelected", e.bannerSelected);
        ReadMember(entry, "interSelected", e.interSelected);
        ReadMember(entry, "videoSelected", e.videoSelected);
        // Not applied, but part of the layout.
        if (auto it = entry.find("sdkInfo"); it != entry.end() && !it->is_null()) {
            if (!it->is_object())
                throw nlohmann::json::type_error::create(302, "\"sdkInfo\" is not an object", &*it);
            // Read only for its type check; the value is dropped.
            std::string version;
            ReadMember(*it, "version", version);
        }
        // Unlike "sdkInfo", a null here is refused, and so is a fraction such as 2.0.
        if (auto it = entry.find("sdkTheme"); it != entry.end() && !it->is_number_integer())
            throw nlohmann::json::type_error::create(302, "\"sdkTheme\" is not a number", &*it);
        std::string type;
        ReadMember(entry, "sdkType", type);
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

// Splits each name at its first underscore: "Analystic_Umeng" has it at 9, giving theme text
// "Analystic" and service "Umeng". A name without one is all theme and gets an empty service name.
SDKConfigData SDKConfigReader::GetInitConfigData() {
    SDKConfigData data;
    for (int v = 0; v < static_cast<int>(SDKPackageType::Unidentify); ++v) {
        const std::string_view name = SDKPackageTypeName(static_cast<SDKPackageType>(v));
        if (name.empty()) continue; // reserved
        const auto cut = name.find('_');
        const std::string_view theme = name.substr(0, cut);
        const std::string_view service =
            cut == std::string_view::npos ? std::string_view{} : name.substr(cut + 1);
        data.allState.emplace_back(GetSDKPackageTheme(theme), std::string(name), std::string(service));
    }
    return data;
}

SDKPackageTheme SDKConfigReader::GetSDKPackageTheme(std::string_view sdkTheme) {
    for (int v = 0; v < static_cast<int>(SDKPackageTheme::Unidentify); ++v) {
        const std::string_view name = SDKPackageThemeName(static_cast<SDKPackageTheme>(v));
        // An empty name is found at position 0 of every text, so without the first test the
        // reserved value 1 would match before Share or Ads were tried.
        if (!name.empty() && sdkTheme.find(name) != std::string_view::npos)
            return static_cast<SDKPackageTheme>(v);
    }
    return SDKPackageTheme::Unidentify;
}

// Matches by substring, so where one service name contains another, the lower enum value wins.
SDKPackageType SDKConfigReader::GetSDKPackageType(std::string_view sdkType) {
    for (int v = 0; v < static_cast<int>(SDKPackageType::Unidentify); ++v) {
        const std::string_view name = SDKPackageTypeName(static_cast<SDKPackageType>(v));
        if (!name.empty() && sdkType.find(name) != std::string_view::npos)
            return static_cast<SDKPackageType>(v);
    }
    return SDKPackageType::Unidentify;
}

// Drops the reason, so a caller sees the same list for a refused file as for a missing one.
SDKConfigData SDKConfigReader::ReadConfigData() {
    return Read().data;
}

SDKConfigData SDKConfigReader::ReadConfigText(const std::string& text, std::string_view resourceName) {
    return ReadText(text, resourceName).data;
}

SDKConfigReader::Reading SDKConfigReader::Read() {
    std::string path = std::string(SDKDefine::SDK_CONFIG_FILE_PATH) + "/" + SDKDefine::SDK_CONFIG_FILE_NAME;
    const std::string suffix = ".json";
    // Resources are named without their extension: "Configs/SDKConfig.json" becomes
    // "Configs/SDKConfig".
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        path.erase(path.size() - suffix.size());
    const std::optional<std::string> text = platform::Resources::LoadText(path);
    if (!text) return {GetInitConfigData(), {}};
    return ReadText(*text, path);
}

SDKConfigReader::Reading SDKConfigReader::ReadText(const std::string& text, std::string_view resourceName) {
    Reading reading{GetInitConfigData(), {}};
    SDKConfigData& data = reading.data;
    std::vector<FileEntry> entries;
    try {
        entries = ParseLayout(text);
    } catch (const nlohmann::json::exception& e) {
        reading.problem = std::string(resourceName) + " is not a valid configuration: " + e.what();
        platform::Log::Error("SDKConfigReader: " + reading.problem);
        return reading;
    }
    for (const FileEntry& e : entries) {
        // Skipping rather than clearing means that an unselected entry cannot undo an earlier
        // selected one of the same name.
        if (!e.selected) continue;
        for (SDKUnitState& state : data.allState) {
            if (state.sdkName != e.sdkName) continue;
            // The list was built in this call and has no listeners yet, so these setters notify
            // nobody.
            state.SetSelected(true);
            if (state.sdkTheme == SDKPackageTheme::Ads) {
                state.SetBannerSelected(e.bannerSelected);
                state.SetInterSelected(e.interSelected);
                state.SetVideoSelected(e.videoSelected);
            }
            // One file entry selects at most one service, the first match in enum order. If a name
            // is selected twice in the file, the later entry's ad flags win.
            break;
        }
    }
    return reading;
}
