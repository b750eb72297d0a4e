#include "platform/navigation/NavMeshBuilder.h"

#include "platform/core/Log.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace platform {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}

namespace {

constexpr unsigned short kWalkableFlag = 1; // every polygon carries it; the default query filter includes it
constexpr int kMaxVertsPerPoly = 6;

// Recast reports its own failures through the context; they become error lines.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR)
            Log::Error("navigation mesh build: " + std::string(msg, static_cast<size_t>(len)));
    }
};

struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

struct Aabb {
    Vec3 min{1e30f};
    Vec3 max{-1e30f};
    void Add(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    bool OverlapsXZ(const Vec3& bmin, const Vec3& bmax) const {
        return min.x <= bmax.x && max.x >= bmin.x && min.z <= bmax.z && max.z >= bmin.z;
    }
};

// A walkable box as twelve triangles wound so that every normal points out of
// the box, whatever its transform (a mirrored scale flips the winding).
struct GroundMesh {
    Aabb bounds;
    std::vector<float> verts; // 8 corners
    std::vector<int> tris;    // 12 triangles
};

GroundMesh MakeGround(const std::array<Vec3, 8>& c) {
    static constexpr int kFaces[6][4] = {
        {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5},
    };
    GroundMesh g;
    Vec3 centre(0.0f);
    for (const Vec3& p : c) {
        g.bounds.Add(p);
        centre += p / 8.0f;
        g.verts.insert(g.verts.end(), {p.x, p.y, p.z});
    }
    auto addTri = [&](int a, int b, int d) {
        const Vec3 n = glm::cross(c[static_cast<size_t>(b)] - c[static_cast<size_t>(a)],
                                  c[static_cast<size_t>(d)] - c[static_cast<size_t>(a)]);
        const Vec3 mid =
            (c[static_cast<size_t>(a)] + c[static_cast<size_t>(b)] + c[static_cast<size_t>(d)]) / 3.0f;
        if (glm::dot(n, mid - centre) < 0.0f) std::swap(b, d);
        g.tris.insert(g.tris.end(), {a, b, d});
    };
    for (const auto& f : kFaces) {
        addTri(f[0], f[1], f[2]);
        addTri(f[0], f[2], f[3]);
    }
    return g;
}

// An obstacle as its footprint on the ground plane (convex hull of the
// corners) and its height range.
struct ObstacleShape {
    Aabb bounds;
    std::vector<float> hull; // x, y, z triples; y unused
};

float Cross2(const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

ObstacleShape MakeObstacle(const std::array<Vec3, 8>& c) {
    ObstacleShape o;
    std::vector<Vec2> pts;
    for (const Vec3& p : c) {
        o.bounds.Add(p);
        pts.emplace_back(p.x, p.z);
    }
    std::sort(pts.begin(), pts.end(),
              [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Vec2> hull(pts.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) { // lower half
        while (k >= 2 && Cross2(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f)
            --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) { // upper half
        while (k >= t && Cross2(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0.0f)
            --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k > 1 ? k - 1 : k);
    for (const Vec2& p : hull)
        o.hull.insert(o.hull.end(), {p.x, 0.0f, p.y});
    return o;
}

struct TileData {
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
};

// One tile, following the usual Recast pipeline: rasterise the ground, filter
// spans an agent cannot stand on, carve the obstacles, shrink by the agent
// radius, partition into regions, trace contours, make polygons and their
// height detail, and pack them for Detour.
bool BuildTile(BuildContext& ctx, const NavMeshSettings& s, const rcConfig& base, int tx, int ty,
               const Vec3& origin, const Aabb& worldBounds, const std::vector<GroundMesh>& ground,
               const std::vector<ObstacleShape>& obstacles, TileData& out) {
    rcConfig cfg = base;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    cfg.bmin[0] = origin.x + static_cast<float>(tx) * tileWorld;
    cfg.bmin[1] = worldBounds.min.y;
    cfg.bmin[2] = origin.z + static_cast<float>(ty) * tileWorld;
    cfg.bmax[0] = cfg.bmin[0] + tileWorld;
    cfg.bmax[1] = worldBounds.max.y;
    cfg.bmax[2] = cfg.bmin[2] + tileWorld;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] -= border;
    cfg.bmin[2] -= border;
    cfg.bmax[0] += border;
    cfg.bmax[2] += border;
    const Vec3 tmin(cfg.bmin[0], cfg.bmin[1], cfg.bmin[2]);
    const Vec3 tmax(cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]);

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    bool any = false;
    std::vector<unsigned char> areas;
    for (const GroundMesh& g : ground) {
        if (!g.bounds.OverlapsXZ(tmin, tmax)) continue;
        const int nt = static_cast<int>(g.tris.size() / 3);
        areas.assign(static_cast<size_t>(nt), 0);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), 8, g.tris.data(), nt,
                                areas.data());
        if (!rcRasterizeTriangles(&ctx, g.verts.data(), 8, g.tris.data(), areas.data(), nt, *solid,
                                  cfg.walkableClimb))
            return false;
        any = true;
    }
    if (!any) return true; // no ground here: an empty tile
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return false;
    solid.reset();

    // An obstacle blocks every floor from agentHeight below its bottom (an
    // agent cannot pass under it) up to its top (its own roof is no floor).
    for (const ObstacleShape& o : obstacles) {
        if (!o.bounds.OverlapsXZ(tmin, tmax) || o.hull.size() < 9) continue;
        rcMarkConvexPolyArea(&ctx, o.hull.data(), static_cast<int>(o.hull.size() / 3),
                             o.bounds.min.y - s.agentHeight, o.bounds.max.y + cfg.ch, RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return false;
    if (cset->nconts == 0) return true;
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    if (pmesh->npolys == 0) return true;
    if (pmesh->nverts >= 0xffff) {
        Log::Error("navigation mesh build: a tile has too many vertices; lower NavMeshSettings.tileSize");
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_NULL_AREA ? 0 : kWalkableFlag;

    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof(p));
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tx;
    p.tileY = ty;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        Log::Error("navigation mesh build: Detour refused the data of a tile");
        return false;
    }
    out.polygons = pmesh->npolys;
    return true;
}

unsigned NextPow2(unsigned v) {
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

int Log2(unsigned v) {
    int r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

} // namespace

namespace {

// --- Reusing earlier builds ---------------------------------------------------
// Every level start builds its mesh from the same boxes, and a build is a
// pure function of the boxes and the settings: the tiles of a successful
// build are kept as Detour made them (before the mesh linked them up) and a
// later identical request gets a new mesh made of copies of those tiles,
// added in the same order, so its polygon references match a fresh build's.
// The key is the exact bits of every input (no collisions are possible: the
// hash only picks the bucket, the stored key is compared in full).

struct CachedTile {
    std::vector<unsigned char> data;
    int polygons = 0;
};

struct CachedMesh {
    std::uint64_t hash = 0;
    std::vector<float> key;
    dtNavMeshParams params{};
    std::vector<CachedTile> tiles;
    std::uint64_t lastUse = 0;
};

constexpr size_t kCachedMeshes = 4; // a few levels' worth; the least recently used goes first

struct MeshCache {
    std::mutex mutex; // builds run on the main thread, but any world may build
    std::vector<CachedMesh> meshes;
    std::uint64_t uses = 0;
};

MeshCache& Cache() {
    static MeshCache cache;
    return cache;
}

/// Everything a build reads, as floats: the build settings, then the boxes.
std::vector<float> BuildKey(const NavMeshSettings& s, const NavBuildInput& input) {
    std::vector<float> key{s.cellSize,
                           s.cellHeight,
                           static_cast<float>(s.tileSize),
                           s.agentRadius,
                           s.agentHeight,
                           s.agentMaxClimb,
                           s.agentMaxSlope,
                           s.minRegionSize,
                           s.mergeRegionSize,
                           s.maxEdgeLength,
                           s.maxEdgeError,
                           s.detailSampleDistance,
                           s.detailSampleMaxError,
                           static_cast<float>(input.walkable.size()),
                           static_cast<float>(input.obstacles.size())};
    key.reserve(key.size() + (input.walkable.size() + input.obstacles.size()) * 24);
    for (const auto* boxes : {&input.walkable, &input.obstacles})
        for (const auto& corners : *boxes)
            for (const Vec3& c : corners)
                key.insert(key.end(), {c.x, c.y, c.z});
    return key;
}

std::uint64_t Fnv1a(const std::vector<float>& key) {
    std::uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
    for (size_t i = 0, n = key.size() * sizeof(float); i < n; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

bool SameKey(const std::vector<float>& a, const std::vector<float>& b) {
    // Bitwise: -0 and 0 differ, and a NaN matches only itself.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

/// A new mesh made of copies of the cached tiles, or an empty result if
/// Detour refuses them (the caller then builds afresh).
NavBuildResult FromCache(const CachedMesh& cached) {
    NavBuildResult result;
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&cached.params))) return result;
    for (const CachedTile& tile : cached.tiles) {
        const int size = static_cast<int>(tile.data.size());
        auto* data = static_cast<unsigned char*>(dtAlloc(tile.data.size(), DT_ALLOC_PERM));
        if (!data) return NavBuildResult{};
        std::memcpy(data, tile.data.data(), tile.data.size());
        if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return NavBuildResult{};
        }
        ++result.tiles;
        result.polygons += tile.polygons;
    }
    result.mesh = std::move(mesh);
    result.reused = true;
    return result;
}

/// Builds afresh; on success the pristine tiles are copied into `keep`.
NavBuildResult BuildFresh(const NavMeshSettings& s, const NavBuildInput& input, CachedMesh* keep);

} // namespace

NavBuildResult NavMeshBuilder::Build(const NavMeshSettings& s, const NavBuildInput& input) {
    if (input.walkable.empty()) return NavBuildResult{};
    std::vector<float> key = BuildKey(s, input);
    const std::uint64_t hash = Fnv1a(key);
    MeshCache& cache = Cache();
    {
        std::lock_guard lock(cache.mutex);
        for (CachedMesh& cached : cache.meshes)
            if (cached.hash == hash && SameKey(cached.key, key)) {
                cached.lastUse = ++cache.uses;
                NavBuildResult reused = FromCache(cached);
                if (reused.mesh) return reused;
            }
    }
    CachedMesh fresh;
    NavBuildResult result = BuildFresh(s, input, &fresh);
    if (!result.mesh) return result; // failures and empty meshes are not kept: they are cheap or rare
    fresh.hash = hash;
    fresh.key = std::move(key);
    std::lock_guard lock(cache.mutex);
    fresh.lastUse = ++cache.uses;
    if (cache.meshes.size() < kCachedMeshes) {
        cache.meshes.push_back(std::move(fresh));
    } else {
        auto oldest =
            std::min_element(cache.meshes.begin(), cache.meshes.end(),
                             [](const CachedMesh& a, const CachedMesh& b) { return a.lastUse < b.lastUse; });
        *oldest = std::move(fresh);
    }
    return result;
}

namespace {

NavBuildResult BuildFresh(const NavMeshSettings& s, const NavBuildInput& input, CachedMesh* keep) {
    NavBuildResult result;
    if (input.walkable.empty()) return result;
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || s.tileSize < 8 || !(s.agentHeight > 0.0f) ||
        s.agentRadius < 0.0f || s.agentMaxClimb < 0.0f) {
        result.error =
            "navigation mesh build: invalid settings (cell sizes, tile size and agent height must be "
            "positive)";
        return result;
    }

    std::vector<GroundMesh> ground;
    Aabb bounds;
    for (const auto& corners : input.walkable) {
        ground.push_back(MakeGround(corners));
        bounds.Add(ground.back().bounds.min);
        bounds.Add(ground.back().bounds.max);
    }
    std::vector<ObstacleShape> obstacles;
    for (const auto& corners : input.obstacles)
        obstacles.push_back(MakeObstacle(corners));
    bounds.min.y -= 1.0f;
    bounds.max.y += s.agentHeight + 1.0f;

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = s.maxEdgeError;
    const float minRegion = s.minRegionSize / s.cellSize;
    const float mergeRegion = s.mergeRegionSize / s.cellSize;
    cfg.minRegionArea = static_cast<int>(minRegion * minRegion);
    cfg.mergeRegionArea = static_cast<int>(mergeRegion * mergeRegion);
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.tileSize = s.tileSize;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;

    const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;
    const int tilesX = std::max(1, static_cast<int>(std::ceil((bounds.max.x - bounds.min.x) / tileWorld)));
    const int tilesZ = std::max(1, static_cast<int>(std::ceil((bounds.max.z - bounds.min.z) / tileWorld)));
    // A 32-bit polygon reference splits 22 bits between tile and polygon indices.
    const int tileBits = Log2(NextPow2(static_cast<unsigned>(tilesX * tilesZ)));
    if (tileBits > 14) {
        result.error = "navigation mesh build: the level needs " + std::to_string(tilesX * tilesZ) +
                       " tiles, more than a mesh holds; raise NavMeshSettings.tileSize or cellSize";
        return result;
    }
    const int polyBits = 22 - tileBits;

    NavMeshPtr mesh(dtAllocNavMesh());
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    params.orig[0] = bounds.min.x;
    params.orig[1] = bounds.min.y;
    params.orig[2] = bounds.min.z;
    params.tileWidth = tileWorld;
    params.tileHeight = tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        result.error = "navigation mesh build: could not set up the mesh";
        return result;
    }

    BuildContext ctx;
    for (int ty = 0; ty < tilesZ; ++ty) {
        for (int tx = 0; tx < tilesX; ++tx) {
            TileData tile;
            if (!BuildTile(ctx, s, cfg, tx, ty, bounds.min, bounds, ground, obstacles, tile)) {
                result.error = "navigation mesh build: tile " + std::to_string(tx) + "," +
                               std::to_string(ty) + " failed";
                return result;
            }
            if (!tile.data) continue;
            if (tile.polygons >= params.maxPolys) {
                dtFree(tile.data);
                result.error =
                    "navigation mesh build: a tile has more polygons than a mesh of this many tiles "
                    "holds; lower NavMeshSettings.tileSize";
                return result;
            }
            // Kept before Detour links the tile up (it writes links into the data).
            keep->tiles.push_back(
                {std::vector<unsigned char>(tile.data, tile.data + tile.size), tile.polygons});
            if (dtStatusFailed(mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(tile.data);
                result.error = "navigation mesh build: Detour refused a tile";
                return result;
            }
            ++result.tiles;
            result.polygons += tile.polygons;
        }
    }
    if (result.tiles > 0) result.mesh = std::move(mesh);
    keep->params = params;
    return result;
}

} // namespace

} // namespace platform
