#include "platform/render/SceneRenderer.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/PoseSolver.h"
#include "platform/render/ProceduralPose.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/TrailTracker.h"
#include "platform/render/WorldImageList.h"
#include "platform/ui/Image.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

namespace platform {
namespace {

/// Cells per side of the sky's grid (its colour is worked out per vertex).
constexpr int kSkyGrid = 16;

/// The six planes of a view (x, y, z: normal pointing inwards; w: offset).
using Frustum = std::array<Vec4, 6>;

// A point is inside when -w <= x, y, z <= w in clip space; each inequality becomes one plane, such
// as row 3 + row 0 for the left side. Dividing by the normal's length makes the plane test give a
// distance in world units, which InView compares with a radius.
Frustum FrustumOf(const Mat4& viewProj) {
    const Mat4 m = glm::transpose(viewProj); // rows of viewProj as columns
    Frustum f = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (Vec4& p : f)
        p /= glm::length(Vec3(p));
    return f;
}

/// The radius round a built-in mesh's origin that holds all of it, in its own units.
float BoundingRadius(int kind) {
    // The half diagonals are rounded up (0.8660 to 0.867, 7.0711 to 7.08, 0.7071 to 0.71), so
    // rounding cannot cull a mesh whose corner just touches the view.
    switch (static_cast<MeshRef::Kind>(kind)) {
    case MeshRef::Kind::Box:
        return 0.867f; // half the unit cube's diagonal
    case MeshRef::Kind::Sphere:
        return 0.5f;
    case MeshRef::Kind::Capsule:
        return 1.0f; // 2 tall
    case MeshRef::Kind::Plane:
        return 7.08f; // 10 x 10
    default:
        return 0.71f; // the unit squares (blob)
    }
}

/// False when the mesh's bounding sphere lies wholly outside one of the planes.
bool InView(const Frustum& f, const Mat4& model, float radius) {
    // The largest axis scale is applied to the whole sphere: a box scaled 2, 1, 1 gets radius
    // 0.867 * 2 = 1.734 and is dropped only when its centre is farther than that outside a plane.
    // The test may keep a mesh that is just out of view.
    const Vec3 centre(model[3]);
    const float scale =
        std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    const float r = radius * scale;
    for (const Vec4& p : f)
        if (glm::dot(Vec3(p), centre) + p.w < -r) return false;
    return true;
}

/// The blob shadow keeps a little of its material's hue and most of its alpha.
Color BlobColor(const Color& c) {
    // A material alpha of 0.8 gives a shadow alpha of 0.55 * 0.8 = 0.44, so a giant that fades
    // takes its shadow with it.
    return {c.r * 0.12f, c.g * 0.12f, c.b * 0.12f, 0.55f * c.a};
}

} // namespace

bool SceneRenderer::Init(const std::filesystem::path& shaderDir, std::string& error) {
    // Lets Init run again without leaking the earlier objects; the same call after a failed build
    // drops the programs that did succeed.
    Release();
    if (!mesh_.Build(shaderDir, "mesh.vert", "mesh.frag", error) ||
        !blob_.Build(shaderDir, "mesh.vert", "blob.frag", error) ||
        !image_.Build(shaderDir, "mesh.vert", "image.frag", error) ||
        !sky_.Build(shaderDir, "sky.vert", "sky.frag", error)) {
        Release();
        return false;
    }
    box_.Upload(PrimitiveMesh::Box());
    sphere_.Upload(PrimitiveMesh::Sphere());
    capsule_.Upload(PrimitiveMesh::Capsule());
    plane_.Upload(PrimitiveMesh::Plane());
    blobQuad_.Upload(PrimitiveMesh::Blob());
    quad_.Upload(PrimitiveMesh::Quad());
    // The core profile refuses to draw without a vertex array bound, even for the sky, which has
    // no vertex buffer; this empty one serves for that.
    glGenVertexArrays(1, &skyVao_);
    return true;
}

void SceneRenderer::Release() {
    for (GlProgram* p : {&mesh_, &blob_, &image_, &sky_})
        p->Release();
    for (GpuMesh* m : {&box_, &sphere_, &capsule_, &plane_, &blobQuad_, &quad_})
        m->Release();
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    skyVao_ = 0;
}

// Returns null for a mesh that cannot be drawn, and Draw skips the item. The pointers refer to
// this object's own meshes.
const GpuMesh* SceneRenderer::MeshFor(int kind, const std::string& asset) {
    switch (static_cast<MeshRef::Kind>(kind)) {
    case MeshRef::Kind::Box:
        return &box_;
    case MeshRef::Kind::Sphere:
        return &sphere_;
    case MeshRef::Kind::Capsule:
        return &capsule_;
    case MeshRef::Kind::Plane:
        return &plane_;
    case MeshRef::Kind::Asset:
        if (asset == "Blob") return &blobQuad_;
        // insert reports true only for a new name, so an unknown mesh is logged once and not every
        // frame.
        if (warnedMeshes_.insert(asset).second)
            Log::Info("warning: no mesh named \"" + asset + "\"; its renderers are not drawn");
        return nullptr;
    case MeshRef::Kind::None:
        break;
    }
    return nullptr;
}

// Uniforms go to the current program, so Use comes first. Emission is reset to 0 here; a pass that
// wants it must set it after this call.
void SceneRenderer::SetFrameUniforms(GlProgram& p, const Mat4& viewProj, const Vec3& eye) {
    const SceneLighting& l = lighting_;
    p.Use();
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(p.Uniform("uSunDirection"), 1, glm::value_ptr(l.sunDirection));
    glUniform3fv(p.Uniform("uSunColor"), 1, glm::value_ptr(l.sunColor));
    glUniform3fv(p.Uniform("uSkyAmbient"), 1, glm::value_ptr(l.skyAmbient));
    glUniform3fv(p.Uniform("uGroundAmbient"), 1, glm::value_ptr(l.groundAmbient));
    glUniform3fv(p.Uniform("uCameraPosition"), 1, glm::value_ptr(eye));
    glUniform3fv(p.Uniform("uFogColor"), 1, glm::value_ptr(l.fogColor));
    glUniform3f(p.Uniform("uFogParams"), l.fogStart, l.fogEnd, l.fogStrength);
    glUniform1f(p.Uniform("uEmissive"), 0.0f);
}

namespace {

/// Normals to world space: the inverse transpose, or, for an object flattened
/// along an axis (a blob or a box scaled to 0 in y), its rotation with the lost
/// axis rebuilt from the other two, so a flat object is still lit and finite.
glm::mat3 NormalMatrix(const Mat4& model) {
    const glm::mat3 m(model);
    // The inverse transpose keeps normals perpendicular under uneven scale, but needs an
    // invertible matrix; a determinant this close to zero would give huge or infinite values.
    if (std::abs(glm::determinant(m)) > 1e-12f) return glm::transpose(glm::inverse(m));
    glm::mat3 r(1.0f);
    int lost = -1;
    for (int i = 0; i < 3; ++i) {
        const float len = glm::length(m[i]);
        if (len > 1e-6f)
            r[i] = m[i] / len;
        else
            lost = i;
    }
    // The cyclic order keeps the axes right-handed. For a scale of (2, 0, 3) column 1 is lost and
    // becomes column 2 x column 0, that is z x x = y.
    if (lost >= 0) r[lost] = glm::normalize(glm::cross(r[(lost + 1) % 3], r[(lost + 2) % 3]));
    // With two axes lost, the cross product can be of parallel vectors; normalising that zero
    // vector yields NaN, which is caught here.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(r[c][k])) return glm::mat3(1.0f); // flattened to a line or a point
    return r;
}

} // namespace

// Works on the current program, so SetFrameUniforms for `p` must already have run. It also sets
// the winding for each object, because a mirrored one may come before a normal one.
void SceneRenderer::SetModel(GlProgram& p, const Mat4& model) {
    const glm::mat3 normal = NormalMatrix(model);
    glUniformMatrix4fv(p.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(p.Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normal));
    // A mirrored object (negative scale) turns its faces inside out.
    glFrontFace(glm::determinant(glm::mat3(model)) < 0.0f ? GL_CCW : GL_CW);
}

void SceneRenderer::Draw(const World& world, const Camera& camera, const PoseSolver& poses,
                         const TrailTracker& trails, int width, int height, bool first, RenderStats& stats) {
    if (!Ready() || width <= 0 || height <= 0) return;
    const View view = ViewOf(camera, width, height);
    const Passes passes = SortIntoPasses(world, camera, poses, view, stats);
    calls_ = 0;
    glViewport(0, 0, width, height);
    DrawOpaque(view, passes.opaque);
    if (first) DrawSky(view);
    DrawBlobs(view, passes.blobs);
    DrawBlended(view, passes.blended);
    DrawTrails(view, camera, trails);
    DrawWorldImages(view, WorldImageList::Collect(world, camera, poses));
    RestoreState();
    stats.drawCalls += calls_;
}

SceneRenderer::View SceneRenderer::ViewOf(const Camera& camera, int width, int height) {
    View v;
    v.view = camera.WorldToCameraMatrix();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const Mat4 proj = glm::perspectiveLH_NO(glm::radians(camera.FieldOfView()), aspect, camera.NearClip(),
                                            camera.FarClip());
    v.viewProj = proj * v.view;
    v.eye = camera.Object().Position();
    return v;
}

// The camera's renderers sorted into the passes, with posed matrices and character looks.
SceneRenderer::Passes SceneRenderer::SortIntoPasses(const World& world, const Camera& camera,
                                                    const PoseSolver& poses, const View& view,
                                                    RenderStats& stats) {
    const Frustum frustum = FrustumOf(view.viewProj);
    Passes passes;
    for (const DrawItem& d : DrawList::Collect(world, camera)) {
        const GpuMesh* mesh = MeshFor(static_cast<int>(d.mesh->kind), d.mesh->asset);
        if (!mesh) continue;
        const SceneObject& o = d.renderer->Object();
        Item item;
        item.mesh = mesh;
        item.model = poses.WorldMatrix(o);
        if (!InView(frustum, item.model, BoundingRadius(static_cast<int>(d.mesh->kind)))) {
            ++stats.culled;
            continue;
        }
        const ActorLook look = poses.LookOf(o);
        item.color = d.material->GetColor();
        item.color.a *= look.alpha;
        item.flash = look.flash;
        item.depth = (view.view * item.model[3]).z;
        if (mesh == &blobQuad_) {
            item.color = BlobColor(item.color);
            item.flash = false; // a shadow does not light up with its giant
            if (item.color.a > 0.0f) passes.blobs.push_back(item);
        } else if (d.transparent || look.alpha < 1.0f) {
            if (item.color.a > 0.0f) passes.blended.push_back(item);
        } else {
            passes.opaque.push_back(item);
        }
    }
    std::stable_sort(passes.blended.begin(), passes.blended.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
    return passes;
}

void SceneRenderer::DrawMesh(GlProgram& p, const Item& item) {
    SetModel(p, item.model);
    Color c = item.color;
    if (item.flash) {
        const Vec3 f = ProceduralPose::FlashColor({c.r, c.g, c.b});
        c = {f.r, f.g, f.b, c.a};
    }
    glUniform4f(p.Uniform("uColor"), c.r, c.g, c.b, c.a);
    item.mesh->Draw();
    ++calls_;
}

// 1. Opaque meshes.
void SceneRenderer::DrawOpaque(const View& view, const std::vector<Item>& items) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    SetFrameUniforms(mesh_, view.viewProj, view.eye);
    for (const Item& item : items)
        DrawMesh(mesh_, item);
}

// 2. The sky, only where the depth buffer is still clear.
void SceneRenderer::DrawSky(const View& view) {
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    sky_.Use();
    const Mat4 inverse = glm::inverse(view.viewProj);
    const SceneLighting& l = lighting_;
    glUniformMatrix4fv(sky_.Uniform("uInverseViewProj"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform1i(sky_.Uniform("uGrid"), kSkyGrid);
    glUniform3fv(sky_.Uniform("uCameraPosition"), 1, glm::value_ptr(view.eye));
    glUniform3fv(sky_.Uniform("uSunDirection"), 1, glm::value_ptr(l.sunDirection));
    glUniform3fv(sky_.Uniform("uHorizonColor"), 1, glm::value_ptr(l.horizonColor));
    glUniform3fv(sky_.Uniform("uZenithColor"), 1, glm::value_ptr(l.zenithColor));
    glUniform3fv(sky_.Uniform("uBelowColor"), 1, glm::value_ptr(l.belowColor));
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, kSkyGrid * kSkyGrid * 6);
    ++calls_;
}

// 3. Blob shadows, laid over the ground without fighting it for depth. The
// blending and read-only depth set here stay on for the passes after it.
void SceneRenderer::DrawBlobs(const View& view, const std::vector<Item>& items) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    if (items.empty()) return;
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -4.0f);
    SetFrameUniforms(blob_, view.viewProj, view.eye);
    for (const Item& item : items)
        DrawMesh(blob_, item);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// 4. Blended meshes, far to near, front faces only.
void SceneRenderer::DrawBlended(const View& view, const std::vector<Item>& items) {
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    SetFrameUniforms(mesh_, view.viewProj, view.eye);
    for (const Item& item : items)
        DrawMesh(mesh_, item);
}

// 5. Bullet trails: thin glowing streaks.
void SceneRenderer::DrawTrails(const View& view, const Camera& camera, const TrailTracker& trails) {
    glDisable(GL_CULL_FACE);
    bool trailUniforms = false;
    for (const TrailSegment& t : trails.Segments()) {
        if (!camera.SeesLayer(t.layer)) continue;
        const Vec3 axis = t.to - t.from;
        const float length = glm::length(axis);
        if (length < 1e-4f) continue;
        const Vec3 z = axis / length;
        const Vec3 up = std::abs(z.y) > 0.95f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 x = glm::normalize(glm::cross(up, z));
        const Vec3 y = glm::cross(z, x);
        Mat4 model(1.0f);
        model[0] = Vec4(x * TrailTracker::Width, 0.0f);
        model[1] = Vec4(y * TrailTracker::Width, 0.0f);
        model[2] = Vec4(z * length, 0.0f);
        model[3] = Vec4((t.from + t.to) * 0.5f, 1.0f);
        if (!trailUniforms) {
            SetFrameUniforms(mesh_, view.viewProj, view.eye);
            glUniform1f(mesh_.Uniform("uEmissive"), 1.0f);
            trailUniforms = true;
        }
        Item item;
        item.mesh = &box_;
        item.model = model;
        item.color = {1.0f, 0.86f, 0.45f, 0.75f};
        DrawMesh(mesh_, item);
    }
    if (trailUniforms) glUniform1f(mesh_.Uniform("uEmissive"), 0.0f);
}

// 6. World-space images (health bars), holders far to near, siblings in order.
void SceneRenderer::DrawWorldImages(const View& view, const std::vector<WorldImageItem>& images) {
    if (images.empty()) return;
    SetFrameUniforms(image_, view.viewProj, view.eye);
    glDepthFunc(GL_LEQUAL);
    glUniform1i(image_.Uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    for (const WorldImageItem& w : images) {
        SetModel(image_, w.model);
        // A sprite is stretched over the quad; an empty or unknown one leaves a plain rectangle.
        const SpriteTexture* sprite = w.image->sprite.empty() ? nullptr : SpriteLibrary::Get(w.image->sprite);
        glBindTexture(GL_TEXTURE_2D, sprite ? sprite->texture : 0);
        glUniform1i(image_.Uniform("uUseTexture"), sprite ? 1 : 0);
        const Vec4 c = w.image->color;
        glUniform4f(image_.Uniform("uColor"), c.r, c.g, c.b, c.a);
        glUniform1f(image_.Uniform("uFill"), w.fill);
        glUniform1i(image_.Uniform("uFillOrigin"), w.image->fillOrigin == 1 ? 1 : 0);
        glUniform1i(image_.Uniform("uMirror"), w.mirror ? 1 : 0);
        quad_.Draw();
        ++calls_;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The state the next camera and the UI expect to find.
void SceneRenderer::RestoreState() {
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

} // namespace platform
