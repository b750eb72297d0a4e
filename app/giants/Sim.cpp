/*
 * Plays levels of the real game scene without a window and reports them as JSON. RunSimCommand
 * reads the options, sets the process-wide state (data folder, settings store, random seed, screen
 * size), builds a world with its systems and loads the scene; a Sim then drives it. Sim moves time
 * by world frames of one fixed length, reads the game through its managers' instance pointers and
 * acts on it through queued input. Follow notes the level's giants and buildings, Observe
 * refreshes them and PrintLevel writes them out. At the end the world goes first, then the store,
 * then a scratch folder.
 */
#include "app/giants/Sim.h"

#include "app/giants/Autoplay.h"
#include "app/giants/Scenes.h"
#include "game/combat/Build.h"
#include "game/combat/GameManager.h"
#include "game/combat/GiantsState.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/combat/ObjectPool.h"
#include "game/combat/Player.h"
#include "game/combat/WeaponGun.h"
#include "game/progress/GameData.h"
#include "game/ui/UIManager.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/app/ArgParser.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace giants;

namespace {

// Fixed rather than measured, so a level takes the same frames on a slow machine as on a fast one.
constexpr float kFrame = 1.0f / 60.0f; // the game's own frame time
constexpr double kSceneWait = 10.0;    // game seconds allowed for a screen to come up

constexpr const char* kSimHelp =
    R"(The game scene is loaded at once (no boot wait, no service layer) and played
with frames of 1/60 s. The sim presses "start"; after each end "next" after a
victory and "restart" after a failure, for K levels. A level that reaches
SECONDS without an end is a timeout and ends the run (exit 0).
Without --data-dir the run keeps its progress in a fresh temporary store, so
the same options and seed print the same lines; --data-dir plays on (and
writes to) that store.
Output on stdout, per level: {"level", "displayedLevel", "stage", "result"
("victory" | "failure" | "timeout"), "seconds", "shots", "hits",
"criticalHits", "coinsEarned", "balance", "giants": [...], "buildings": [...]},
then {"wallSeconds", "simulatedPerWallSecond", "levels"}. Content errors go
to stderr. Exit status: 0 done, 1 the level could not be built or a screen
never came up, 2 a usage error.
)";

struct SimOptions {
    // Empty keeps the stored level; template 0 is a valid choice, so no default number could say
    // "not given".
    std::optional<int> level;
    int levels = 1;
    double seconds = 600.0;
    std::uint32_t seed = 1;
    bool autoplay = false;
    bool novice = false; ///< the autoplay plays as a newcomer
    bool memory = false; ///< add the process's memory and the bounded counts to each level line
};

// Keeps one decimal: 12.34 becomes 123.4, 123, then 12.3. Working in double matters for the
// output, since a float widened later would print as 12.300000190734863.
double Round1(float v) {
    return std::round(static_cast<double>(v) * 10.0) / 10.0;
}

/// Reads the options (their values were checked by the parser); an empty optional after one error line.
std::optional<SimOptions> ReadOptions(const platform::ArgParser& args) {
    SimOptions o;
    const auto bad = [&args](const char* what) {
        args.UsageError(what);
        return std::optional<SimOptions>();
    };
    if (args.Positional().size() > 1)
        return bad("takes no arguments beyond its options (see giants sim --help)");
    if (!args.Has("json")) return bad("--json is required: the sim prints one JSON line per level");
    // An option not given leaves the default from SimOptions. The casts lose nothing, because
    // AddSimOptions declares ranges that fit: at most 1000000 for the level numbers and 0xffffffff
    // for the seed.
    if (auto v = args.Int("level")) o.level = static_cast<int>(*v);
    if (auto v = args.Int("levels")) o.levels = static_cast<int>(*v);
    if (auto v = args.Decimal("seconds")) o.seconds = *v;
    if (auto v = args.Int("seed")) o.seed = static_cast<std::uint32_t>(*v);
    o.autoplay = args.Has("autoplay");
    o.novice = args.Has("novice");
    if (o.novice && !o.autoplay) return bad("--novice is a way of the autoplay: it needs --autoplay");
    o.memory = args.Has("memory");
    return o;
}

