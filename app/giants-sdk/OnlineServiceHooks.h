#pragma once
// Points the facade's account and parameter hooks (createService,
// startRegister, loginWithGuest, getServerTime, uploadRankInfo, TodayRank,
// TotalRank, GetParam, GetParam_Int) at SDKService and KXParamManager.
// Called once at start-up, before the first SDKBinding is created.

struct SDKServiceHooks;

/// Fills the account and parameter hooks; leaves the others alone.
void InstallOnlineServiceHooks(SDKServiceHooks& hooks);
