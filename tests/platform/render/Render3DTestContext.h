#pragma once
// A real OpenGL 3.3 core context for renderer tests. Without a display one
// Xvfb server is started for the test process (and stopped at its exit); a
// hidden SDL window holds the context; the RenderSystem draws offscreen at a
// fixed size, so the window's size does not matter.
//
//   class MyTest : public SceneRenderTest {};
//   TEST_F(MyTest, Something) {
//       ... build objects in *world, a camera at least ...
//       Draw();                               // one frame: animation, then Render
//       Rgb p = PixelAt(camera, worldPoint);  // the colour where a world point is drawn
//   }
// A machine without Xvfb or GL skips these tests with the reason.

#include "platform/core/Math.h"
#include "tests/support/TestWorld.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Camera;
class RenderSystem;
} // namespace platform

namespace testing_support {

/// An 8-bit colour read back from the target.
struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

/// The process's GL context; false with the reason when none can be made.
bool EnsureGlContext(std::string& reason);
/// Runs `body` with an OpenGL ES 3.0 context current (a hidden window of its
/// own), then makes the process's context current again. False with the reason
/// when no ES context can be made.
bool WithEsContext(const std::function<void()>& body, std::string& reason);

class SceneRenderTest : public WorldTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override;
    void TearDown() override;

    /// Runs one frame of the world (animation update and Render) of `dt` seconds.
    void Draw(float dt = 1.0f / 60.0f);
    /// Renders the current state again without stepping the world.
    void RenderOnly();
    /// The colour at pixel (x, y), origin bottom-left as Camera screen points.
    Rgb Pixel(int x, int y) const;
    /// The colour where `world` point projects for `camera`.
    Rgb PixelAt(const platform::Camera& camera, const platform::Vec3& world) const;
    /// A camera object at `position` looking at `target`.
    platform::Camera& MakeCamera(const platform::Vec3& position, const platform::Vec3& target);

    platform::RenderSystem* render = nullptr;
    std::vector<std::uint8_t> pixels; // the last frame, top row first
    int width = 0, height = 0;

private:
    void ReadBack();
};

} // namespace testing_support
