/*
 * Starts the outside services once from the configuration, then forwards each operation to the
 * adapter kept for its kind. OnCreated leads the start-up: the configuration is read, the loom and
 * the service hooks run, and InitSDK fills a slot for each single-adapter kind and a list for
 * analytics. Later calls go through Guarded to one adapter, through FanOut to the analytics list,
 * or to a function in the static Hooks(). Ad events travel the other way, from listeners set in
 * InitSDK to the public callbacks. Hooks must be filled before OnCreated for the service and
 * registration steps to run.
 */
#include "sdk/binding/SDKBinding.h"

#include "platform/core/Log.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKConfigReader.h"
#include "sdk/core/SDKFactory.h"
#include "sdk/core/UFThreadLoom.h"

#include <ctime>
#include <exception>

namespace {

// Settings key of the day checkNewUser first ran; an empty or absent value means it has not run
// yet.
constexpr const char* kNewUserKey = "KXNewUser";
// Passed to the upload and to both rank queries, so scores are read back from the same ranking
// they were sent to.
constexpr const char* kRankName = "normal";

// Holds the replaceable clock in a function-local static, built on first use. An empty function is
// a valid state and makes checkNewUser read the system clock.
std::function<std::chrono::system_clock::time_point()>& Clock() {
    static std::function<std::chrono::system_clock::time_point()> clock;
    return clock;
}

// "yyyyMMdd" of the local date at `when`.
std::string LocalDateText(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    // localtime_r fills this local struct rather than a shared static one, so another call to the
    // time functions cannot change it before strftime reads it.
    std::tm local{};
    localtime_r(&t, &local);
    // The text takes 8 digits and a terminator, 9 bytes of the 16 for a four-digit year. Month and
    // day are zero-padded, so two texts are equal exactly when the calendar days are.
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

const char* TrueFalse(bool state) {
    return state ? "True" : "False";
}

} // namespace

// Returns the same object on each call and builds it on first use, so hooks can be filled before
// an SDKBinding exists.
SDKServiceHooks& SDKBinding::Hooks() {
    static SDKServiceHooks hooks;
    return hooks;
}

void SDKBinding::SetClock(std::function<std::chrono::system_clock::time_point()> clock) {
    Clock() = std::move(clock);
}

// Resets the static state only: the start-up flag, the hooks and the clock. An SDKBinding that
// already exists keeps its adapters. Hooks have to be filled again after this call, before the
// next SDKBinding is created.
void SDKBinding::ResetForTesting() {
    alreadyInitial = false;
    Hooks() = SDKServiceHooks{};
    Clock() = nullptr;
}

// ---------------------------------------------------------------------------
// Start-up

void SDKBinding::OnCreated() {
    // The flag is static, so it outlasts scene loads and a later SDKBinding skips the whole block,
    // creating no second set of adapters.
    if (!alreadyInitial) {
        GetWorld().DontDestroyOnLoad(Object());
        Initial();
        // The routine gets a Ref instead of a bare pointer because it resumes 2 seconds later,
        // when this object may be gone.
        StartRoutine(DelayedStep(platform::Ref<SDKBinding>(this)));
        alreadyInitial = true;
        // The singleton is set after Initial has finished, and before the comparison below, which
        // would otherwise destroy the first SDKBinding too.
        _Instance.Set(this);
        actionsQueue.clear();
    }
    // A second SDKBinding (a reloaded scene) removes itself; the first stays.
    if (Instance() != this) GetWorld().Destroy(Object());
}

// Reads the configuration first but creates the common objects before the adapters, so an adapter
// that starts up finds the loom already in the scene.
void SDKBinding::Initial() {
    const SDKConfigData configData = SDKConfigReader::ReadConfigData();
    InitCommonScripts();
    InitSDKByConfig(configData);
}

// Creates a scene object named after the bare class name of T and puts one T on it. A current
// World must exist, since the pointer is dereferenced untested. The returned reference is to a
// component owned by that object.
template <class T>
T& SDKBinding::AddScriptsToScene(bool dontDestroy) {
    platform::World& world = *platform::World::Current();
    platform::SceneObject& object = world.CreateObject(sdk_detail::BareClassName(typeid(T)));
    T& t = object.AddComponent<T>();
    if (dontDestroy) world.DontDestroyOnLoad(object);
    return t;
}

void SDKBinding::InitCommonScripts() {
    // The loom comes first: replies of the first network request go through it.
    AddScriptsToScene<UFThreadLoom>(true);
    // Each hook is optional and is tested once here; one that is set later than this is not called
    // by start-up.
    SDKServiceHooks& hooks = Hooks();
    if (hooks.createService) hooks.createService();
    if (hooks.createRateUs) hooks.createRateUs();
    if (hooks.startRegister)
        hooks.startRegister([](bool success, const std::string&) {
            // Login depends on registration: a failed reply ends the chain, with no retry here.
            // The login hook is looked up when the reply arrives, so the one set at that moment is
            // used, and its own result is ignored.
            if (!success) return;
            if (auto& login = Hooks().loginWithGuest) login([](bool, const std::string&) {});
        });
}

// Walks the entries in configuration order, which sets the fan-out order of analytics and decides
// which adapter stays in a slot when two selected entries share a kind. The try block covers one
// entry, so a failure ends the work on that entry and the loop moves to the next.
void SDKBinding::InitSDKByConfig(const SDKConfigData& configData) {
    for (const SDKUnitState& state : configData.allState) {
        if (!state.selected()) continue;
        // An adapter that fails while starting is reported; start-up goes on.
        try {
            InitSDK(state);
        } catch (const std::exception& e) {
            platform::Log::Error("SDKBinding: the adapter of " + state.sdkName +
                                 " failed to start: " + e.what());
        } catch (...) {
            platform::Log::Error("SDKBinding: the adapter of " + state.sdkName + " failed to start");
        }
    }
}

// Picks the interface by theme and builds the class name from sdkName. Analytics adapters add up
// in a list, while the other kinds have one slot each: with two selected Share entries, the second
// result replaces the first in shareManager, even when it is null.
void SDKBinding::InitSDK(const SDKUnitState& state) {
    const std::string& name = state.sdkName;
    switch (state.sdkTheme) {
    case SDKPackageTheme::Analystic: {
        auto* adapter =
            SDKFactory::CreateVireoInstance<IAnalysticManager>(SDKFactory::GetSDKClassName(name), true);
        if (adapter) {
            // Initial runs before the adapter is listed, so one that throws here never joins the
            // fan-out.
            adapter->Initial(state.sdkInfo);
            analysticSDKDic.emplace_back(name, adapter);
        }
        break;
    }
    case SDKPackageTheme::Share: {
        auto* adapter =
            SDKFactory::CreateVireoInstance<IShareManager>(SDKFactory::GetSDKClassName(name), true);
        // The slot is filled before Initial runs, unlike the analytics list, so an adapter that
        // throws while starting stays reachable through Share.
        shareManager = adapter;
        if (adapter) adapter->Initial(state.sdkInfo);
        break;
    }
    case SDKPackageTheme::Ads: {
        // Each slot takes the result of every attempt, an empty one included.
        if (state.interSelected()) {
            // One ads entry can give up to three adapters, told apart by suffix: a service named X
            // asks for the classes of XInter, XVideo and XBanner, each under its own selection
            // flag.
            auto* inter = SDKFactory::CreateVireoInstance<IInterAdsManager>(
                SDKFactory::GetSDKClassName(name + "Inter"), true);
            interAdsManager = inter;
            if (inter) {
                inter->Initial(state.sdkInfo);
                // The listener holds a Ref and tests it on each event, so an event that arrives
                // after this SDKBinding is gone is dropped. The token is not kept, as the listener
                // stays for the adapter's lifetime.
                inter->AddListener([self = platform::Ref<SDKBinding>(this)](InterEventType t, bool s) {
                    if (self) self->InterEventHandler(t, s);
                });
            }
        }
        if (state.videoSelected()) {
            auto* video = SDKFactory::CreateVireoInstance<IVideoAdsManager>(
                SDKFactory::GetSDKClassName(name + "Video"), true);
            videoAdsManager = video;
            if (video) {
                video->Initial(state.sdkInfo);
                video->AddListener([self = platform::Ref<SDKBinding>(this)](VideoEventType t, bool s) {
                    if (self) self->VideoEventHandler(t, s);
                });
            }
        }
        if (state.bannerSelected()) {
            auto* banner = SDKFactory::CreateVireoInstance<IBannerAdsManager>(
                SDKFactory::GetSDKClassName(name + "Banner"), true);
            bannerAdsManager = banner;
            if (banner) {
                banner->Initial(state.sdkInfo, 1);
                banner->AddListener([self = platform::Ref<SDKBinding>(this)](BannerEventType t, bool s) {
                    if (self) self->BannerEventHandler(t, s);
                });
                // Comes after Initial and AddListener, so start-up ends with the banner told to
                // hide, and it is ShowBanner that brings it up.
                banner->HideBanner();
            }
        }
        break;
    }
    case SDKPackageTheme::Feedback: {
        auto* adapter =
            SDKFactory::CreateVireoInstance<IFeedbackManager>(SDKFactory::GetSDKClassName(name), true);
        feedbackManager = adapter;
        if (adapter) adapter->Initial(state.sdkInfo);
        break;
    }
    case SDKPackageTheme::Leaderboard: {
        auto* adapter =
            SDKFactory::CreateVireoInstance<IGameCenterManager>(SDKFactory::GetSDKClassName(name), true);
        gameCenterManager = adapter;
        if (adapter) adapter->Initial(state.sdkInfo);
        break;
    }
    // A theme without a case, Unidentify included, is logged and creates nothing; the entries
    // after it still start.
    default:
        platform::Log::Error("SDKPackageTheme不存在该类型");
        break;
    }
}

// Static, with the object passed as a Ref, so the coroutine does not rely on this after the wait.
// If the object has gone by then, nothing is written.
platform::Routine SDKBinding::DelayedStep(platform::Ref<SDKBinding> self) {
    co_await platform::WaitSeconds{2.0};
    if (self) self->additionData = SDKAdditionData{};
}

void SDKBinding::OnFrame() {
    while (!actionsQueue.empty()) {
        // The action is moved out and popped before it runs. It may then add to the queue without
        // disturbing the entry being run, and one that throws is not run again.
        std::function<void()> action = std::move(actionsQueue.front());
        actionsQueue.pop_front();
        try {
            if (action) action();
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("SDKBinding: a queued action failed: ") + e.what());
        } catch (...) {
            platform::Log::Error("SDKBinding: a queued action failed");
        }
    }
}

