/*
 * Stands in for the SDK adapters with components that write operations as text into one
 * process-wide list, so a test can compare whole sequences of calls with plain strings. The facade
 * creates them by registered class name, and the object's name in an entry tells apart several
 * instances of one C++ class. The ad fakes also hold real event objects: the facade listens to
 * them and a test raises them by hand. The journal outlives a test, so each test has to start from
 * a cleared one.
 */
#pragma once
// Recording adapters for the facade tests. One C++ class per interface,
// registered under as many class names as a test needs; each records
// "<object name>.<operation>(<args>)" into one shared journal.

#include "platform/core/SceneObject.h"
#include "sdk/binding/IAnalysticManager.h"
#include "sdk/binding/IBannerAdsManager.h"
#include "sdk/binding/IFeedbackManager.h"
#include "sdk/binding/IGameCenterManager.h"
#include "sdk/binding/IInterAdsManager.h"
#include "sdk/binding/IShareManager.h"
#include "sdk/binding/IVideoAdsManager.h"

#include <sstream>
#include <string>
#include <vector>

namespace fakes {

// The function-local static in an inline function is one vector for the whole program, whichever
// source file calls it. The returned reference is live, so callers can clear it in place.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Builds the entry with default stream formatting, so a double 2.0 prints as 2 and a true bool as
// 1. The name comes from the object, not the C++ class: Payment(9.99, 2, 1) on an object named
// UmengSDKManager gives "UmengSDKManager.Payment(9.99,2,1)".
template <class... A>
void Note(const platform::Component& self, const std::string& op, const A&... args) {
    std::ostringstream s;
    s << self.Object().Name() << "." << op << "(";
    // The separator is empty before the first argument and a comma after it. With no arguments the
    // fold expands to nothing and `sep` goes unread, hence the attribute.
    [[maybe_unused]] const char* sep = "";
    ((s << sep << args, sep = ","), ...);
    s << ")";
    Journal().push_back(s.str());
}

// Shared sdkInfo plumbing.
#define FAKE_INFO                                                                                            \
    const SDKUnitInfo& sdkInfo() const override {                                                            \
        return info_;                                                                                        \
    }                                                                                                        \
    void sdkInfo(const SDKUnitInfo& i) override {                                                            \
        info_ = i;                                                                                           \
    }                                                                                                        \
    SDKUnitInfo info_;

class FakeAnalytics : public platform::Component, public IAnalysticManager {
    GIANTS_COMPONENT(FakeAnalytics)
public:
    FAKE_INFO
    void Initial(const SDKUnitInfo& i) override { info_ = i, Note(*this, "Initial", i.version); }
    // Currency is a double here, yet 2 and 2.0 print alike, so the journal cannot tell which type
    // was passed along the way.
    void Payment(double cash, double currency, int channel) override {
        Note(*this, "Payment", cash, currency, channel);
    }
    void Payment(double cash, const std::string& p, int amount, double price, int channel) override {
        Note(*this, "Payment", cash, p, amount, price, channel);
    }
    void BuyItem(const std::string& n, int number, double price) override {
        Note(*this, "BuyItem", n, number, price);
    }
    void UseItem(const std::string& n, int number, double price) override {
        Note(*this, "UseItem", n, number, price);
    }
    void BonusCount(int c, int s) override { Note(*this, "BonusCount", c, s); }
    void PlayerLevel(int l) override { Note(*this, "PlayerLevel", l); }
    void StartLevel(const std::string& l) override { Note(*this, "StartLevel", l); }
    void FinishLevel(const std::string& l) override { Note(*this, "FinishLevel", l); }
    void FailLevel(const std::string& l) override { Note(*this, "FailLevel", l); }
    void OpenPage(const std::string& p) override { Note(*this, "OpenPage", p); }
    void EventCount(const std::string& e) override { Note(*this, "EventCount", e); }
    void EventCount(const std::string& e, const std::string& l) override { Note(*this, "EventCount", e, l); }
    // Only the number of values is recorded, not their keys or contents: two values on event e3
    // give "EventCount(e3,2)".
    void EventCount(const std::string& e, const SDKEventValues& v) override {
        Note(*this, "EventCount", e, v.size());
    }
};

// Holds its own visible state. `ready` is false until a test sets it, and ShowBanner does not look
// at it: refusing to show an unready banner is left to the caller.
class FakeBanner : public platform::Component, public IBannerAdsManager {
    GIANTS_COMPONENT(FakeBanner)
public:
    FAKE_INFO
    bool ready = false;
    bool showing = false;
    SDKEvent<BannerEventType, bool> events;
    // Hands out the same object that AddListener fills, so a test that raises `events` reaches
    // subscribers of either kind.
    SDKEvent<BannerEventType, bool>& onBannerEvent() override { return events; }
    void Initial(const SDKUnitInfo& i, int position) override { info_ = i, Note(*this, "Initial", position); }
    void ShowBanner() override { showing = true, Note(*this, "ShowBanner"); }
    void HideBanner() override { showing = false, Note(*this, "HideBanner"); }
    bool BannerIsShowing() override { return showing; }
    bool BannerIsAvaliable() override { return ready; }
    int AddListener(Listener l) override { return events.Add(std::move(l)); }
    void RemoveListener(int t) override { events.Remove(t); }
};

class FakeInter : public platform::Component, public IInterAdsManager {
    GIANTS_COMPONENT(FakeInter)
public:
    FAKE_INFO
    SDKEvent<bool> closeEvents;
    SDKEvent<InterEventType, bool> events;
    SDKEvent<bool>& onInterCloseEvent() override { return closeEvents; }
    SDKEvent<InterEventType, bool>& onInterEvent() override { return events; }
    void Initial(const SDKUnitInfo& i) override { info_ = i, Note(*this, "Initial"); }
    // The callback is noted as 1 when it holds a function and 0 when it is empty, then dropped
    // uncalled.
    void PlayInter(std::function<void(bool)> cb) override { Note(*this, "PlayInter", bool(cb)); }
    void PlayInter(std::function<void(bool)> cb, const std::string& a) override {
        Note(*this, "PlayInter", bool(cb), a);
    }
    // The answer is fixed: unlike the banner, there is no flag for a test to set, so a false
    // answer from the facade points to its slot.
    bool InterIsAvaliable() override { return true; }
    int AddListener(Listener l) override { return events.Add(std::move(l)); }
    void RemoveListener(int t) override { events.Remove(t); }
};

class FakeVideo : public platform::Component, public IVideoAdsManager {
    GIANTS_COMPONENT(FakeVideo)
public:
    FAKE_INFO
    SDKEvent<bool> closeEvents;
    SDKEvent<VideoEventType, bool> events;
    SDKEvent<bool>& onVideoCloseEvent() override { return closeEvents; }
    SDKEvent<VideoEventType, bool>& onVideoEvent() override { return events; }
    void Initial(const SDKUnitInfo& i) override { info_ = i, Note(*this, "Initial"); }
    void PlayVideo(std::function<void(bool)> cb) override { Note(*this, "PlayVideo", bool(cb)); }
    void PlayVideo(std::function<void(bool)> cb, const std::string& a) override {
        Note(*this, "PlayVideo", bool(cb), a);
    }
    bool VideoIsAvaliable() override { return true; }
    int AddListener(Listener l) override { return events.Add(std::move(l)); }
    void RemoveListener(int t) override { events.Remove(t); }
};

class FakeShare : public platform::Component, public IShareManager {
    GIANTS_COMPONENT(FakeShare)
public:
    FAKE_INFO
    void Initial(const SDKUnitInfo& i) override { info_ = i, Note(*this, "Initial"); }
    // The content type is cast to int for printing, so a callback with LocalImage gives
    // "Share(1,0)".
    void Share(std::function<void(bool)> cb, ShareContentType t) override {
        Note(*this, "Share", bool(cb), static_cast<int>(t));
    }
};

class FakeFeedback : public platform::Component, public IFeedbackManager {
    GIANTS_COMPONENT(FakeFeedback)
public:
    FAKE_INFO
    void Initial(const SDKUnitInfo& i) override { info_ = i, Note(*this, "Initial"); }
    void ShowFeedback() override { Note(*this, "ShowFeedback"); }
    void CloseFeedback() override { Note(*this, "CloseFeedback"); }
    void getUnreadCount(std::function<void(int)> cb) override { Note(*this, "getUnreadCount", bool(cb)); }
};

class FakeLeaderboard : public platform::Component, public IGameCenterManager {
    GIANTS_COMPONENT(FakeLeaderboard)
public:
    FAKE_INFO
    void Initial(const SDKUnitInfo& i) override { info_ = i, Note(*this, "Initial"); }
    void ShowLeaderBoard() override { Note(*this, "ShowLeaderBoard"); }
    // The 64-bit score is printed whole, so a value beyond the 32-bit range shows up unchanged.
    void SubmitScores(const std::string& id, std::int64_t s) override { Note(*this, "SubmitScores", id, s); }
};

// A class registered under an adapter name that implements no adapter interface.
class NotAnAdapter : public platform::Component {
    GIANTS_COMPONENT(NotAnAdapter)
};

#undef FAKE_INFO

} // namespace fakes
