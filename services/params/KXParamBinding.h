#pragma once
// KXParamBinding: connects the facade (SDKBinding) to the remote parameters.
// Install() fills the facade's GetParam and GetParam_Int hooks; each reaches
// KXParamManager through its singleton, so the first lookup creates it and
// starts the run's one fetch.
//
// Call once at program start-up, before the first SDKBinding is created:
//   KXParamBinding::Install(SDKBinding::Hooks());
// Main thread only.

struct SDKServiceHooks;

class KXParamBinding {
public:
    /// Fills the parameter hooks of `hooks`; other hooks are left as they are.
    static void Install(SDKServiceHooks& hooks);
};
