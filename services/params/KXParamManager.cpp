#include "services/params/KXParamManager.h"

#include "platform/core/Log.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKData.h"
#include "sdk/core/UFThreadLoom.h"
#include "services/account/ParamsDefine.h"
#include "services/http/HttpUtils.h"

#include <limits>
#include <memory>

void KXParamManager::OnCreated() {
    InitialParams();
}

void KXParamManager::InitialParams() {
    if (started_) return;
    started_ = true;
    const SDKData& d = SDKData::Get();
    HttpUtils::SetMaxReplyBytes(static_cast<std::uint64_t>(d.MAX_REPLY_BYTES));
    HttpUtils::SetThreadLimit(d.REQUEST_THREADS);
    const platform::Ref<KXParamManager> self(this);
    // The default time limit, with the outcome: a reply of nothing is told apart from a failed request
    // (which the transport has already reported).
    HttpUtils::AsyncHttpGet(ParamsDefine::KXPARAMS_URL(), {}, HttpUtils::kDefaultTimeoutMs,
                            [self](bool ok, const std::string& text) {
                                // On the worker thread: the reading and the hand-off.
                                auto reading = std::make_shared<Reading>(Reading::Of(text));
                                reading->exchanged = ok;
                                UFThreadLoom::QueueOnMainThread([self, reading] {
                                    if (KXParamManager* m = self.Get()) m->HandleReply(std::move(*reading));
                                });
                            });
}

KXParamManager::Reading KXParamManager::Reading::Of(const std::string& text) {
    Reading r;
    r.text = text;
    if (text.empty()) return r;
    r.data = KXParamsData::FromReply(text);
    if (r.data) {
        r.stored = r.data->ToJson();
        r.line = LoadedLine(*r.data);
    }
    return r;
}

std::string KXParamManager::LoadedLine(const KXParamsData& data) {
    std::string line = "获取在线参数:";
    for (const KXParamUnit& u : data.dataList)
        line += " || " + u.name + " : " + u.value;
    return line;
}

void KXParamManager::HandleReply(Reading reading) {
    std::string line;
    if (reading.text.empty()) {
        if (reading.exchanged)
            platform::Log::Error(
                "KXParamManager: the parameter reply is empty; the stored parameters are used");
        paramsData = GetParamsFromLocal();
    } else if (reading.data) {
        paramsData = std::move(reading.data);
        platform::Settings().SetString(ParamsDefine::KXPARAMS_SAVE_STRING, reading.stored);
        platform::Settings().Flush();
        line = std::move(reading.line);
    } else {
        platform::Log::Info("转换Json格式失败:" + reading.text);
        paramsData = GetParamsFromLocal();
    }
    loaded_ = true;
    if (paramsData && line.empty()) line = LoadedLine(*paramsData);
    if (paramsData) platform::Log::Info(line);
}

// With duplicate names the first entry wins. The pointer refers into paramsData, so don't keep it
// past a HandleReply call.
const KXParamUnit* KXParamManager::Find(const std::string& name) const {
    if (!paramsData) return nullptr;
    for (const KXParamUnit& u : paramsData->dataList)
        if (u.name == name) return &u;
    return nullptr;
}

std::string KXParamManager::GetParam(const std::string& pType, const std::string& defaultVal) {
    if (const KXParamUnit* u = Find(pType)) return u->value;
    platform::Log::Info("在线参数列表中无该值=>" + pType + " 使用默认值:" + defaultVal);
    return defaultVal;
}

int KXParamManager::GetParam_Int(const std::string& pType, int defaultVal) {
    const KXParamUnit* u = Find(pType);
    if (!u) {
        platform::Log::Info("在线参数列表中无该值=>" + pType + " 使用默认值:" + std::to_string(defaultVal));
        return defaultVal;
    }
    if (const auto v = ParseInt(u->value)) return *v;
    platform::Log::Info("在线参数格式错误=>" + pType + ":" + u->value +
                        " 使用默认值:" + std::to_string(defaultVal));
    return defaultVal;
}

std::string KXParamManager::GetParam(KXParamsType pType, const std::string& defaultVal) {
    return GetParam(KXParamsTypeName(pType), defaultVal);
}

int KXParamManager::GetParam_Int(KXParamsType pType, int defaultVal) {
    return GetParam_Int(KXParamsTypeName(pType), defaultVal);
}

std::optional<KXParamsData> KXParamManager::GetParamsFromLocal() {
    return KXParamsData::FromJson(platform::Settings().GetString(ParamsDefine::KXPARAMS_SAVE_STRING, ""));
}

void KXParamManager::SaveParamsToLocal(const KXParamsData& pData) {
    platform::Settings().SetString(ParamsDefine::KXPARAMS_SAVE_STRING, pData.ToJson());
    platform::Settings().Flush();
}

// Accepts surrounding white space and one sign, then digits only: " -42 " gives -42, while "", "+"
// and "12a" give nullopt.
std::optional<int> KXParamManager::ParseInt(std::string_view text) {
    auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t b = 0, e = text.size();
    while (b < e && white(text[b]))
        ++b;
    while (e > b && white(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // Checked per digit so that v cannot overflow on long input. The extra 1 admits
        // 2147483648, which is valid only when negated; without a minus the range check below
        // refuses it.
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}
