/*
 * Sends registration, login, ranking and server-time requests and turns their replies into
 * callbacks. A reply is masked and parsed in the request's callback, then handed to the main
 * thread, where a handler checks it, updates the account fields and calls back. Failed
 * registrations and guest logins go into a retry state, shared with the worker threads under a
 * lock, and OnFrame sends them again. Order matters: a login sends the device id that registration
 * or the settings supplied, and ranking calls are refused until a login has set the account.
 */
#include "services/account/SDKService.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKData.h"
#include "sdk/core/UFThreadLoom.h"
#include "services/account/ParamsDefine.h"
#include "services/account/ServiceEnvelope.h"
#include "services/http/HttpUtils.h"
#include "services/http/LogMask.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::string_view kPrefix = "Korvasdk:";
constexpr std::string_view kRegisterLabel = "注册手机";
constexpr std::string_view kGuestLabel = "游客登录";
constexpr std::string_view kPlatformLabel = "平台登录";
constexpr std::string_view kUploadLabel = "上传排行信息";
constexpr std::string_view kTotalLabel = "获取总排行";
constexpr std::string_view kTodayLabel = "获取当日排行";
constexpr std::string_view kAddGameLabel = "注册游戏";
constexpr std::string_view kMobileType = "android";

// Builds "Korvasdk:", label, arrow and rest in that order. The arrow also tells the direction in
// the log: "=>" for a request, "<=" for a reply.
std::string Line(std::string_view label, std::string_view arrow, std::string_view rest) {
    std::string s(kPrefix);
    s += label;
    s += arrow;
    s += rest;
    return s;
}

// This text goes to the caller's callback as the failure message, so a change here is visible
// outside the log.
std::string FormatError(std::string_view label) {
    return Line(label, "json字符解析异常", "");
}

std::string StoreId() {
    return SDKData::Get().APP_ID;
}

// Hands `work` to the main thread; it runs only if the service still exists.
void ToMainThread(platform::Ref<SDKService> self, std::function<void(SDKService&)> work) {
    // The Ref is resolved when the work runs, not when it is queued. If the service is gone by
    // then, the whole work is dropped, including the callback it would have made.
    UFThreadLoom::QueueOnMainThread([self, work = std::move(work)] {
        if (SDKService* s = self.Get()) work(*s);
    });
}

} // namespace

// The retry state is held by shared_ptr so that a request still under way can lock and count in it
// after the service is destroyed.
SDKService::SDKService() : retry_(std::make_shared<RetryState>()) {}

// Written out by hand because a default copy would share retry_, and both services would then
// count in and drain the same queue.
SDKService::SDKService(const SDKService& other)
    : Singleton<SDKService>(other), _kxAccount(other._kxAccount), _kxHeadUrl(other._kxHeadUrl),
      _kxNikename(other._kxNikename), _kxUdid(other._kxUdid), TimeDelta(other.TimeDelta),
      _uniqueIdentifier1(other._uniqueIdentifier1), _uniqueIdentifier2(other._uniqueIdentifier2),
      _uniqueIdentifier3(other._uniqueIdentifier3), _deviceName(other._deviceName),
      retry_(std::make_shared<RetryState>()) {
    // A copy counts on its own but starts from the same count; queued retries belong to the original.
    retry_->count = other.TimeOutCount();
}

SDKService::~SDKService() = default;

void SDKService::OnCreated() {
    const SDKData& d = SDKData::Get();
    // Both limits are set at creation, before this service sends its first request.
    HttpUtils::SetMaxReplyBytes(static_cast<std::uint64_t>(d.MAX_REPLY_BYTES));
    HttpUtils::SetThreadLimit(d.REQUEST_THREADS);
    // One device id fills all three fields, which registration later sends as "imei", "androidId"
    // and "address".
    const std::string id = platform::PhoneServices::Device().UniqueIdentifier();
    _uniqueIdentifier1 = id;
    _uniqueIdentifier2 = id;
    _uniqueIdentifier3 = id;
    _deviceName = platform::PhoneServices::Device().DeviceName();
}

