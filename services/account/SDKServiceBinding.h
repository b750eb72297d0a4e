#pragma once
// SDKServiceBinding: connects the facade (SDKBinding) to the account and
// ranking client. Install() fills the facade's hooks for SDKService: its
// creation on a persistent object named "SDKService" at start-up, the
// start-up chain (startRegister, loginWithGuest) and the forwarders
// getServerTime, uploadRankInfo, TodayRank and TotalRank. Each hook reaches
// SDKService through its singleton, so the service is created on first use.
//
// Call once at program start-up, before the first SDKBinding is created:
//   SDKServiceBinding::Install(SDKBinding::Hooks());
// Main thread only.

struct SDKServiceHooks;

class SDKServiceBinding {
public:
    /// Fills the SDKService hooks of `hooks`; other hooks are left as they are.
    static void Install(SDKServiceHooks& hooks);
};
