// The whole road of an analytics event in the desktop build: the shipped
// configuration selects the app-events adapter, the facade fans the event
// out, and the desktop package appends it to the app-events file.

#include "platform/core/Paths.h"
#include "platform/services/DesktopAppEvents.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/analytics/AnalyticsAdapters.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/core/SDKFactory.h"
#include "sdk/core/UFThreadLoom.h"
#include "tests/support/TestWorld.h"

#include <nlohmann/json.hpp>

#include <fstream>

using namespace platform;

namespace {

// Wires the real adapter to a DesktopAppEvents that the test can still reach through `desktop`.
// The statics are reset on both sides, so no test sees another's binding.
class AppEventsFileTest : public testing_support::WorldTest {
protected:
    AppEventsFileTest() {
        auto events = std::make_unique<DesktopAppEvents>();
        // The raw pointer is taken before the move, since `events` is null afterwards and
        // PhoneServices owns the object.
        desktop = events.get();
        PhoneServices::SetAppEvents(std::move(events));
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        RegisterAnalyticsAdapters();
    }
    ~AppEventsFileTest() override {
        // The world goes first, so that its components are destroyed while the adapter
        // registration, the settings store and the phone services are still in place.
        world.reset();
        SDKFactory::Unregister("FaceBookAnalysticSDKManager");
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        SettingsStore::SetCurrent(nullptr);
        PhoneServices::ResetToDesktop();
    }
    // Parses one JSON value per line and throws on a broken one; a file that cannot be opened
    // gives an empty vector. ordered_json keeps the keys in file order, which the text comparison
    // of `params` relies on.
    std::vector<nlohmann::ordered_json> Lines() {
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(dataDir.Path() / "app_events.jsonl");
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    DesktopAppEvents* desktop = nullptr;
};

TEST_F(AppEventsFileTest, FacadeEventsReachTheAppEventsFile) {
    SDKBinding& b = world->CreateObject("Boot").AddComponent<SDKBinding>();
    EXPECT_TRUE(b.Analystic_StartLevel("3"));
    EXPECT_TRUE(b.Analystic_PlayerLevel(7));
    EXPECT_TRUE(b.Analystic_Payment(9.99, 2, 1)); // not reported by this adapter
    EXPECT_TRUE(b.checkNewUser());
    EXPECT_TRUE(b.Analystic_EventCount("shop", "gun2"));
    ASSERT_TRUE(desktop->Flush());

    const auto lines = Lines();
    // Five lines come from the start-up event and four of the five calls: Analystic_Payment
    // answers true but adds none. The assertion also keeps `expected[i]` inside its five entries.
    ASSERT_EQ(lines.size(), 5u);
    const std::pair<const char*, const char*> expected[] = {
        {"activate_app", "{}"},
        {"_startLevel", R"({"level":"3"})"},
        {"fb_mobile_level_achieved", R"({"fb_level":7})"},
        {"um_user_register", "{}"},
        {"shop", R"({"gun2":"gun2"})"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(lines[i]["name"], expected[i].first);
        EXPECT_EQ(lines[i]["params"].dump(), expected[i].second);
        EXPECT_TRUE(lines[i]["valueToSum"].is_null());
    }
}

} // namespace