void SDKService::OnFrame() {
    TimeDelta += GetWorld().Time().DeltaTime();
    if (TimeDelta <= kDrainInterval) return;
    // Set to zero instead of reduced by the interval, so one long frame causes a single drain and
    // not several in a row.
    TimeDelta = 0.0f;
    // Only the retries waiting now: one that a retry queues again (a fast
    // failure) waits for the next drain, so retries stay 1.5 s apart.
    std::deque<Action> due;
    {
        std::lock_guard guard(retry_->lock);
        // The swap keeps the lock short: the actions run after it is released, so a worker thread
        // that wants to queue a retry does not wait while requests are being sent.
        due.swap(retry_->queue);
    }
    for (Action& action : due)
        action();
}

int SDKService::TimeOutCount() const {
    // Worker threads change the count and the queue, so even a plain read takes the lock.
    std::lock_guard guard(retry_->lock);
    return retry_->count;
}

std::size_t SDKService::PendingRetries() const {
    std::lock_guard guard(retry_->lock);
    return retry_->queue.size();
}

// --- Registration and logins --------------------------------------------------

void SDKService::startRegister(Back back) {
    // An empty id means "not registered"; HandleGuestLogin writes one to force a new registration.
    const std::string stored = platform::Settings().GetString(kUdidKey, "");
    if (stored.empty()) {
        registerMobile(std::move(back));
        return;
    }
    _kxUdid = stored;
    // With a stored id the callback runs at once, before this method returns and without a
    // request. Otherwise it comes later, from the main thread's queue.
    back(true, _kxUdid);
}

void SDKService::registerMobile(Back back) {
    // A queued retry enters here again, so each attempt reads the address and parameters afresh.
    SendRetried(Retried::Register, std::move(back));
}

void SDKService::loginWithGuest(Back back) {
    SendRetried(Retried::GuestLogin, std::move(back));
}

// Registration and guest login share one path: same retry state, different address, parameters and
// limit. The callback is kept through all attempts and called after a reply or after giving up.
void SDKService::SendRetried(Retried which, Back back) {
    const bool reg = which == Retried::Register;
    const std::string_view label = reg ? kRegisterLabel : kGuestLabel;
    const std::string url = reg ? ParamsDefine::KXSERVER_URL_REGISTER() : ParamsDefine::KXSERVER_URL_LOGIN();
    HttpParams params;
    if (reg) {
        params.Set("imei", _uniqueIdentifier1);
        params.Set("androidId", _uniqueIdentifier2);
        params.Set("address", _uniqueIdentifier3);
        params.Set("mobileType", std::string(kMobileType));
        params.Set("gameCode", StoreId());
    } else {
        // Sends the id known at this moment, so registration has to have finished first.
        params.Set("kxUdid", _kxUdid);
        params.Set("platformType", "guest");
        params.Set("nikename", _deviceName);
        params.Set("mobileType", std::string(kMobileType));
        params.Set("gameCode", StoreId());
    }
    platform::Log::Info(Line(label, "=>", url));

    // The worker's callback captures these copies and not `this`, since the service may be
    // destroyed while the request runs.
    const platform::Ref<SDKService> self(this);
    const std::shared_ptr<RetryState> state = retry_;
    const int limit = reg ? kRegisterRetryLimit : kLoginRetryLimit;
    HttpUtils::AsyncHttoPost(
        url, std::move(params), kPostTimeoutMs,
        [self, state, back, reg, limit](bool ok, const std::string& text) {
            // On the worker thread.
            if (ok) {
                // Received::From runs in the capture, still on the worker thread, so the main
                // thread gets a reply that is already masked and parsed.
                ToMainThread(self, [back, reg, r = Received::From(text)](SDKService& s) {
                    if (reg)
                        s.HandleRegister(r, back);
                    else
                        s.HandleGuestLogin(r, back);
                });
                return;
            }
            bool giveUp = false;
            {
                // Counting and queueing happen under one lock, so OnFrame cannot see one without
                // the other.
                std::lock_guard guard(state->lock);
                // Tested before counting, so the limit plus one failures are queued. With a limit
                // of 3, for example, and a count of 0, four failures are queued and the fifth
                // gives up. Registration and guest login use the same count.
                if (state->count > limit) {
                    // Cleared on giving up, so a later call gets its full number of attempts
                    // again.
                    state->count = 0;
                    giveUp = true;
                } else {
                    ++state->count;
                    // The action runs from OnFrame on the main thread and resolves the Ref there;
                    // if the service is gone, nothing is sent.
                    state->queue.push_back([self, back, reg] {
                        if (SDKService* s = self.Get()) {
                            if (reg)
                                s->registerMobile(back);
                            else
                                s->loginWithGuest(back);
                        }
                    });
                }
            }
            if (giveUp) {
                const char* message = reg ? "Korvasdk:注册手机网络异常" : "Korvasdk:游客登录网络异常";
                // Queued directly and not through ToMainThread, so the caller hears of the failure
                // even when the service is gone. `message` points to a string literal and stays
                // valid.
                UFThreadLoom::QueueOnMainThread([back, message] { back(false, message); });
            }
        });
}

