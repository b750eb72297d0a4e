/*
 * Runs the Loading component in a small boot scene and checks that it sets the frame rate, then
 * changes to the game scene once after two seconds.
 */
#include "game/scene/Loading.h"

#include "platform/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace giants;

using namespace platform;

namespace {

class LoadingTest : public testing_support::WorldTest {};

TEST_F(LoadingTest, SetsSixtyFramesAndLoadsTheGameAfterTwoSeconds) {
    world->RegisterScene("Boot", [](World& w) { w.CreateObject("Loading").AddComponent<Loading>(); });
    int gameBuilds = 0;
    world->RegisterScene("Game", [&gameBuilds](World& w) {
        ++gameBuilds;
        w.CreateObject("Game");
    });
    ASSERT_TRUE(world->LoadScene("Boot"));
    Step();
    EXPECT_EQ(world->Time().targetFrameRate, 60);
    // 1.9 and then 0.2 seconds bracket the two-second wait.
    RunFor(*world, 1.9);
    EXPECT_EQ(world->ActiveSceneName(), "Boot");
    RunFor(*world, 0.2);
    Step(2);
    EXPECT_EQ(world->ActiveSceneName(), "Game");
    EXPECT_EQ(gameBuilds, 1) << "loaded once";
    // Three more seconds would give a repeated load time to show as a second build.
    RunFor(*world, 3.0);
    EXPECT_EQ(gameBuilds, 1);
}

} // namespace
