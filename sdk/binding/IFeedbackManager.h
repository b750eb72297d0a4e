#pragma once
// IFeedbackManager: the interface of a user-feedback adapter.

#include "sdk/config/SDKUnitInfo.h"

#include <functional>

class IFeedbackManager {
public:
    virtual ~IFeedbackManager() = default;
    virtual const SDKUnitInfo& sdkInfo() const = 0;
    virtual void sdkInfo(const SDKUnitInfo& info) = 0;
    virtual void Initial(const SDKUnitInfo& info) = 0;
    /// Opens the feedback screen.
    virtual void ShowFeedback() = 0;
    /// Closes it.
    virtual void CloseFeedback() = 0;
    /// Reports the number of unread replies.
    virtual void getUnreadCount(std::function<void(int)> callback) = 0;
};
