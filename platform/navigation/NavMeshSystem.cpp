#include "platform/navigation/NavMeshSystem.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshBuilder.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr int kQueryNodes = 2048;
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxPathCorners = 256;
// An agent this close to the end of its path has arrived, even with a
// stopping distance of 0: the last centimetres take the crowd's slow-down a
// long time.
constexpr float kArriveTolerance = 0.1f;
// A path whose end lies further than this from the destination is partial.
constexpr float kPartialTolerance = 0.1f;
// The close-first search for the mesh near a point (NearestCloseFirst)
// starts with a box this many metres wide each side of it, and trusts an
// answer only this much inside the box's edge.
constexpr float kFirstSearchHalfWidth = 1.5f;
constexpr float kSearchMargin = 0.01f;
// A new destination closer than this to the current one moves the end of the path.
constexpr float kNudgeDistance = 1.0f;
// Object moves smaller than this are rounding in the transform, not code moving it.
constexpr float kMovedTolerance = 1e-3f;
// Neighbours are looked for within this many radii. Detour keeps the first
// 32 agents its proximity grid returns for the square of that range, in grid
// order, and only then picks the nearest six: the square must hold fewer than
// 32 agents even when they press together, or an agent's nearest neighbours
// can be left out and agents walk into each other (12 radii with a 6 m grid
// stacked crowds of 40). Four radii still see every agent that can be reached
// within the avoidance horizon at walking speed.
constexpr float kNeighbourRangeInRadii = 4.0f;
// The proximity grid's cell is this many times the largest agent radius: an
// agent then lies in at most four cells, the room Detour's grid has per agent
// (more are silently dropped), and a range query covers few cells.
constexpr float kGridCellInRadii = 2.0f;
// Detour sizes its neighbour grid's hash table from the crowd's capacity (four
// entries a slot, the room an agent takes); a table near full makes every
// neighbour search walk long chains of other cells' entries. The crowd
// therefore grows once half its slots are taken, so the table stays at most
// half full whatever the crowd's size.
constexpr int kSlotsPerAgent = 2;

struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

Vec3 ToVec(const float* v) {
    return Vec3(v[0], v[1], v[2]);
}

std::string Describe(const Vec3& p) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return buf;
}

std::string AgentName(const NavMeshAgent& agent) {
    return "NavMeshAgent on \"" + agent.Object().Name() + "\"";
}

} // namespace

float NavPath::Length() const {
    float d = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i)
        d += Distance(corners[i - 1], corners[i]);
    return d;
}

// [SECTION] State

struct NavMeshSystem::Impl {
    NavMeshSettings settings;
    NavMeshBuildReport report;
    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    int capacity = 0;
    int placed = 0;                     // agents in the crowd
    float gridRadius = 0.5f;            // the agent radius the crowd's neighbour grid was made for
    std::vector<NavMeshAgent*> agents;  // registered (enabled), in registration order
    std::vector<NavMeshAgent*> byIndex; // crowd slot -> agent
    bool geometryDirty = false;
    // Detour's height detail lies one cell height above the voxelised floor;
    // objects stand on the floor itself.
    float lift = 0.0f;

    Vec3 ToMesh(const Vec3& world) const { return world + Vec3(0.0f, lift, 0.0f); }
    Vec3 ToWorld(const Vec3& mesh) const { return mesh - Vec3(0.0f, lift, 0.0f); }

    // Looks up the mesh near world point `world`; `out` is in mesh space.
    // Searched close first (see NearestInBox): the answer is the one a
    // search of the whole box gives.
    bool FindNearest(const Vec3& world, const Vec3& extents, dtPolyRef* ref, Vec3* out,
                     bool wholeBox = false) const {
        if (!query) return false;
        const Vec3 p = ToMesh(world);
        Vec3 nearest;
        const dtPolyRef r =
            wholeBox ? NearestInBox(p, extents, &nearest, nullptr) : NearestCloseFirst(p, extents, &nearest);
        if (r == 0) return false;
        // Detour picks among polygons whose bounds touch the box, so the
        // point it returns can lie outside the box: that is no hit.
        const Vec3 d = glm::abs(nearest - p);
        if (d.x > extents.x || d.y > extents.y || d.z > extents.z) return false;
        *ref = r;
        *out = nearest;
        return true;
    }

