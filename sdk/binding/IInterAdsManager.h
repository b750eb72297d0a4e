#pragma once
// IInterAdsManager: the interface of an interstitial ad adapter.

#include "sdk/binding/SDKEvent.h"
#include "sdk/config/SDKEventTypes.h"
#include "sdk/config/SDKUnitInfo.h"

#include <functional>
#include <string>

class IInterAdsManager {
public:
    using Listener = std::function<void(InterEventType, bool)>;
    virtual ~IInterAdsManager() = default;
    /// Interstitial closed, with its outcome.
    virtual SDKEvent<bool>& onInterCloseEvent() = 0;
    /// Interstitial events.
    virtual SDKEvent<InterEventType, bool>& onInterEvent() = 0;
    virtual const SDKUnitInfo& sdkInfo() const = 0;
    virtual void sdkInfo(const SDKUnitInfo& info) = 0;
    virtual void Initial(const SDKUnitInfo& info) = 0;
    /// Shows an interstitial; the adapter reports the outcome through `callback`.
    virtual void PlayInter(std::function<void(bool)> callback) = 0;
    /// The same with a free-form argument text for the network.
    virtual void PlayInter(std::function<void(bool)> callback, const std::string& args) = 0;
    /// Whether an interstitial is ready.
    virtual bool InterIsAvaliable() = 0;
    virtual int AddListener(Listener listener) = 0;
    virtual void RemoveListener(int token) = 0;
};
