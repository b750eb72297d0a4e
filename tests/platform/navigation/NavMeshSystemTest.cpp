#include "tests/platform/navigation/NavTestScene.h"

using namespace platform;
using namespace nav_test;

namespace {

class NavMeshSystemTest : public NavTest {};

TEST_F(NavMeshSystemTest, BuildsFromGroundAndCarvesObstacles) {
    AddGround(*world, {40, 40});
    AddObstacle(*world, {0, 0, 0}, {6, 4, 6});
    ASSERT_TRUE(Nav().Build(*world));
    EXPECT_GT(Nav().LastBuild().polygons, 0);
    Vec3 p;
    EXPECT_TRUE(Nav().SamplePosition({10, 0, 10}, {0.5f, 1, 0.5f}, &p));
    EXPECT_FALSE(Nav().SamplePosition({0, 0, 0}, {0.5f, 1, 0.5f}, &p));
}

} // namespace
