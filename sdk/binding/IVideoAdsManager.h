#pragma once
// IVideoAdsManager: the interface of a rewarded-video ad adapter.

#include "sdk/binding/SDKEvent.h"
#include "sdk/config/SDKEventTypes.h"
#include "sdk/config/SDKUnitInfo.h"

#include <functional>
#include <string>

class IVideoAdsManager {
public:
    using Listener = std::function<void(VideoEventType, bool)>;
    virtual ~IVideoAdsManager() = default;
    /// Video closed, with its outcome.
    virtual SDKEvent<bool>& onVideoCloseEvent() = 0;
    /// Video events.
    virtual SDKEvent<VideoEventType, bool>& onVideoEvent() = 0;
    virtual const SDKUnitInfo& sdkInfo() const = 0;
    virtual void sdkInfo(const SDKUnitInfo& info) = 0;
    virtual void Initial(const SDKUnitInfo& info) = 0;
    /// Shows a rewarded video; the adapter reports the outcome through `callback`.
    virtual void PlayVideo(std::function<void(bool)> callback) = 0;
    /// The same with a free-form argument text for the network.
    virtual void PlayVideo(std::function<void(bool)> callback, const std::string& args) = 0;
    /// Whether a video is ready.
    virtual bool VideoIsAvaliable() = 0;
    virtual int AddListener(Listener listener) = 0;
    virtual void RemoveListener(int token) = 0;
};