// ---------------------------------------------------------------------------
// Ads, feedback, sharing, leaderboard
//
// Adapters are outside code: a failure raised inside one is logged and the
// operation answers false, so it never reaches the caller's frame.

namespace {

// Runs call and returns its bool; an exception is logged under the operation name and becomes
// false. The lambda must return bool, which is why those around void adapter calls end with return
// true. Callers test the adapter pointer first, since a null dereference is not an exception and
// would not be caught.
template <class F>
bool Guarded(const char* operation, F&& call) {
    try {
        return call();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("SDKBinding: ") + operation + " failed in its adapter: " + e.what());
    } catch (...) {
        platform::Log::Error(std::string("SDKBinding: ") + operation + " failed in its adapter");
    }
    return false;
}

} // namespace

// True means the adapter accepted the call without throwing, not that a video was watched; that
// outcome comes through callback. With no adapter the result is false and callback is destroyed
// without being called, so the caller must act on the return value. PlayInter, Share and
// GetUnreadCount follow the same rule.
bool SDKBinding::PlayVideo(BoolCallback callback) {
    IVideoAdsManager* m = videoAdsManager.Get();
    return m && Guarded("PlayVideo", [&] {
               m->PlayVideo(std::move(callback));
               return true;
           });
}

bool SDKBinding::PlayVideo(BoolCallback callback, const std::string& args) {
    IVideoAdsManager* m = videoAdsManager.Get();
    return m && Guarded("PlayVideo", [&] {
               m->PlayVideo(std::move(callback), args);
               return true;
           });
}