/// Error lines on stderr, as "error: TEXT" (over the progress line on a terminal).
class ErrorLineSink final : public platform::LogSink {
public:
    void Write(const platform::LogLine& line) override {
        if (line.level != platform::LogLevel::Error) return;
        // On a terminal the codes move to the line start and erase it, so no remains of the
        // progress text stick to the message; a redirected stderr gets plain text.
        std::fprintf(stderr, "%serror: %s\n", terminal_ ? "\r\033[K" : "", line.text.c_str());
    }

private:
    bool terminal_ = ::isatty(STDERR_FILENO) != 0;
};

/// The number of level templates of the loaded game scene (0 before it is loaded).
int LevelTemplates() {
    // RunSimCommand checks --level against this: with 12 templates 11 is the last accepted, and 0
    // skips the check so that PlayLevel reports the level that could not be built.
    return GameManager::instance ? static_cast<int>(GameManager::instance->levelItems.size()) : 0;
}

/// The process's resident memory in KiB (VmRSS), -1 when it cannot be read.
long long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) {
            // For "VmRSS:   51234 kB" the scan starts after the six characters of the label, skips
            // the blanks and reads 51234.
            long long kib = -1;
            if (std::sscanf(line.c_str() + 6, "%lld", &kib) == 1) return kib;
        }
    return -1;
}