    // The search for the mesh near a destination, remembered: giants are
    // sent to the same few buildings over and over (every giant of a level
    // at once when they all choose again), and the same point with the same
    // extents on the same mesh always gives the same answer. Direct-mapped
    // by the point's and the extents' bits; a new mesh forgets everything.
    struct Remembered {
        bool used = false;
        bool found = false;
        Vec3 at{0.0f}, extents{0.0f};
        dtPolyRef ref = 0;
        Vec3 point{0.0f};
    };
    static constexpr std::size_t kRemembered = 256;
    mutable std::array<Remembered, kRemembered> remembered{};

    static bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    bool FindDestination(const Vec3& world, const Vec3& extents, dtPolyRef* ref, Vec3* out) const {
        std::uint32_t bits[6];
        std::memcpy(bits, &world, sizeof world);
        std::memcpy(bits + 3, &extents, sizeof extents);
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t b : bits)
            h = (h ^ b) * 1099511628211ull;
        Remembered& r = remembered[static_cast<std::size_t>(h ^ (h >> 29)) % kRemembered];
        if (!r.used || !SameBits(r.at, world) || !SameBits(r.extents, extents)) {
            r.used = true;
            r.at = world;
            r.extents = extents;
            r.found = FindNearest(world, extents, &r.ref, &r.point);
        }
        if (!r.found) return false;
        *ref = r.ref;
        *out = r.point;
        return true;
    }

    void ForgetDestinations() { remembered.fill(Remembered{}); }

    // Detour's nearest polygon among those whose bounds touch the box of
    // `extents` round `center` (mesh space): the one with the smallest
    // distance as Detour measures it (squared; a point right above or below
    // a polygon counts only the height beyond the mesh's climb), the first
    // found among equals. `distance` gets that measure.
    dtPolyRef NearestInBox(const Vec3& center, const Vec3& extents, Vec3* nearest, float* distance) const {
        const float c[3] = {center.x, center.y, center.z};
        const float e[3] = {extents.x, extents.y, extents.z};
        float point[3];
        dtPolyRef r = 0;
        bool over = false;
        if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &r, point, &over)) || r == 0) return 0;
        *nearest = ToVec(point);
        if (distance) {
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            mesh->getTileAndPolyByRefUnsafe(r, &tile, &poly);
            const Vec3 diff = center - *nearest;
            if (over) {
                const float h = std::abs(diff.y) - tile->header->walkableClimb;
                *distance = h > 0.0f ? h * h : 0.0f;
            } else {
                *distance = glm::dot(diff, diff);
            }
        }
        return r;
    }

    // The search of a large box, close first. A box of the same height but
    // only `s` wide is searched first. A polygon it leaves out lies beyond
    // it across, entirely more than s from the centre along x or z, so it
    // is at least that far away by Detour's measure too (the centre is not
    // above it). When the box's best lies nearer than that, nothing the
    // whole box adds can beat it or tie with it, and the polygons both
    // searches see come in the same order (the same tiles row by row, each
    // tile's tree in order): the whole box would answer the same. Otherwise
    // the box widens to just past that best; then to the whole box.
    dtPolyRef NearestCloseFirst(const Vec3& center, const Vec3& extents, Vec3* nearest) const {
        const float full = std::min(extents.x, extents.z);
        float s = kFirstSearchHalfWidth;
        while (s < full) {
            float best = 0.0f;
            const dtPolyRef r = NearestInBox(center, Vec3(s, extents.y, s), nearest, &best);
            // The margin covers the rounding of the polygons' closest points.
            const float sure = s - kSearchMargin;
            if (r != 0 && best < sure * sure) return r;
            s = r != 0 ? std::max(2.0f * s, std::sqrt(best) + 2.0f * kSearchMargin) : 4.0f * s;
        }
        return NearestInBox(center, extents, nearest, nullptr);
    }

    // Separation spreads walking agents out; near the destination or at rest
    // it would keep pushing neighbours off their goals, so it is left out there.
    dtCrowdAgentParams ParamsFor(const NavMeshAgent& a, float maxSpeed, bool separate) const {
        dtCrowdAgentParams p;
        std::memset(&p, 0, sizeof(p));
        p.radius = std::max(0.01f, a.radius);
        p.height = std::max(0.01f, a.height);
        p.maxAcceleration = std::max(0.0f, a.acceleration);
        p.maxSpeed = maxSpeed;
        p.collisionQueryRange = p.radius * kNeighbourRangeInRadii;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | (separate ? DT_CROWD_SEPARATION : 0);
        p.obstacleAvoidanceType = static_cast<unsigned char>(std::clamp(settings.avoidanceQuality, 0, 3));
        p.queryFilterType = 0;
        return p;
    }

    // (Re)creates the crowd on the current mesh; every agent in it is dropped.
    void InitCrowd(int newCapacity) {
        gridRadius = LargestRadius();
        for (NavMeshAgent* a : agents)
            a->crowdIndex_ = -1;
        capacity = newCapacity;
        placed = 0;
        if (!crowd) crowd.reset(dtAllocCrowd());
        // Detour makes its grid cell three times the radius it is given and
        // its off-mesh recovery search (2, 1.5, 2) times it; the cell comes
        // from the agents, the search keeps the size the settings ask for.
        crowd->init(capacity, gridRadius * kGridCellInRadii / 3.0f, mesh.get());
        auto* recovery = const_cast<float*>(crowd->getQueryHalfExtents());
        const float r = std::max(0.01f, settings.maxAgentRadius);
        recovery[0] = r * 2.0f;
        recovery[1] = r * 1.5f;
        recovery[2] = r * 2.0f;
        static constexpr unsigned char kDivs[4] = {5, 5, 7, 7};
        static constexpr unsigned char kRings[4] = {2, 2, 2, 3};
        static constexpr unsigned char kDepth[4] = {1, 2, 3, 3};
        for (int q = 0; q < 4; ++q) {
            dtObstacleAvoidanceParams p;
            std::memcpy(&p, crowd->getObstacleAvoidanceParams(0), sizeof(p));
            p.velBias = 0.5f;
            p.adaptiveDivs = kDivs[q];
            p.adaptiveRings = kRings[q];
            p.adaptiveDepth = kDepth[q];
            crowd->setObstacleAvoidanceParams(q, &p);
        }
        byIndex.assign(static_cast<size_t>(capacity), nullptr);
    }

    void Unplace(NavMeshAgent& a) {
        if (a.crowdIndex_ < 0) return;
        if (crowd) crowd->removeAgent(a.crowdIndex_);
        byIndex[static_cast<size_t>(a.crowdIndex_)] = nullptr;
        a.crowdIndex_ = -1;
        --placed;
    }

    int AddToCrowd(NavMeshAgent& a, const Vec3& at) {
        if ((placed + 1) * kSlotsPerAgent > capacity) Grow();
        const dtCrowdAgentParams params = ParamsFor(a, a.speed_, false);
        const float pos[3] = {at.x, at.y, at.z};
        int idx = crowd->addAgent(pos, &params);
        if (idx < 0) { // full after all: more room rather than an agent left out
            Grow();
            idx = crowd->addAgent(pos, &params);
        }
        if (idx >= 0) {
            byIndex[static_cast<size_t>(idx)] = &a;
            ++placed;
        }
        return idx;
    }

    /// The radius the neighbour grid is sized for: the largest agent's.
    float LargestRadius() const {
        float r = std::max(0.01f, settings.agentRadius);
        if (!agents.empty()) {
            r = 0.01f;
            for (const NavMeshAgent* a : agents)
                r = std::max(r, a->radius);
        }
        return r;
    }

    void Grow() { Remake(capacity * 2); }

    // The crowd is made again with room for `newCapacity` agents (a half-full
    // crowd doubles; a larger agent regrids); agents keep their positions,
    // velocities and destinations.
    void Remake(int newCapacity) {
        struct Saved {
            NavMeshAgent* agent;
            Vec3 pos, vel;
        };
        std::vector<Saved> saved;
        for (NavMeshAgent* a : agents)
            if (a->crowdIndex_ >= 0) {
                const dtCrowdAgent* ag = crowd->getAgent(a->crowdIndex_);
                saved.push_back({a, ToVec(ag->npos), ToVec(ag->vel)});
            }
        InitCrowd(newCapacity);
        for (const Saved& s : saved) {
            const int idx = AddToCrowd(*s.agent, s.pos);
            s.agent->crowdIndex_ = idx;
            if (idx < 0) continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(idx);
            ag->vel[0] = s.vel.x;
            ag->vel[1] = s.vel.y;
            ag->vel[2] = s.vel.z;
            if (s.agent->wantsDestination_) Request(*s.agent);
        }
    }

    void WriteObject(NavMeshAgent& a, const Vec3& meshPos) {
        const Vec3 p = ToWorld(meshPos) + Vec3(0.0f, a.baseOffset, 0.0f);
        a.Object().SetPosition(p);
        a.lastWrittenPosition_ = a.Object().Position();
    }

    // Places the agent at the mesh point nearest to `at`; logs once per
    // position when there is none.
    bool Place(NavMeshAgent& a, const Vec3& at) {
        if (!crowd) return false;
        dtPolyRef ref = 0;
        Vec3 p;
        if (!FindNearest(at - Vec3(0.0f, a.baseOffset, 0.0f), settings.placementExtents, &ref, &p)) {
            if (!a.placementFailed_)
                Log::Error(AgentName(a) +
                           " is not on the navigation mesh: nothing walkable within reach of " +
                           Describe(at) + "; it stays where it is until it is warped onto the mesh");
            a.placementFailed_ = true;
            a.lastWrittenPosition_ = a.Object().Position();
            return false;
        }
        const int idx = AddToCrowd(a, p);
        if (idx < 0) {
            Log::Error(AgentName(a) + " could not join the crowd");
            a.placementFailed_ = true;
            a.lastWrittenPosition_ = a.Object().Position();
            return false;
        }
        a.crowdIndex_ = idx;
        a.placementFailed_ = false;
        a.velocity_ = Vec3(0.0f);
        WriteObject(a, p);
        return true;
    }

    // Asks the crowd for a path to the agent's requested target.
    // With `nudge`, a target that moved only a little (a chased player, set
    // again every step) slides the end of the current path along instead of
    // starting a new search each time.
    bool Request(NavMeshAgent& a, bool nudge = false) {
        dtPolyRef ref = 0;
        Vec3 p;
        if (a.crowdIndex_ < 0 || !FindDestination(a.requestedTarget_, settings.destinationExtents, &ref, &p))
            return false;
        const float pos[3] = {p.x, p.y, p.z};
        if (nudge && a.hasPath_ && !a.pathPending_ && a.pathStatus_ == NavPathStatus::Complete &&
            Distance(ToWorld(p), a.destination_) < kNudgeDistance) {
            dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                ag->corridor.moveTargetPosition(pos, query.get(), &filter) &&
                Distance(ToVec(ag->corridor.getTarget()), p) < kPartialTolerance) {
                ag->targetRef = ag->corridor.getLastPoly();
                std::memcpy(ag->targetPos, ag->corridor.getTarget(), sizeof(ag->targetPos));
                a.destination_ = ToWorld(p);
                return true;
            }
        }
        if (!crowd->requestMoveTarget(a.crowdIndex_, ref, pos)) return false;
        a.destination_ = ToWorld(p);
        a.wantsDestination_ = true;
        a.hasPath_ = true;
        a.pathPending_ = true;
        a.pathStatus_ = NavPathStatus::Complete;
        a.remainingDistance_ = Distance(ToVec(crowd->getAgent(a.crowdIndex_)->npos), p);
        return true;
    }

    void ForgetPath(NavMeshAgent& a) {
        a.wantsDestination_ = false;
        a.hasPath_ = false;
        a.pathPending_ = false;
        a.remainingDistance_ = 0.0f;
        a.velocity_ = Vec3(0.0f);
        if (a.crowdIndex_ >= 0 && crowd) {
            crowd->resetMoveTarget(a.crowdIndex_);
            Halt(a.crowdIndex_);
        }
    }

    void Halt(int idx) {
        dtCrowdAgent* ag = crowd->getEditableAgent(idx);
        for (int i = 0; i < 3; ++i)
            ag->vel[i] = ag->nvel[i] = ag->dvel[i] = 0.0f;
    }

    // Path length from the agent through its next corners to the end of its
    // corridor (the last stretch is a straight line when the corners stop short).
    static float Remaining(const dtCrowdAgent& ag) {
        Vec3 p = ToVec(ag.npos);
        float d = 0.0f;
        for (int i = 0; i < ag.ncorners; ++i) {
            const Vec3 c = ToVec(&ag.cornerVerts[i * 3]);
            d += Distance(p, c);
            p = c;
        }
        if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
            d += Distance(p, ToVec(ag.corridor.getTarget()));
        return d;
    }

    void BuildNow(World& world, bool quietWhenEmpty);
};

