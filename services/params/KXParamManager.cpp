#include "services/params/KXParamManager.h"

#include "platform/core/Log.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKData.h"
#include "sdk/core/UFThreadLoom.h"
#include "services/account/ParamsDefine.h"
#include "services/http/HttpUtils.h"

#include <limits>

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
    HttpUtils::AsyncHttpGet(ParamsDefine::KXPARAMS_URL(), {}, [self](const std::string& text) {
        // On the worker thread: only the hand-off.
        UFThreadLoom::QueueOnMainThread([self, text] {
            if (KXParamManager* m = self.Get()) m->HandleReply(text);
        });
    });
}

void KXParamManager::HandleReply(const std::string& text) {
    if (text.empty()) {
        paramsData = GetParamsFromLocal();
    } else if (auto reply = KXParamsData::FromJson(text)) {
        paramsData = std::move(reply);
        SaveParamsToLocal(*paramsData);
    } else {
        platform::Log::Info("转换Json格式失败:" + text);
        paramsData = GetParamsFromLocal();
    }
    loaded_ = true;
    if (paramsData) {
        std::string line = "获取在线参数:";
        for (const KXParamUnit& u : paramsData->dataList)
            line += " || " + u.name + " : " + u.value;
        platform::Log::Info(line);
    }
}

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
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}
