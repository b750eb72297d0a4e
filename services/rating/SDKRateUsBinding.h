#pragma once
// SDKRateUsBinding: connects the facade (SDKBinding) to the rating helper.
// Install() fills the facade's rating hooks: SDKRateUs's creation on a
// persistent object named "SDKRateUs" at start-up, and the forwarders
// Review, RateInApp and isNotchScreen. Each forwarder reaches SDKRateUs
// through its singleton, so the helper is created on first use.
//
// Call once at program start-up, before the first SDKBinding is created:
//   SDKRateUsBinding::Install(SDKBinding::Hooks());
// Main thread only.

struct SDKServiceHooks;

class SDKRateUsBinding {
public:
    /// Fills the rating hooks of `hooks`; other hooks are left as they are.
    static void Install(SDKServiceHooks& hooks);
};