void SDKService::loginWithPlatform(const std::string& platform, const std::string& userId,
                                   const std::string& name, const std::string& head, Back back) {
    const std::string url = ParamsDefine::KXSERVER_URL_LOGIN();
    HttpParams params;
    params.Set("kxUdid", _kxUdid);
    params.Set("platformType", platform);
    params.Set("platformAccount", userId);
    params.Set("nikename", name);
    params.Set("head", head);
    params.Set("mobileType", std::string(kMobileType));
    params.Set("gameCode", StoreId());
    platform::Log::Info(Line(kPlatformLabel, "=>", url));
    const platform::Ref<SDKService> self(this);
    // This callback gets only the text and no success flag, so the handler judges the request by
    // its reply alone, and nothing is queued for a retry.
    HttpUtils::AsyncHttoPost(url, std::move(params), [self, back](const std::string& text) {
        ToMainThread(self,
                     [back, r = Received::From(text)](SDKService& s) { s.HandlePlatformLogin(r, back); });
    });
}

// Keeps the raw text for callers, the masked text for the log and the parsed envelope. The
// envelope sits behind a shared_ptr, so copies of Received inside the queued functions share one
// parse result.
SDKService::Received SDKService::Received::From(const std::string& text) {
    return {text, LogMask::MaskedReply(text),
            std::make_shared<const std::optional<ServiceEnvelope>>(ServiceEnvelope::Parse(text))};
}

// Returns the envelope only when it has a code; null tells the handler to report a format error.
// The pointer leads into `r`, so it must not be kept longer than that.
const ServiceEnvelope* SDKService::Arrived(std::string_view label, const Received& r) const {
    platform::Log::Info(Line(label, "<=", r.masked));
    const std::optional<ServiceEnvelope>& e = *r.envelope; // always read by Received::From
    // Without a code the reply tells neither success nor failure.
    if (!e || !e->HasCode()) {
        platform::Log::Error(Line(label, "转换Json格式失败:", r.masked));
        return nullptr;
    }
    return &*e;
}

void SDKService::HandleRegister(const Received& r, const Back& back) {
    const ServiceEnvelope* e = Arrived(kRegisterLabel, r);
    if (!e) {
        back(false, FormatError(kRegisterLabel));
        return;
    }
    // The reply was readable but the server refused; its own message goes to the caller.
    if (!e->Succeeded()) {
        platform::Log::Info(Line(kRegisterLabel, "－ ", e->Msg()));
        back(false, e->Msg());
        return;
    }
    const std::optional<std::string> id = e->ContentValue("kxUdid");
    if (!id || id->empty()) {
        // Success without an id would store "not registered" and report it as done; an id
        // that is a list or an object would store its JSON text as the device id.
        platform::Log::Error(Line(kRegisterLabel, "转换Json格式失败:", r.masked));
        back(false, FormatError(kRegisterLabel));
        return;
    }
    // Memory and settings are both updated before the callback, so the caller can start a login
    // from inside it.
    _kxUdid = *id;
    platform::Settings().SetString(kUdidKey, _kxUdid);
    back(true, _kxUdid);
}

void SDKService::HandleGuestLogin(const Received& r, const Back& back) {
    const ServiceEnvelope* e = Arrived(kGuestLabel, r);
    if (!e) {
        back(false, FormatError(kGuestLabel));
        return;
    }
    if (!e->Succeeded()) {
        // This code clears the stored id, so the next startRegister asks the server for a new one
        // instead of reusing it.
        if (e->Code() == "2000") platform::Settings().SetString(kUdidKey, "");
        platform::Log::Info(Line(kGuestLabel, "－ ", e->Msg()));
        back(false, e->Msg());
        return;
    }
    // The account must not be empty, while an empty name is accepted as long as the field is
    // there.
    const auto account = e->ContentValue("kxAccount");
    const auto name = e->ContentValue("nikename");
    if (!account || account->empty() || !name) {
        // A list or an object is no account or name, and a success without an account is no
        // login: keep what was known.
        platform::Log::Error(Line(kGuestLabel, "转换Json格式失败:", r.masked));
        back(false, FormatError(kGuestLabel));
        return;
    }
    // Assigned only after all checks have passed, so a failed login never leaves a new account
    // beside an old name.
    _kxAccount = *account;
    _kxNikename = *name;
    back(true, "");
}

