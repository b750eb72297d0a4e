#pragma once
// IBannerAdsManager: the interface of a banner ad adapter.

#include "sdk/binding/SDKEvent.h"
#include "sdk/config/SDKEventTypes.h"
#include "sdk/config/SDKUnitInfo.h"

#include <functional>

class IBannerAdsManager {
public:
    using Listener = std::function<void(BannerEventType, bool)>;
    virtual ~IBannerAdsManager() = default;
    /// Banner events.
    virtual SDKEvent<BannerEventType, bool>& onBannerEvent() = 0;
    virtual const SDKUnitInfo& sdkInfo() const = 0;
    virtual void sdkInfo(const SDKUnitInfo& info) = 0;
    /// Starts the network and prepares a banner at `position` (its meaning is the adapter's).
    virtual void Initial(const SDKUnitInfo& info, int position) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    /// Whether a banner is visible now.
    virtual bool BannerIsShowing() = 0;
    /// Whether a banner is loaded and can be shown.
    virtual bool BannerIsAvaliable() = 0;
    /// Subscribes a listener to banner events; returns a token for RemoveListener.
    virtual int AddListener(Listener listener) = 0;
    virtual void RemoveListener(int token) = 0;
};