// [SECTION] Building

NavMeshSystem::NavMeshSystem(NavMeshSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
}

NavMeshSystem::~NavMeshSystem() {
    for (NavMeshAgent* a : impl_->agents) {
        a->crowdIndex_ = -1;
        a->registered_ = false;
    }
}

const NavMeshSettings& NavMeshSystem::Settings() const {
    return impl_->settings;
}
void NavMeshSystem::SetSettings(const NavMeshSettings& settings) {
    impl_->settings = settings;
}
bool NavMeshSystem::HasNavMesh() const {
    return impl_->mesh != nullptr;
}
const NavMeshBuildReport& NavMeshSystem::LastBuild() const {
    return impl_->report;
}
void NavMeshSystem::GeometryChanged() {
    impl_->geometryDirty = true;
}

bool NavMeshSystem::Build(World& world) {
    impl_->BuildNow(world, false);
    return HasNavMesh();
}

void NavMeshSystem::OnSceneLoaded(World& world, const std::string& sceneName) {
    (void)sceneName;
    impl_->BuildNow(world, true);
}

void NavMeshSystem::Impl::BuildNow(World& world, bool quietWhenEmpty) {
    const auto start = std::chrono::steady_clock::now();
    geometryDirty = false;
    NavBuildInput input;
    for (NavGeometry* g : world.FindObjectsOfType<NavGeometry>()) {
        if (!g->IsActiveAndEnabled()) continue;
        (g->kind == NavGeometryKind::Walkable ? input.walkable : input.obstacles)
            .push_back(g->WorldCorners());
    }
    NavBuildResult result = NavMeshBuilder::Build(settings, input);
    NavMeshBuildReport r;
    r.walkableBoxes = static_cast<int>(input.walkable.size());
    r.obstacleBoxes = static_cast<int>(input.obstacles.size());
    r.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!result.error.empty()) {
        Log::Error(result.error + "; the previous navigation mesh stays");
        r.built = mesh != nullptr;
        r.error = result.error;
        report = r;
        return;
    }
    if (!result.mesh && !quietWhenEmpty)
        Log::Error(
            input.walkable.empty()
                ? "navigation mesh: no enabled Walkable NavGeometry on an active object; there is no mesh"
                : "navigation mesh: the Walkable NavGeometry left no room for an agent; there is no mesh");

    // The crowd and query point into the old mesh: they go first.
    crowd.reset();
    query.reset();
    for (NavMeshAgent* a : agents)
        a->crowdIndex_ = -1;
    byIndex.clear();
    mesh = std::move(result.mesh);
    lift = settings.cellHeight;
    ForgetDestinations();
    if (mesh) {
        query.reset(dtAllocNavMeshQuery());
        query->init(mesh.get(), kQueryNodes);
        InitCrowd(std::max({settings.initialAgentCapacity, static_cast<int>(agents.size()) * kSlotsPerAgent,
                            kSlotsPerAgent}));
        for (NavMeshAgent* a : agents) {
            a->placementFailed_ = false;
            if (Place(*a, a->Object().Position()) && a->wantsDestination_ && !Request(*a)) ForgetPath(*a);
        }
    } else {
        for (NavMeshAgent* a : agents) {
            a->hasPath_ = a->pathPending_ = false;
            a->velocity_ = Vec3(0.0f);
        }
    }
    r.built = mesh != nullptr;
    r.tiles = result.tiles;
    r.polygons = result.polygons;
    r.reused = result.reused;
    r.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    report = r;
}