/// A fresh folder under the system's temporary folder, removed with this object.
class ScratchDir {
public:
    // Tries up to 20 names. create_directories returns true just for a folder it made itself, so
    // one that already exists is not taken over and later deleted. If no try succeeds the path
    // stays empty, which the caller has to check.
    ScratchDir() {
        std::error_code ec;
        const auto base = std::filesystem::temp_directory_path(ec);
        std::random_device rd;
        for (int i = 0; i < 20 && path_.empty(); ++i) {
            auto p = base / ("giants-sim-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
            if (std::filesystem::create_directories(p, ec)) path_ = p;
        }
    }
    ~ScratchDir() {
        // The error code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// What one level left behind, followed while it plays (giants and buildings
/// are destroyed some seconds after they fall, so their last values are kept).
struct Tracked {
    std::string name;
    platform::Ref<platform::Component> ref;
    float maxHealth = 0.0f;
    float health = 0.0f;
    std::string state; ///< a giant's behaviour state
    platform::Vec3 position{0.0f};
};

// Needs a world whose systems are installed and whose game scene is loaded. Holds the world by
// reference, so it must not outlive it.
class Sim {
public:
    Sim(platform::World& world, const SimOptions& options) : world_(world), options_(options) {}

    int Run() {
        const auto wallStart = std::chrono::steady_clock::now();
        const double simStart = world_.Time().time;
        // Counts the levels whose line was printed: a timeout is included, a level that did not
        // start is not.
        int played = 0;
        bool ok = true;
        for (int i = 0; i < options_.levels && ok; ++i) {
            ok = PlayLevel(i, played);
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double simulated = world_.Time().time - simStart;
        if (progress_) std::fputs("\r\033[K", stderr);
        nlohmann::ordered_json last;
        last["wallSeconds"] = wall;
        last["simulatedPerWallSecond"] = wall > 0 ? simulated / wall : 0.0;
        last["levels"] = played;
        std::printf("%s\n", last.dump().c_str());
        std::fflush(stdout);
        // A timeout also stops the loop with ok false, and timedOut_ keeps it from being taken for
        // a failure.
        return ok || timedOut_ ? 0 : 1;
    }

private:
    /// Plays one level from its start screen to the press after its end.
    /// False when the run cannot go on (a timeout, or a screen that never came).
    bool PlayLevel(int index, int& played) {
        // First the level must stand ready with no end showing, then play must begin: the autoplay
        // is waited for, otherwise the sim presses the button. The || skips the second step when
        // the first has failed.
        if (!WaitFor([] {
                UIManager* ui = UIManager::instance.Get();
                return ui && !ui->LevelEnded() && GameManager::instance && GameManager::instance->levelItem;
            }) ||
            !(options_.autoplay
                  ? WaitFor([] { return GameManager::instance && GameManager::instance->GameIsPlay; })
                  : Press("start"))) {
            const GameManager* gm = GameManager::instance.Get();
            if (gm && !gm->levelItem)
                std::fprintf(stderr,
                             "giants sim: level template %d could not be built (the errors above say why)\n",
                             gm->levelId);
            else
                std::fprintf(stderr, "giants sim: the start screen did not come up\n");
            return false;
        }
        // Starts once play has begun, so time spent on the start screen is not in "seconds".
        const double start = world_.Time().time;
        Follow();
        while (!Ended() && world_.Time().time - start < options_.seconds) {
            Frame();
            Observe();
            Progress(index, world_.Time().time - start);
        }
        // Needed when the loop ran no frame: Follow leaves the giants' state empty, and this fills
        // it in.
        Observe();
        UIManager* ui = UIManager::instance.Get();
        // Asked again after the loop, so an end that falls on the last frame before the limit
        // counts as an end, not a timeout.
        const bool ended = Ended();
        const bool victory = ended && ui && ui->EndedInVictory();
        PrintLevel(ended ? (victory ? "victory" : "failure") : "timeout", world_.Time().time - start);
        ++played;
        if (!ended) {
            timedOut_ = true; // nothing to press: the run ends here, which is not a failure of the sim
            return false;
        }
        // No press after the last level: with 3 levels, index 2 gives 3 < 3, and the run is done
        // without waiting for the finish screen.
        const bool more = index + 1 < options_.levels;
        if (!more) return true;
        // The autoplay presses "next" or "restart" itself once the finish screen shows.
        if (!WaitFor([] { return UIManager::instance && UIManager::instance->FinishShown(); }) ||
            (!options_.autoplay && !Press(victory ? "next" : "restart"))) {
            std::fprintf(stderr, "giants sim: the finish screen did not come up\n");
            return false;
        }
        // The next scene's manager replaces this one's.
        const GameManager* old = GameManager::instance.Get();
        // The old pointer is compared and not followed, since its object may be destroyed while
        // waiting.
        return WaitFor([old] { return GameManager::instance && GameManager::instance.Get() != old; });
    }

    static bool Ended() {
        const UIManager* ui = UIManager::instance.Get();
        return ui && ui->LevelEnded();
    }

    void Frame() { world_.Frame(kFrame); }

    template <class Cond>
    bool WaitFor(Cond cond) {
        // The condition is tested before a frame is run, so one that already holds costs no game
        // time, and once more after the last frame before giving up.
        const double until = world_.Time().time + kSceneWait;
        while (!cond()) {
            if (world_.Time().time > until) return false;
            Frame();
        }
        return true;
    }

    /// Taps a visible control by name as a person would: down at its centre, up the next frame.
    bool Press(const char* name) {
        platform::UISystem* ui = world_.GetSystem<platform::UISystem>();
        platform::InputSystem* input = world_.GetSystem<platform::InputSystem>();
        if (!ui || !input) return false;
        // A try takes one frame while the button cannot be hit and three when a press did not
        // register, so giving up takes 120 to 360 frames.
        for (int tries = 0; tries < 120; ++tries) {
            platform::Button* button = ui->FindButton(world_, name).button;
            const platform::RectTransform* rect =
                button ? button->Object().GetComponent<platform::RectTransform>() : nullptr;
            // The hit test at the centre must find this very button, so a control covered by
            // another is left for a later try.
            if (rect && ui->HitTest(rect->ScreenRect().Center()) == button) {
                const platform::Vec2 at = rect->ScreenRect().Center();
                // A rise in this count, not the sending of the events, is the proof that the press
                // was taken.
                const int clicks = button->ClickCount();
                input->Queue(platform::InputEvent::Down(at));
                Frame();
                input->Queue(platform::InputEvent::Up(at));
                Frame();
                if (button->ClickCount() > clicks) return true;
            }
            Frame();
        }
        return false;
    }

    void Follow() {
        giants_.clear();
        buildings_.clear();
        LevelItem* level = GameManager::instance ? GameManager::instance->levelItem.Get() : nullptr;
        if (!level) return;
        // The lists are walked once per level, so a giant or building added to them later is not
        // in the output.
        for (const auto& g : level->giants)
            if (GiiantsBase* giant = g.Get())
                giants_.push_back({giant->Object().Name(), platform::Ref<platform::Component>(giant),
                                   giant->maxHealth, giant->totalHealth, "", giant->Object().Position()});
        for (const auto& b : level->builds)
            if (Build* build = b.Get())
                buildings_.push_back({build->Object().Name(), platform::Ref<platform::Component>(build),
                                      build->maxHealth, build->Health, "", build->Object().Position()});
    }

    void Observe() {
        // The reference holds the base type, so a cast finds the fields; for a destroyed component
        // it yields null and the values from the frame before remain.
        for (Tracked& t : giants_)
            if (const auto* g = dynamic_cast<const GiiantsBase*>(t.ref.Get())) {
                t.maxHealth = g->maxHealth;
                t.health = g->totalHealth;
                t.state = GiantsStateName(g->gState);
                t.position = g->Object().Position();
            }
        for (Tracked& t : buildings_)
            if (const auto* b = dynamic_cast<const Build*>(t.ref.Get())) t.health = b->Health;
    }

    void PrintLevel(const char* result, double seconds) {
        const GameManager* gm = GameManager::instance.Get();
        const GameData* data = GameData::data.Get();
        const Player* player = gm ? gm->_player.Get() : nullptr;
        nlohmann::ordered_json j;
        j["level"] = gm ? gm->levelId : -1;
        j["displayedLevel"] = data ? data->Level : 0;
        j["stage"] = data ? data->Stage : 0;
        j["result"] = result;
        const UIManager* ui = UIManager::instance.Get();
        if (ui && ui->LevelEnded() && !ui->EndedInVictory())
            j["reason"] = ui->EndReason() == LevelEndReason::PlayerTrampled ? "trampled" : "town";
        // Rounds to milliseconds: 2551 frames of 1/60 s are 42.51666..., printed as 42.517.
        j["seconds"] = std::round(seconds * 1000.0) / 1000.0;
        j["shots"] = player ? player->ShotsFired() : 0;
        j["hits"] = player ? player->GiantHits() : 0;
        j["criticalHits"] = player ? player->CriticalHits() : 0;
        j["hitsOnDead"] = player ? player->DeadGiantHits() : 0;
        j["blockedHits"] = player ? player->BlockedHits() : 0;
        j["emptyShots"] = player ? player->EmptyShots() : 0;
        j["coinsEarned"] = gm ? gm->AddCoin : 0;
        j["balance"] = data ? data->CoinFloat : 0;
        // Made an array explicitly, as a default value would print null instead of [] for a level
        // without giants.
        nlohmann::ordered_json giants = nlohmann::ordered_json::array();
        // In a braced list, pairs that begin with a string become an object, while two plain
        // numbers as in "at" become an array.
        for (const Tracked& t : giants_)
            giants.push_back({{"name", t.name},
                              {"maxHealth", t.maxHealth},
                              {"health", t.health},
                              {"state", t.state},
                              {"at", {Round1(t.position.x), Round1(t.position.z)}}});
        j["giants"] = std::move(giants);
        nlohmann::ordered_json buildings = nlohmann::ordered_json::array();
        for (const Tracked& t : buildings_)
            buildings.push_back({{"name", t.name}, {"health", t.health}});
        j["buildings"] = std::move(buildings);
        // Where the player ended, armed or not, and the stands it left.
        if (player) {
            const platform::Vec3 at = player->Object().Position();
            j["player"] = {{"at", {Round1(at.x), Round1(at.z)}},
                           {"armed", static_cast<bool>(player->gun)},
                           {"bullets", player->BulletsNum}};
        }
        // A stand no longer active in the scene counts as gone.
        int stands = 0;
        if (const LevelItem* level = gm ? gm->levelItem.Get() : nullptr)
            for (const auto& bar : level->gunBars)
                if (const GunBar* b = bar.Get(); b && b->Object().ActiveInHierarchy()) ++stands;
        j["standsLeft"] = stands;
        if (options_.memory) AddMemory(j);
        if (progress_) std::fputs("\r\033[K", stderr);
        std::printf("%s\n", j.dump().c_str());
        // Flushed per level, so a program reading the pipe sees a result when its level ends, not
        // at exit.
        std::fflush(stdout);
    }

    /// What a soak run watches: memory, the pool's lists and the scene's size.
    void AddMemory(nlohmann::ordered_json& j) const {
        j["rssKiB"] = ResidentKiB();
        nlohmann::ordered_json pools = nlohmann::ordered_json::object();
        for (const auto& [name, count] : ObjectPool::GetInstance().ListSizes())
            pools[name] = count;
        j["pools"] = std::move(pools);
        j["objects"] = world_.Objects().size();
    }

    void Progress(int index, double seconds) {
        if (!progress_) return;
        const auto now = std::chrono::steady_clock::now();
        // Limits the redraw to five a second by the wall clock, since frames run as fast as they
        // can.
        if (now - lastProgress_ < std::chrono::milliseconds(200)) return;
        lastProgress_ = now;
        std::fprintf(stderr, "\rlevel %d of %d, %.0f game seconds", index + 1, options_.levels, seconds);
        std::fflush(stderr);
    }

    platform::World& world_;
    SimOptions options_;
    std::vector<Tracked> giants_, buildings_;
    bool timedOut_ = false;
    bool progress_ = ::isatty(STDERR_FILENO) != 0;
    std::chrono::steady_clock::time_point lastProgress_{};
};

} // namespace

void AddSimOptions(platform::ArgParser& sim) {
    // The upper limit is a coarse one; whether the template exists can be told after the scene is
    // loaded, in RunSimCommand.
    sim.IntOption("level", "N", "start from level template N (\"LevelId\"; default: the stored one)", 0,
                  1000000);
    sim.IntOption("levels", "K", "play K levels (default 1)", 1, 1000000);
    sim.DecimalOption("seconds", "SECONDS",
                      "a level not over after SECONDS game seconds is a timeout (default 600)",
                      platform::ArgParser::DecimalRange::Above(0.0));
    sim.IntOption("seed", "N", "seed of the random source (default 1)", 0, 0xffffffffLL);
    sim.Flag("autoplay", "the game's own player plays; without it nothing acts and the giants go unopposed");
    sim.Flag("novice", "with --autoplay: it plays as a newcomer: walks to the nearest stand, holds fire, "
                       "never shops or dodges");
    sim.Flag("json", "one JSON line per level, then one with the wall time (required)");
    sim.Flag("memory",
             "add rssKiB, the object pool's list sizes and the scene's object count to each level line");
    sim.Epilog(kSimHelp);
}

int RunSimCommand(const platform::ArgParser& args) {
    using namespace platform;
    const std::optional<SimOptions> options = ReadOptions(args);
    if (!options) return 2;

    // A fresh store unless the caller names one: the same arguments replay the same run.
    std::optional<ScratchDir> scratch;
    if (!args.Has("data-dir")) {
        // The folder belongs to the function's scope, so it outlives both the world and the store
        // kept in it.
        scratch.emplace();
        if (scratch->Path().empty()) {
            std::fprintf(stderr, "giants sim: no temporary folder could be made for the run's settings\n");
            return 1;
        }
        Paths::SetDataDir(scratch->Path());
    }
    // Content errors ("FILE: FIELD: message") and every other error line; the game's chatter stays out.
    const auto errors = Log::AddSink(std::make_shared<ErrorLineSink>());
    // The folder must exist before the store opens its file there, and SetDataDir above must come
    // first so that it is the scratch folder.
    Paths::EnsureDataDir();
    SettingsStore::SetCurrent(std::make_unique<SettingsStore>(Paths::DataDir() / "settings.sqlite"));
    // A log in the scratch folder would be deleted with it, so one is written just for a named
    // folder.
    if (args.Has("data-dir"))
        Log::AddSink(std::make_shared<FileSink>((Paths::DataDir() / "giants-sim.log").string()));
    // Seeded before the scene is built, so random draws made while loading repeat as well.
    Random::Seed(options->seed);
    // The portrait phone screen the canvas is laid out for.
    Screen::SetSize(1080, 1920);

    int code = 0;
    {
        // The inner block destroys the world first, while the store and the error sink are still
        // in place for what its objects do on the way out.
        World world;
        InputSystem::Install(world);
        UISystem::Install(world);
        AnimationSystem::Install(world);
        RegisterScenes(world);
        // The autoplay presses the start screen's controls (its shopping
        // included) and the finish screen's; the sim then only waits for it.
        if (options->autoplay) InstallAutoplay(world, AutoplayOptions{true, options->novice});
        if (!world.LoadScene("Game")) {
            std::fprintf(stderr, "giants sim: the game scene is not registered\n");
            code = 1;
        } else if (const int templates = LevelTemplates();
                   options->level && templates > 0 && *options->level >= templates) {
            // (Without templates the level cannot be built whatever it is: the run says so.)
            code =
                args.UsageError("--level " + std::to_string(*options->level) +
                                " is not a level template: they are 0 to " + std::to_string(templates - 1));
        } else {
            // Stored before the level's first frame, which builds the stored level.
            if (options->level) Settings().SetInt("LevelId", *options->level);
            code = Sim(world, *options).Run();
        }
    }
    // Lets go of the store while its folder still exists; a scratch folder is deleted on return.
    SettingsStore::SetCurrent(nullptr);
    Log::RemoveSink(errors);
    return code;
}