bool SDKBinding::PlayInter(BoolCallback callback) {
    IInterAdsManager* m = interAdsManager.Get();
    return m && Guarded("PlayInter", [&] {
               m->PlayInter(std::move(callback));
               return true;
           });
}

bool SDKBinding::PlayInter(BoolCallback callback, const std::string& args) {
    IInterAdsManager* m = interAdsManager.Get();
    return m && Guarded("PlayInter", [&] {
               m->PlayInter(std::move(callback), args);
               return true;
           });
}

// The readiness test and the show run inside one guard, so a throw from either gives false, the
// same answer as a banner that is not ready.
bool SDKBinding::ShowBanner() {
    IBannerAdsManager* m = bannerAdsManager.Get();
    return m && Guarded("ShowBanner", [&] {
               if (!m->BannerIsAvaliable()) return false;
               m->ShowBanner();
               return true;
           });
}

void SDKBinding::HideBanner() {
    if (IBannerAdsManager* m = bannerAdsManager.Get())
        Guarded("HideBanner", [&] {
            m->HideBanner();
            return true;
        });
}

// False can mean no adapter, no video ready or a failure in the adapter; only the last of these
// writes a log line. The other three queries below behave alike.
bool SDKBinding::VideoIsAvaliable() {
    IVideoAdsManager* m = videoAdsManager.Get();
    return m && Guarded("VideoIsAvaliable", [&] { return m->VideoIsAvaliable(); });
}

