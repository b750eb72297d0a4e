#pragma once
// SDKBinding: the one object through which callers reach every outside
// service - ads, analytics, feedback, sharing, leaderboards - and the
// maker's account, ranking, parameter and rating services.
//
// Lifecycle (the boot scene carries it):
//   created  the first SDKBinding marks itself to survive scene loads, reads
//            "SDKConfig.json", creates the loom, SDKService and SDKRateUs in
//            that order (each on its own persistent object), starts the
//            register-then-login chain, creates one adapter per selected
//            service, starts a 2 s routine that then resets `additionData`,
//            and becomes the singleton. Every later SDKBinding (a reloaded
//            scene) destroys its own object at once.
//   frame    drains `actionsQueue` (actions queued while draining run too).
// Adapters and the common objects live until the application ends.
//
// Every operation answers false and does nothing when the adapter of its
// kind is missing; callbacks are handed to adapters unchanged. The analytics
// operations call every analytics adapter in the order they were created.
// A failure raised inside an adapter is logged (one error line) and stays
// here: an analytics fan-out goes on with the next adapter, any other
// operation answers false.
// Main thread only.

#include "platform/core/Routine.h"
#include "sdk/binding/AdapterRef.h"
#include "sdk/binding/IAnalysticManager.h"
#include "sdk/binding/IBannerAdsManager.h"
#include "sdk/binding/IFeedbackManager.h"
#include "sdk/binding/IGameCenterManager.h"
#include "sdk/binding/IInterAdsManager.h"
#include "sdk/binding/IShareManager.h"
#include "sdk/binding/IVideoAdsManager.h"
#include "sdk/config/SDKAdditionData.h"
#include "sdk/config/SDKConfigData.h"
#include "sdk/core/SDKServiceHooks.h"
#include "sdk/core/Singleton.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class SDKBinding : public Singleton<SDKBinding> {
    GIANTS_COMPONENT(SDKBinding)
public:
    using BoolCallback = std::function<void(bool)>;

    // --- Ads, feedback, sharing, leaderboard ---------------------------------
    bool PlayVideo(BoolCallback callback);
    bool PlayVideo(BoolCallback callback, const std::string& args);
    bool PlayInter(BoolCallback callback);
    bool PlayInter(BoolCallback callback, const std::string& args);
    /// Shows the banner only when the adapter has one ready; true only when shown.
    bool ShowBanner();
    void HideBanner();
    bool VideoIsAvaliable();
    bool InterIsAvaliable();
    bool BannerIsAvaliable();
    bool BannerIsShowing();
    /// Calls the adapter's Share(callback, contentType).
    bool Share(ShareContentType contentType, BoolCallback callback);
    bool ShowLeaderBoard();
    bool SubmitScores(const std::string& LeaderBoardID, std::int64_t scores);
    bool ShowFeedback();
    bool GetUnreadCount(std::function<void(int)> callback);

    // --- Analytics fan-out: false without analytics adapters -------------------
    /// The currency reaches the adapters as a double.
    bool Analystic_Payment(double cash, int currency, int channel);
    bool Analystic_Payment(double cash, const std::string& productID, int amount, double price, int channel);
    bool Analystic_BuyItem(const std::string& itemName, int number, double price);
    bool Analystic_UseItem(const std::string& itemName, int number, double price);
    bool Analystic_BonusCount(int currency, int source);
    bool Analystic_PlayerLevel(int level);
    bool Analystic_StartLevel(const std::string& levelName);
    bool Analystic_FinishLevel(const std::string& levelName);
    bool Analystic_FailLevel(const std::string& levelName);
    bool Analystic_OpenPage(const std::string& pageName);
    bool Analystic_EventCount(const std::string& eventID);
    bool Analystic_EventCount(const std::string& eventID, const std::string& label);
    bool Analystic_EventCount(const std::string& eventID, const SDKEventValues& eventValues);

    // --- Account, ranking, parameters, rating ----------------------------------
    void GetServerTime(ResultCallback callback);
    /// Uploads to the rank "normal".
    void uploadScore(const std::string& name, int headID, float score);
    void todayRankInfo(ResultCallback back);
    void totalRankInfo(ResultCallback back);
    /// pType is a KXParamsType value.
    std::string GetParam(int pType, const std::string& defaultVal);
    int GetParam_Int(int pType, int defaultVal);
    /// The same with the parameter enum itself (KXParamsType), which lives above this library.
    template <class E>
    requires std::is_enum_v<E> std::string GetParam(E pType, const std::string& defaultVal) {
        return GetParam(static_cast<int>(pType), defaultVal);
    }
    template <class E>
    requires std::is_enum_v<E>
    int GetParam_Int(E pType, int defaultVal) { return GetParam_Int(static_cast<int>(pType), defaultVal); }
    /// Always true.
    bool Review(BoolCallback callback);
    /// Always true.
    bool ReviewInApp();
    bool isNotchScreen();
    /// The stored "_KORVA_RATE_US_" flag.
    bool AlreadyReview();
    /// True on every call during the calendar day (local time) of the first
    /// call; false on later days. The first call stores the day under
    /// "KXNewUser" and sends "um_user_register".
    bool checkNewUser();

    // --- Events from the ad adapters ---------------------------------------------
    std::function<void(BannerEventType, bool)> onBannerEvent;
    std::function<void(InterEventType, bool)> onInterEvent;
    std::function<void(VideoEventType, bool)> onVideoEvent;
    /// Calls onBannerEvent, then logs "<event name>  True|False".
    void BannerEventHandler(BannerEventType eventType, bool state);
    void InterEventHandler(InterEventType eventType, bool state);
    void VideoEventHandler(VideoEventType eventType, bool state);

    /// Extra flags; empty until 2 s after start-up, then a default record.
    std::optional<SDKAdditionData> additionData;

    /// The hooks to the online services (filled once at start-up).
    static SDKServiceHooks& Hooks();
    /// The clock checkNewUser reads (tests set a fixed one; null: the system clock).
    static void SetClock(std::function<std::chrono::system_clock::time_point()> clock);
    /// Lets the next SDKBinding start up again and clears the hooks (tests).
    static void ResetForTesting();

    /// Names of the analytics adapters, in fan-out order (reports, tests).
    std::vector<std::string> AnalyticsNames() const;

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    void Initial();
    void InitCommonScripts();
    void InitSDKByConfig(const SDKConfigData& configData);
    /// Creates and starts the adapters of one selected entry.
    void InitSDK(const SDKUnitState& state);
    template <class T>
    static T& AddScriptsToScene(bool dontDestroy);
    static platform::Routine DelayedStep(platform::Ref<SDKBinding> self);
    template <class F>
    bool FanOut(F&& call);

    AdapterRef<IBannerAdsManager> bannerAdsManager;
    AdapterRef<IInterAdsManager> interAdsManager;
    AdapterRef<IVideoAdsManager> videoAdsManager;
    std::vector<std::pair<std::string, AdapterRef<IAnalysticManager>>> analysticSDKDic;
    AdapterRef<IFeedbackManager> feedbackManager;
    AdapterRef<IShareManager> shareManager;
    AdapterRef<IGameCenterManager> gameCenterManager;
    std::deque<std::function<void()>> actionsQueue;

    static inline bool alreadyInitial = false;
};