// [SECTION] Queries

bool NavMeshSystem::SamplePosition(const Vec3& position, const Vec3& halfExtents, Vec3* nearest) const {
    dtPolyRef ref = 0;
    Vec3 p;
    if (!impl_->FindNearest(position, halfExtents, &ref, &p)) return false;
    if (nearest) *nearest = impl_->ToWorld(p);
    return true;
}

std::uint64_t NavMeshSystem::NearestPolygon(const Vec3& position, const Vec3& halfExtents, Vec3* nearest,
                                            bool wholeBox) const {
    dtPolyRef ref = 0;
    Vec3 p;
    if (!impl_->FindNearest(position, halfExtents, &ref, &p, wholeBox)) return 0;
    if (nearest) *nearest = impl_->ToWorld(p);
    return static_cast<std::uint64_t>(ref);
}

NavPath NavMeshSystem::CalculatePath(const Vec3& from, const Vec3& to) const {
    NavPath path;
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    if (!impl_->FindNearest(from, impl_->settings.placementExtents, &startRef, &start) ||
        !impl_->FindDestination(to, impl_->settings.destinationExtents, &endRef, &end))
        return path;
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int count = 0;
    const float s[3] = {start.x, start.y, start.z};
    float e[3] = {end.x, end.y, end.z};
    const dtStatus st =
        impl_->query->findPath(startRef, endRef, s, e, &impl_->filter, polys.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(st) || count == 0) return path;
    bool partial = polys[static_cast<size_t>(count - 1)] != endRef;
    if (partial) impl_->query->closestPointOnPoly(polys[static_cast<size_t>(count - 1)], e, e, nullptr);
    std::vector<float> corners(kMaxPathCorners * 3);
    int n = 0;
    if (dtStatusFailed(impl_->query->findStraightPath(s, e, polys.data(), count, corners.data(), nullptr,
                                                      nullptr, &n, kMaxPathCorners)))
        return path;
    for (int i = 0; i < n; ++i)
        path.corners.push_back(impl_->ToWorld(ToVec(&corners[static_cast<size_t>(i) * 3])));
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return path;
}