void SDKService::HandlePlatformLogin(const Received& r, const Back& back) {
    const ServiceEnvelope* e = Arrived(kPlatformLabel, r);
    if (!e) {
        back(false, FormatError(kPlatformLabel));
        return;
    }
    if (!e->Succeeded()) {
        platform::Log::Info(Line(kPlatformLabel, "－ ", e->Msg()));
        back(false, e->Msg());
        return;
    }
    // Like the guest login, but the head picture must be present too; an empty name or head is
    // accepted.
    const auto account = e->ContentValue("kxAccount");
    const auto name = e->ContentValue("nikename");
    const auto head = e->ContentValue("head");
    if (!account || account->empty() || !name || !head) {
        platform::Log::Error(Line(kPlatformLabel, "转换Json格式失败:", r.masked));
        back(false, FormatError(kPlatformLabel));
        return;
    }
    _kxAccount = *account;
    _kxNikename = *name;
    _kxHeadUrl = *head;
    back(true, "");
}

// --- Rankings -----------------------------------------------------------------

bool SDKService::RefuseBeforeLogin() const {
    // Returns true when the call must stop. The ranking methods then return at once, so a refusal
    // shows in the log only and their callback is not called.
    if (!_kxAccount.empty()) return false;
    platform::Log::Error("登录不成功，account不存在");
    return true;
}

void SDKService::uploadRankInfo(const std::string& name, int headID, float score,
                                const std::string& rankName) {
    if (RefuseBeforeLogin()) return;
    const std::string url = ParamsDefine::KXSERVER_URL_UPLOADRANK();
    HttpParams params;
    // Ranking requests send the account under the key "kxUdid", the key that logins use for the
    // device id.
    params.Set("kxUdid", _kxAccount);
    params.Set("userHead", std::to_string(headID));
    params.Set("userName", name);
    params.Set("rankName", rankName);
    // Sent as text with seven significant digits, so 11.2f goes out as "11.2" and not with the
    // float's rounding error.
    params.Set("userScore", FormatScore(score));
    params.Set("mobileType", std::string(kMobileType));
    params.Set("gameCode", StoreId());
    platform::Log::Info(Line(kUploadLabel, "=>", url));
    const platform::Ref<SDKService> self(this);
    HttpUtils::AsyncHttoPost(url, std::move(params), [self](const std::string& text) {
        ToMainThread(self, [r = Received::From(text)](SDKService& s) { s.HandleUpload(r); });
    });
}

// An upload has no callback; its outcome is only logged.
void SDKService::HandleUpload(const Received& r) {
    const ServiceEnvelope* e = Arrived(kUploadLabel, r);
    if (!e) return;
    if (e->Succeeded())
        platform::Log::Info("Korvasdk:上传排行信息成功");
    else
        platform::Log::Info(Line(kUploadLabel, "－ ", e->Msg()));
}

void SDKService::TotalRank(Back back, const std::string& rankName) {
    if (RefuseBeforeLogin()) return;
    // The total and today's rankings differ in address and label alone, so both go through
    // SendRankQuery and HandleRank.
    SendRankQuery(std::move(back), rankName, ParamsDefine::KXSERVER_URL_TOTALRANK(), kTotalLabel);
}

void SDKService::TodayRank(Back back, const std::string& rankName) {
    if (RefuseBeforeLogin()) return;
    SendRankQuery(std::move(back), rankName, ParamsDefine::KXSERVER_URL_TODAYRANK(), kTodayLabel);
}

void SDKService::SendRankQuery(Back back, const std::string& rankName, const std::string& url,
                               std::string_view label) {
    HttpParams params;
    params.Set("kxUdid", _kxAccount);
    params.Set("rankName", rankName);
    params.Set("mobileType", std::string(kMobileType));
    params.Set("gameCode", StoreId());
    // A GET carries its parameters in the address, so the log gets the masked form of it.
    platform::Log::Info(Line(label, "=>", LogMask::MaskedAddress(url, params)));
    const platform::Ref<SDKService> self(this);
    // `label` is a view that the callbacks keep until the reply is handled, so it must point to
    // text that lives that long; both callers pass constants.
    HttpUtils::AsyncHttpGet(url, std::move(params), [self, back, label](const std::string& text) {
        ToMainThread(
            self, [back, label, r = Received::From(text)](SDKService& s) { s.HandleRank(r, back, label); });
    });
}

