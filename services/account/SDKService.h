#pragma once
// SDKService: the client of the maker's account and ranking server.
//
// It registers the device once and keeps the device id the server hands out
// (settings key "_KORVA_UDID_"), logs in as a guest, uploads scores, fetches
// the day's and the all-time rankings and the server's time. Every request
// goes through HttpUtils; replies are JSON envelopes (ServiceEnvelope).
//
// Lifecycle: a scene singleton (Singleton<SDKService>) kept across scene
// loads. OnCreated reads the device's identifier and name once. Each frame
// OnFrame adds the frame's time to TimeDelta; past 1.5 s it resets it and
// runs the retries that were waiting (serviceQueue).
//
// Threading: requests run on HttpUtils worker threads. A worker only masks
// the reply for the log, reads its envelope and hands them to the main thread
// (UFThreadLoom::QueueOnMainThread); the reply
// handling, every string field and every call of `back` are main-thread
// only. The registration and the guest login retry on failure: the retry
// decision runs on the worker and tests and updates the shared failure count
// and the retry queue under one lock, which the drain also takes to take the
// waiting actions (it runs them outside the lock). That state sits in a block
// shared with the workers, and the hand-offs hold a Ref, so a reply that
// arrives after the object is gone touches nothing.
//
// Log lines: "Korvasdk:" + label + "=>" + address before sending (the rank
// queries add "?" and their parameters), "Korvasdk:" + label + "<=" + reply
// on arrival, "Korvasdk:" + label + "－ " + msg for a code other than "0",
// and on the error log "Korvasdk:" + label + "转换Json格式失败:" + reply for a
// reply that is no JSON envelope, has no "code", or succeeds without what the
// operation needs (a device id, an account). The server time is no time unless
// "content" is a non-empty string or a number; that failure, like a reply with
// no envelope, has no log line. Credentials ("kxUdid", "imei", "androidId",
// "address"; reply members "kxUdid", "kxAccount") show as "***" (LogMask).

#include "sdk/core/Singleton.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class ServiceEnvelope;

class SDKService : public Singleton<SDKService> {
    GIANTS_COMPONENT(SDKService)
public:
    /// The result callback: (success, text). Always called on the main thread.
    using Back = std::function<void(bool success, const std::string& text)>;
    using Action = std::function<void()>;

    /// Settings key of the device id; empty or absent means not registered.
    static constexpr std::string_view kUdidKey = "_KORVA_UDID_";
    /// Timeout of the registration and login POSTs, in milliseconds.
    static constexpr int kPostTimeoutMs = 10000;
    /// Failed attempts beyond which the registration gives up (so at most 12 attempts from 0).
    static constexpr int kRegisterRetryLimit = 10;
    /// Failed attempts beyond which the guest login gives up (so at most 7 attempts from 0).
    static constexpr int kLoginRetryLimit = 5;
    /// Seconds between two drains of the retry queue (strictly more than this).
    static constexpr float kDrainInterval = 1.5f;

    SDKService();
    SDKService(const SDKService& other);
    ~SDKService() override;

    /// Reports the stored device id at once (no request), or registers the device.
    void startRegister(Back back);
    /// Registers the device; on success stores and reports the new id. Retries on failure.
    void registerMobile(Back back);
    /// Guest login with the device id and name; back(true, "") on success. Retries on failure.
    void loginWithGuest(Back back);
    /// Login with an outside platform's account. No retries.
    void loginWithPlatform(const std::string& platform, const std::string& userId, const std::string& name,
                           const std::string& head, Back back);
    /// Uploads one score; the outcome is only logged. Refused (error line) before a login.
    void uploadRankInfo(const std::string& name, int headID, float score, const std::string& rankName);
    /// The all-time ranking: back(true, whole reply). Refused (error line, no callback) before a login.
    void TotalRank(Back back, const std::string& rankName);
    /// The day's ranking: back(true, whole reply). Refused (error line, no callback) before a login.
    void TodayRank(Back back, const std::string& rankName);
    /// The server's time: back(true, content as text).
    void getServerTime(Back back);
    /// Announces a game record to the server; the outcome is ignored.
    void AddGame();
    /// Assembles the game-information parameters; sends nothing.
    void uploadGameinfoToService();
    /// The installed application's version code.
    int GetVersionCode();

    /// The score as sent: general form, at most 7 significant digits, no trailing zeros (1E+07).
    static std::string FormatScore(float score);

    // --- State, for the facade, the console and tests (main thread) ---------
    const std::string& kxAccount() const { return _kxAccount; }
    const std::string& kxHeadUrl() const { return _kxHeadUrl; }
    const std::string& kxNikename() const { return _kxNikename; }
    const std::string& kxUdid() const { return _kxUdid; }
    const std::string& deviceName() const { return _deviceName; }
    /// Failed attempts counted so far (any thread).
    int TimeOutCount() const;
    /// Retries waiting for the next drain (any thread).
    std::size_t PendingRetries() const;

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    struct RetryState {
        mutable std::mutex lock;
        int count = 0;            // _TimeOutCount
        std::deque<Action> queue; // serviceQueue
    };
    enum class Retried { Register, GuestLogin };

    /// A reply as it reaches the main thread: the text, its masked form for the log and its
    /// envelope, made on the worker (masking or parsing a reply of megabytes would stall a frame).
    struct Received {
        std::string text;
        std::string masked;
        std::shared_ptr<const std::optional<ServiceEnvelope>> envelope;
        static Received From(const std::string& text);
    };

    void SendRetried(Retried which, Back back);
    void HandleRegister(const Received& r, const Back& back);
    void HandleGuestLogin(const Received& r, const Back& back);
    void HandlePlatformLogin(const Received& r, const Back& back);
    void HandleRank(const Received& r, const Back& back, std::string_view label);
    void HandleUpload(const Received& r);
    void HandleServerTime(const Received& r, const Back& back);
    bool RefuseBeforeLogin() const;
    void SendRankQuery(Back back, const std::string& rankName, const std::string& url,
                       std::string_view label);
    /// Writes the arrival line and gives the envelope; null, after the format error line, when the
    /// reply has none or its envelope has no "code".
    const ServiceEnvelope* Arrived(std::string_view label, const Received& r) const;

    std::string _kxAccount;
    std::string _kxHeadUrl;
    std::string _kxNikename;
    std::string _kxUdid;
    // _TimeOutCount and serviceQueue live in retry_, shared with the workers.
    float TimeDelta = 0.0f;
    std::string _uniqueIdentifier1;
    std::string _uniqueIdentifier2;
    std::string _uniqueIdentifier3;
    std::string _deviceName = "默认";
    std::shared_ptr<RetryState> retry_;
};
