#pragma once
// The analytics adapters of this library register here. The executable's
// start-up calls this once, before the boot scene's SDKBinding is created,
// so the factory can find them by class name.

/// Registers every analytics adapter of this library with SDKFactory.
void RegisterAnalyticsAdapters();