bool SDKBinding::InterIsAvaliable() {
    IInterAdsManager* m = interAdsManager.Get();
    return m && Guarded("InterIsAvaliable", [&] { return m->InterIsAvaliable(); });
}

bool SDKBinding::BannerIsAvaliable() {
    IBannerAdsManager* m = bannerAdsManager.Get();
    return m && Guarded("BannerIsAvaliable", [&] { return m->BannerIsAvaliable(); });
}

bool SDKBinding::BannerIsShowing() {
    IBannerAdsManager* m = bannerAdsManager.Get();
    return m && Guarded("BannerIsShowing", [&] { return m->BannerIsShowing(); });
}

bool SDKBinding::Share(ShareContentType contentType, BoolCallback callback) {
    IShareManager* m = shareManager.Get();
    return m && Guarded("Share", [&] {
               m->Share(std::move(callback), contentType);
               return true;
           });
}

bool SDKBinding::ShowLeaderBoard() {
    IGameCenterManager* m = gameCenterManager.Get();
    return m && Guarded("ShowLeaderBoard", [&] {
               m->ShowLeaderBoard();
               return true;
           });
}

bool SDKBinding::SubmitScores(const std::string& LeaderBoardID, std::int64_t scores) {
    IGameCenterManager* m = gameCenterManager.Get();
    return m && Guarded("SubmitScores", [&] {
               m->SubmitScores(LeaderBoardID, scores);
               return true;
           });
}

bool SDKBinding::ShowFeedback() {
    IFeedbackManager* m = feedbackManager.Get();
    return m && Guarded("ShowFeedback", [&] {
               m->ShowFeedback();
               return true;
           });
}

bool SDKBinding::GetUnreadCount(std::function<void(int)> callback) {
    IFeedbackManager* m = feedbackManager.Get();
    return m && Guarded("GetUnreadCount", [&] {
               m->getUnreadCount(std::move(callback));
               return true;
           });
}

// ---------------------------------------------------------------------------
// Analytics fan-out

template <class F>
bool SDKBinding::FanOut(F&& call) {
    if (analysticSDKDic.empty()) return false;
    // Adapters are never removed, but a copy keeps the walk safe if an
    // adapter's call reaches back into the facade. One failing adapter is
    // logged and does not keep the event from the others.
    const auto adapters = analysticSDKDic;
    for (const auto& [name, ref] : adapters) {
        IAnalysticManager* m = ref.Get();
        if (!m) continue;
        try {
            call(*m);
        } catch (const std::exception& e) {
            platform::Log::Error("SDKBinding: analytics adapter " + name + " failed: " + e.what());
        } catch (...) {
            platform::Log::Error("SDKBinding: analytics adapter " + name + " failed");
        }
    }
    return true;
}

// The lambdas here capture arguments by reference, which holds because FanOut finishes its calls
// before returning. A currency of 100 is passed on as 100.0.
bool SDKBinding::Analystic_Payment(double cash, int currency, int channel) {
    return FanOut([&](IAnalysticManager& m) { m.Payment(cash, static_cast<double>(currency), channel); });
}
bool SDKBinding::Analystic_Payment(double cash, const std::string& productID, int amount, double price,
                                   int channel) {
    return FanOut([&](IAnalysticManager& m) { m.Payment(cash, productID, amount, price, channel); });
}
bool SDKBinding::Analystic_BuyItem(const std::string& itemName, int number, double price) {
    return FanOut([&](IAnalysticManager& m) { m.BuyItem(itemName, number, price); });
}
bool SDKBinding::Analystic_UseItem(const std::string& itemName, int number, double price) {
    return FanOut([&](IAnalysticManager& m) { m.UseItem(itemName, number, price); });
}
bool SDKBinding::Analystic_BonusCount(int currency, int source) {
    return FanOut([&](IAnalysticManager& m) { m.BonusCount(currency, source); });
}
bool SDKBinding::Analystic_PlayerLevel(int level) {
    return FanOut([&](IAnalysticManager& m) { m.PlayerLevel(level); });
}
bool SDKBinding::Analystic_StartLevel(const std::string& levelName) {
    return FanOut([&](IAnalysticManager& m) { m.StartLevel(levelName); });
}
bool SDKBinding::Analystic_FinishLevel(const std::string& levelName) {
    return FanOut([&](IAnalysticManager& m) { m.FinishLevel(levelName); });
}
bool SDKBinding::Analystic_FailLevel(const std::string& levelName) {
    return FanOut([&](IAnalysticManager& m) { m.FailLevel(levelName); });
}
bool SDKBinding::Analystic_OpenPage(const std::string& pageName) {
    return FanOut([&](IAnalysticManager& m) { m.OpenPage(pageName); });
}
bool SDKBinding::Analystic_EventCount(const std::string& eventID) {
    return FanOut([&](IAnalysticManager& m) { m.EventCount(eventID); });
}
bool SDKBinding::Analystic_EventCount(const std::string& eventID, const std::string& label) {
    return FanOut([&](IAnalysticManager& m) { m.EventCount(eventID, label); });
}
bool SDKBinding::Analystic_EventCount(const std::string& eventID, const SDKEventValues& eventValues) {
    return FanOut([&](IAnalysticManager& m) { m.EventCount(eventID, eventValues); });
}

