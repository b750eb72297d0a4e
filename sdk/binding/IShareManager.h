#pragma once
// IShareManager: the interface of a sharing adapter.

#include "sdk/config/SDKEventTypes.h"
#include "sdk/config/SDKUnitInfo.h"

#include <functional>

class IShareManager {
public:
    virtual ~IShareManager() = default;
    virtual const SDKUnitInfo& sdkInfo() const = 0;
    virtual void sdkInfo(const SDKUnitInfo& info) = 0;
    virtual void Initial(const SDKUnitInfo& info) = 0;
    /// Shares and reports the outcome (callback first, then the content).
    virtual void Share(std::function<void(bool)> callback, ShareContentType contentType) = 0;
};