int NavMeshSystem::RegisteredAgentCount() const {
    return static_cast<int>(impl_->agents.size());
}

int NavMeshSystem::PlacedAgentCount() const {
    int n = 0;
    for (const NavMeshAgent* a : impl_->agents)
        n += a->crowdIndex_ >= 0 ? 1 : 0;
    return n;
}

// [SECTION] Agents

void NavMeshSystem::AddAgent(NavMeshAgent& agent) {
    if (agent.registered_) return;
    agent.registered_ = true;
    agent.crowdIndex_ = -1;
    agent.placementFailed_ = false;
    impl_->agents.push_back(&agent);
    // Placement waits for the next update (or a SetDestination): a copy is
    // enabled inside Instantiate, before the code that made it moves it.
}

void NavMeshSystem::RemoveAgent(NavMeshAgent& agent) {
    if (!agent.registered_) return;
    impl_->ForgetPath(agent);
    impl_->Unplace(agent);
    agent.registered_ = false;
    auto& v = impl_->agents;
    v.erase(std::remove(v.begin(), v.end(), &agent), v.end());
}

bool NavMeshSystem::SetAgentDestination(NavMeshAgent& agent, const Vec3& target) {
    Impl& m = *impl_;
    auto fail = [&](const std::string& why) {
        if (!agent.destinationFailed_)
            Log::Error(AgentName(agent) + ": SetDestination " + Describe(target) + " failed: " + why);
        agent.destinationFailed_ = true;
        m.ForgetPath(agent);
        return false;
    };
    if (!agent.registered_) return fail("the agent is disabled or its object inactive");
    if (!m.mesh) return fail("no navigation mesh has been built");
    if (agent.crowdIndex_ < 0 && !m.Place(agent, agent.Object().Position()))
        return fail("the agent is not on the navigation mesh");
    agent.requestedTarget_ = target;
    if (!m.Request(agent, true)) return fail("nothing walkable near the destination");
    agent.destinationFailed_ = false;
    return true;
}