// Copies the names without testing the references, so an adapter that FanOut skips as empty is
// still listed.
std::vector<std::string> SDKBinding::AnalyticsNames() const {
    std::vector<std::string> out;
    for (const auto& [name, ref] : analysticSDKDic)
        out.push_back(name);
    return out;
}

// ---------------------------------------------------------------------------
// Account, ranking, parameters, rating

void SDKBinding::GetServerTime(ResultCallback callback) {
    if (auto& hook = Hooks().getServerTime) hook(std::move(callback));
}

void SDKBinding::uploadScore(const std::string& name, int headID, float score) {
    if (auto& hook = Hooks().uploadRankInfo) hook(name, headID, score, kRankName);
}

void SDKBinding::todayRankInfo(ResultCallback back) {
    if (auto& hook = Hooks().TodayRank) hook(std::move(back), kRankName);
}

void SDKBinding::totalRankInfo(ResultCallback back) {
    if (auto& hook = Hooks().TotalRank) hook(std::move(back), kRankName);
}

// Answers defaultVal itself while no hook is set, so callers get a usable value in that case too.
std::string SDKBinding::GetParam(int pType, const std::string& defaultVal) {
    auto& hook = Hooks().GetParam;
    return hook ? hook(pType, defaultVal) : defaultVal;
}

int SDKBinding::GetParam_Int(int pType, int defaultVal) {
    auto& hook = Hooks().GetParam_Int;
    return hook ? hook(pType, defaultVal) : defaultVal;
}

// The result is a constant and says nothing about whether a rating was shown; with no hook,
// callback is not called.
bool SDKBinding::Review(BoolCallback callback) {
    if (auto& hook = Hooks().Review) hook(std::move(callback));
    return true;
}

bool SDKBinding::ReviewInApp() {
    if (auto& hook = Hooks().RateInApp) hook();
    return true;
}

bool SDKBinding::isNotchScreen() {
    auto& hook = Hooks().isNotchScreen;
    return hook ? hook() : false;
}

bool SDKBinding::AlreadyReview() {
    return SDKAdditionData::AlreadyReview();
}

bool SDKBinding::checkNewUser() {
    // The first pair of parentheses fetches the stored function, the second calls it.
    const auto now = Clock() ? Clock()() : std::chrono::system_clock::now();
    const std::string today = LocalDateText(now);
    const std::string stored = platform::Settings().GetString(kNewUserKey, "");
    // Once a day is stored it is never overwritten here, so the answer turns false at the next
    // local midnight and the registration event is not sent again.
    if (!stored.empty()) return stored == today;
    platform::Settings().SetString(kNewUserKey, today);
    // The day is stored before the event is sent, so the event is sent at most once per stored
    // key. With no singleton or no analytics adapter it is not sent later either, and the result
    // is still true.
    if (SDKBinding* binding = Instance()) binding->Analystic_EventCount("um_user_register");
    return true;
}

// ---------------------------------------------------------------------------
// Ad events

void SDKBinding::BannerEventHandler(BannerEventType eventType, bool state) {
    if (onBannerEvent) onBannerEvent(eventType, state);
    platform::Log::Info(EventTypeName(eventType) + "  " + TrueFalse(state));
}

void SDKBinding::InterEventHandler(InterEventType eventType, bool state) {
    if (onInterEvent) onInterEvent(eventType, state);
    platform::Log::Info(EventTypeName(eventType) + "  " + TrueFalse(state));
}

void SDKBinding::VideoEventHandler(VideoEventType eventType, bool state) {
    if (onVideoEvent) onVideoEvent(eventType, state);
    platform::Log::Info(EventTypeName(eventType) + "  " + TrueFalse(state));
}
