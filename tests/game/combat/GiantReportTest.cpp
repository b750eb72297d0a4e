// The report's "giants" and "buildings" fields.

#include "GiantFixture.h"

#include "game/combat/CombatContent.h"
#include "platform/app/RunReport.h"

using namespace giants;

namespace {

class GiantReportTest : public combat_testing::GiantTest {};

TEST_F(GiantReportTest, ListsEachGiantAndBuildingWithItsState) {
    // Out of play, the giant stays Idle at its starting position, so both can be compared exactly.
    manager->GameIsPlay = false;
    combat_testing::RecordingBuild& house = MakeBuilding({10.0f, 0.0f, 0.0f}, 120.0f);
    // One damage stage with a threshold of 80. The blow of 50 takes the house from 120 to 70,
    // below it, so the report shows stage 1 of 1.
    house.State.push_back({80.0f, platform::ObjectRef(world->CreateObject("Roof", &house.Object()))});
    Giants& g = MakeGiant({1.0f, 0.0f, 2.5f});
    // The start step must run before the hits, since it sets the giant's health and counter.
    world->Frame(1.0f / 64.0f);
    house.CrucialInjury(50.0f);
    g.CrucialInjury(100.0f);
    // Assigned by hand, because the giant chooses no target while out of play.
    g.targetBuild = platform::Ref<Build>(&house);

    const auto giants = GiantsReport(*world);
    ASSERT_EQ(giants.size(), 1u);
    const auto& e = giants[0];
    EXPECT_EQ(e["name"], "Giant1");
    EXPECT_EQ(e["state"], "Idle");
    EXPECT_EQ(e["health"], 300.0);
    EXPECT_EQ(e["maxHealth"], 400.0);
    EXPECT_EQ(e["bar"], 0.75);
    // No frame has run since the hit, so the lagging bar is still full while the bar is already at
    // 300 / 400.
    EXPECT_EQ(e["lag"], 1.0);
    EXPECT_EQ(e["barShown"], true);
    EXPECT_EQ(e["alert"], false);
    EXPECT_EQ(e["numbers"], 1);
    EXPECT_EQ(e["position"], nlohmann::ordered_json::array({1.0, 0.0, 2.5}));
    EXPECT_TRUE(e["destination"].is_null());
    EXPECT_EQ(e["target"], "House1");

    const auto buildings = BuildingsReport(*world);
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_EQ(buildings[0]["name"], "House1");
    EXPECT_EQ(buildings[0]["health"], 70.0);
    EXPECT_EQ(buildings[0]["maxHealth"], 120.0);
    EXPECT_EQ(buildings[0]["stage"], 1);
    EXPECT_EQ(buildings[0]["stages"], 1);
}

// No building is made here, yet the field must still be present as an array.
TEST_F(GiantReportTest, TheFieldsJoinTheRunReport) {
    MakeGiant({0.0f, 0.0f, 0.0f});
    platform::RunReport report;
    AddCombatReport(report);
    const auto doc = report.Build(*world, true, {}, {});
    ASSERT_TRUE(doc.contains("giants"));
    ASSERT_TRUE(doc.contains("buildings"));
    EXPECT_EQ(doc["giants"].size(), 1u);
    EXPECT_TRUE(doc["buildings"].is_array());
}

} // namespace
