#pragma once
// The facade's way to the rating helper: fills the rating entries of
// SDKServiceHooks (createRateUs, Review, RateInApp, isNotchScreen). Called
// once at start-up, before the first SDKBinding is created, by every
// executable that starts the service layer.

struct SDKServiceHooks;

/// Points the rating hooks at SDKRateUs; leaves the other hooks alone.
void InstallRateUsHooks(SDKServiceHooks& hooks);