void SDKService::HandleRank(const Received& r, const Back& back, std::string_view label) {
    const ServiceEnvelope* e = Arrived(label, r);
    if (!e) {
        back(false, FormatError(label));
        return;
    }
    if (!e->Succeeded()) {
        platform::Log::Info(Line(label, "－ ", e->Msg()));
        back(false, e->Msg());
        return;
    }
    // Success passes on the whole reply text, not just its content, so the receiver has to take
    // the ranking out of the JSON itself.
    back(true, r.text);
}

// --- Server time, game record, game information ----------------------------------

void SDKService::getServerTime(Back back) {
    const platform::Ref<SDKService> self(this);
    // The time request has no parameters and needs no login.
    HttpUtils::AsyncHttpGet(ParamsDefine::KXSERVERTIME_URL(), {}, [self, back](const std::string& text) {
        ToMainThread(self, [back, r = Received::From(text)](SDKService& s) { s.HandleServerTime(r, back); });
    });
}

void SDKService::HandleServerTime(const Received& r, const Back& back) {
    platform::Log::Info("获取服务器时间：" + r.text);
    const std::optional<ServiceEnvelope>& e = *r.envelope;
    // Does not go through Arrived, because the caller gets different messages for a text that does
    // not parse and for JSON without a code.
    if (!e) {
        back(false, "获取服务器:json字符为空");
        return;
    }
    if (!e->HasCode()) {
        back(false, "获取服务器:json字符解析异常");
        return;
    }
    if (!e->Succeeded()) {
        back(false, e->Msg());
        return;
    }
    // A time is text or a number; an object, a list, a boolean or nothing is not one.
    const std::optional<std::string> time = e->Content();
    // An empty text is refused like a missing one, so a successful callback always carries some
    // text.
    if (!time || time->empty()) {
        back(false, "获取服务器:json字符解析异常");
        return;
    }
    back(true, *time);
}

void SDKService::AddGame() {
    const std::string url = ParamsDefine::KXSERVER_URL_GAME();
    // The announced game is another product of the maker, named by the settings.
    const SDKData& d = SDKData::Get();
    HttpParams params;
    params.Set("platformId", d.ANNOUNCED_GAME_ID);
    params.Set("platformUrl", d.ANNOUNCED_GAME_URL);
    params.Set("platformVersion", "1.0");
    params.Set("name", d.ANNOUNCED_GAME_NAME);
    params.Set("mobileType", std::string(kMobileType));
    platform::Log::Info(Line(kAddGameLabel, "=>", url));
    const platform::Ref<SDKService> self(this);
    // The success flag is ignored and the reply is only logged. ToMainThread still checks the
    // service, so the line is dropped when it is gone.
    HttpUtils::AsyncHttoPost(url, std::move(params), kPostTimeoutMs, [self](bool, const std::string& text) {
        ToMainThread(self, [masked = LogMask::MaskedReply(text)](SDKService&) {
            platform::Log::Info(Line(kAddGameLabel, "<=", masked));
        });
    });
}

void SDKService::uploadGameinfoToService() {
    const SDKData& d = SDKData::Get();
    HttpParams params;
    params.Set("package", d.APP_PACKAGE_NAME);
    params.Set("channel", d.APP_CHANNEL);
    params.Set("version", d.APP_VERSION);
    params.Set("build", std::to_string(GetVersionCode()));
    // Nothing is sent: the server has no address for game information.
}

int SDKService::GetVersionCode() {
    return platform::PhoneServices::App().VersionCode();
}

std::string SDKService::FormatScore(float score) {
    // Handled first because printf has its own spellings for these values, such as "NAN" and
    // "INF".
    if (std::isnan(score)) return "NaN";
    if (std::isinf(score)) return score > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    // %G drops trailing zeros and turns to exponent form for large values: 12345678 becomes
    // "1.234568E+07". Sign, seven digits, point and exponent fit well within the 32 characters.
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(score));
    return buffer;
}