void NavMeshSystem::ResetAgentPath(NavMeshAgent& agent) {
    impl_->ForgetPath(agent);
}

bool NavMeshSystem::WarpAgent(NavMeshAgent& agent, const Vec3& position) {
    Impl& m = *impl_;
    if (!agent.registered_) {
        Log::Error(AgentName(agent) + ": Warp " + Describe(position) + " failed: the agent is disabled");
        return false;
    }
    dtPolyRef ref = 0;
    Vec3 p;
    if (!m.FindNearest(position - Vec3(0.0f, agent.baseOffset, 0.0f), m.settings.placementExtents, &ref,
                       &p)) {
        Log::Error(AgentName(agent) + ": Warp " + Describe(position) + " failed: no navigation mesh there");
        return false;
    }
    m.ForgetPath(agent);
    m.Unplace(agent);
    agent.placementFailed_ = false;
    return m.Place(agent, m.ToWorld(p) + Vec3(0.0f, agent.baseOffset, 0.0f));
}

// [SECTION] The frame

void NavMeshSystem::AfterFrameStep(World& world, float delta) {
    Impl& m = *impl_;
    if (m.geometryDirty && m.settings.rebuildWhenGeometryChanges) m.BuildNow(world, true);
    if (!m.crowd) return;
    if (m.LargestRadius() > m.gridRadius * 1.001f) m.Remake(m.capacity);

    for (size_t i = 0; i < m.agents.size(); ++i) {
        NavMeshAgent& a = *m.agents[i];
        const Vec3 now = a.Object().Position();
        const bool moved = Distance(now, a.lastWrittenPosition_) > kMovedTolerance;
        if (a.crowdIndex_ < 0) {
            if (a.placementFailed_ && !moved) continue; // already reported; waits for a move or a Warp
            if (!m.Place(a, now)) continue;
            if (a.wantsDestination_ && !m.Request(a)) m.ForgetPath(a);
        } else if (moved) {
            // Code moved the object: the agent continues from there.
            m.Unplace(a);
            a.placementFailed_ = false;
            if (!m.Place(a, now)) continue;
            if (a.wantsDestination_ && !m.Request(a)) m.ForgetPath(a);
        }
        // Brake so that the agent comes to rest at its stopping distance:
        // v = sqrt(2 a d) is the fastest speed that still stops in d.
        float maxSpeed = a.speed_;
        bool separate = false;
        if (a.hasPath_ && !a.pathPending_) {
            const float d = std::max(0.0f, a.remainingDistance_ - a.stoppingDistance);
            maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * std::max(a.acceleration, 0.01f) * d) + 0.05f);
            separate = d > 4.0f * a.radius;
        }
        dtCrowdAgent* ag = m.crowd->getEditableAgent(a.crowdIndex_);
        ag->params = m.ParamsFor(a, maxSpeed, separate);
        // A lowered speed takes effect at once; 0 stops the agent where it is.
        const float v =
            std::sqrt(ag->vel[0] * ag->vel[0] + ag->vel[1] * ag->vel[1] + ag->vel[2] * ag->vel[2]);
        if (v > a.speed_) {
            const float k = v > 0.0f ? a.speed_ / v : 0.0f;
            for (int j = 0; j < 3; ++j)
                ag->vel[j] *= k;
        }
    }
    if (!(delta > 0.0f)) return;

    m.crowd->update(delta, nullptr);

    for (NavMeshAgent* ap : m.agents) {
        NavMeshAgent& a = *ap;
        if (a.crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = m.crowd->getAgent(a.crowdIndex_);
        if (a.hasPath_) {
            const unsigned char ts = ag->targetState;
            a.pathPending_ = ts == DT_CROWDAGENT_TARGET_REQUESTING ||
                             ts == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                             ts == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
            if (ts == DT_CROWDAGENT_TARGET_FAILED || ts == DT_CROWDAGENT_TARGET_NONE) {
                a.pathStatus_ = NavPathStatus::Invalid;
                m.ForgetPath(a);
            } else if (ts == DT_CROWDAGENT_TARGET_VALID) {
                a.remainingDistance_ = Impl::Remaining(*ag);
                a.pathStatus_ =
                    Distance(m.ToWorld(ToVec(ag->corridor.getTarget())), a.destination_) > kPartialTolerance
                        ? NavPathStatus::Partial
                        : NavPathStatus::Complete;
                if (a.remainingDistance_ <= std::max(a.stoppingDistance, kArriveTolerance)) {
                    const float left = a.remainingDistance_;
                    m.ForgetPath(a);
                    a.remainingDistance_ = left;
                }
            } else {
                a.remainingDistance_ = Distance(m.ToWorld(ToVec(ag->npos)), a.destination_);
            }
        }
        a.velocity_ = ToVec(ag->vel);
        m.WriteObject(a, ToVec(ag->npos));
        if (a.updateRotation && a.angularSpeed > 0.0f) {
            const Vec3 flat(ag->vel[0], 0.0f, ag->vel[2]);
            if (glm::dot(flat, flat) > 1e-4f) {
                SceneObject& o = a.Object();
                o.SetRotation(RotateTowards(o.Rotation(), LookRotation(flat), a.angularSpeed * delta));
            }
        }
    }
}

} // namespace platform
