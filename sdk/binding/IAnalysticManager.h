#pragma once
// IAnalysticManager: the interface of an analytics adapter. Adapters are
// scene-object components made by SDKFactory::CreateVireoInstance.

#include "platform/services/PhoneServices.h"
#include "sdk/config/SDKUnitInfo.h"

#include <string>

/// Named event values, in the order given; passed on to the package unchanged.
using SDKEventValues = platform::EventParams;

class IAnalysticManager {
public:
    virtual ~IAnalysticManager() = default;
    /// The info the adapter was set up with.
    virtual const SDKUnitInfo& sdkInfo() const = 0;
    virtual void sdkInfo(const SDKUnitInfo& info) = 0;
    /// Starts the provider.
    virtual void Initial(const SDKUnitInfo& info) = 0;
    /// A payment.
    virtual void Payment(double cash, double currency, int channel) = 0;
    /// A payment for a product.
    virtual void Payment(double cash, const std::string& productID, int amount, double price,
                         int channel) = 0;
    /// An in-game purchase of items.
    virtual void BuyItem(const std::string& itemName, int number, double price) = 0;
    /// A use of items.
    virtual void UseItem(const std::string& itemName, int number, double price) = 0;
    /// A bonus of currency and where it came from.
    virtual void BonusCount(int currency, int source) = 0;
    /// The player's level.
    virtual void PlayerLevel(int level) = 0;
    /// A level started.
    virtual void StartLevel(const std::string& levelName) = 0;
    /// A level was won.
    virtual void FinishLevel(const std::string& levelName) = 0;
    /// A level was lost.
    virtual void FailLevel(const std::string& levelName) = 0;
    /// A screen was opened.
    virtual void OpenPage(const std::string& pageName) = 0;
    /// Counts an event.
    virtual void EventCount(const std::string& eventID) = 0;
    /// Counts an event with a label.
    virtual void EventCount(const std::string& eventID, const std::string& label) = 0;
    /// Counts an event with named values.
    virtual void EventCount(const std::string& eventID, const SDKEventValues& eventValues) = 0;
};
