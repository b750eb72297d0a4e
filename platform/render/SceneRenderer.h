#pragma once
// SceneRenderer: draws what one camera sees into the bound framebuffer, with
// the GL objects it owns (shader programs, the built-in meshes).
//
// Per camera, in order: opaque meshes near to far (depth written, back faces
// culled); the sky gradient where nothing was drawn (first camera only);
// blob shadows (MeshRef::Named("Blob"): a soft dark disc in the object's XZ
// plane, its diameter the object's x / z scale); blended meshes far to near;
// bullet trails; world-space images (WorldImageList.h). Every mesh is lit by
// one sun and a sky / ground ambient, flat-shaded, and fogged with distance.
// Renderers whose mesh lies wholly outside the camera's view are left out.
// A character's renderers take its look (PoseSolver.h): a hit giant flashes,
// a dead giant fades (a fading mesh moves to the blended pass). A named mesh
// other than "Blob" is not drawn and logs one warning line per name.
//
// Lifecycle: Init with the GL context current (false with one error text);
// Release while it is still current. The destructor never calls GL.

#include "platform/core/Math.h"
#include "platform/render/Color.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GpuMesh.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace platform {

class Camera;
class PoseSolver;
struct RenderStats;
class TrailTracker;
class World;
struct WorldImageItem;

/// The light and air of the scene (one warm daylight look for every level).
struct SceneLighting {
    Vec3 sunDirection = glm::normalize(Vec3(-0.35f, 0.8f, -0.5f)); ///< towards the sun
    Vec3 sunColor{0.58f, 0.54f, 0.46f};
    Vec3 skyAmbient{0.62f, 0.63f, 0.68f};
    Vec3 groundAmbient{0.44f, 0.41f, 0.37f};
    Vec3 horizonColor{0.95f, 0.87f, 0.73f};
    Vec3 zenithColor{0.40f, 0.62f, 0.88f};
    Vec3 belowColor{0.84f, 0.76f, 0.63f};
    Vec3 fogColor{0.92f, 0.86f, 0.76f};
    float fogStart = 45.0f;
    float fogEnd = 220.0f;
    float fogStrength = 0.65f;
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Builds the programs from `shaderDir` and the meshes. False with `error` on failure.
    [[nodiscard]] bool Init(const std::filesystem::path& shaderDir, std::string& error);
    /// Deletes every GL object (context current).
    void Release();
    /// True between a successful Init and Release.
    bool Ready() const { return mesh_.Ready(); }

    /// Draws `camera`'s view of `world` into a target of `width` x `height` pixels.
    /// `first`: the first camera of the frame (it draws the sky). Adds its draw
    /// calls and the renderers it left out (outside the view) to `stats`.
    void Draw(const World& world, const Camera& camera, const PoseSolver& poses, const TrailTracker& trails,
              int width, int height, bool first, RenderStats& stats);

    /// The light and air every camera is drawn with.
    const SceneLighting& Lighting() const { return lighting_; }

private:
    /// One mesh to draw in a pass.
    struct Item {
        const GpuMesh* mesh = nullptr;
        Mat4 model{1.0f};
        Color color;
        float depth = 0.0f; ///< along the camera's view (blended meshes are drawn far to near)
        bool flash = false;
    };
    /// The camera's matrices for one Draw.
    struct View {
        Mat4 view{1.0f};
        Mat4 viewProj{1.0f};
        Vec3 eye{0.0f};
    };
    struct Passes {
        std::vector<Item> opaque, blobs, blended;
    };

    static View ViewOf(const Camera& camera, int width, int height);
    Passes SortIntoPasses(const World& world, const Camera& camera, const PoseSolver& poses, const View& view,
                          RenderStats& stats);
    // The passes, in the order Draw runs them; each sets the GL state it needs
    // on top of what the one before it left.
    void DrawOpaque(const View& view, const std::vector<Item>& items);
    void DrawSky(const View& view);
    void DrawBlobs(const View& view, const std::vector<Item>& items);
    void DrawBlended(const View& view, const std::vector<Item>& items);
    void DrawTrails(const View& view, const Camera& camera, const TrailTracker& trails);
    void DrawWorldImages(const View& view, const std::vector<WorldImageItem>& images);
    void RestoreState();

    void DrawMesh(GlProgram& p, const Item& item);
    void SetFrameUniforms(GlProgram& p, const Mat4& viewProj, const Vec3& eye);
    void SetModel(GlProgram& p, const Mat4& model);
    const GpuMesh* MeshFor(int kind, const std::string& asset);

    SceneLighting lighting_;
    GlProgram mesh_, blob_, image_, sky_;
    GpuMesh box_, sphere_, capsule_, plane_, blobQuad_, quad_;
    unsigned skyVao_ = 0;
    int calls_ = 0; ///< draw calls of the Draw in progress
    std::set<std::string, std::less<>> warnedMeshes_;
};

} // namespace platform
