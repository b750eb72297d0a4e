#include "app/giants/BootScene.h"

#include "game/progress/GameOptions.h"
#include "game/scene/Loading.h"
#include "platform/core/World.h"
#include "sdk/analytics/AnalyticsAdapters.h"
#include "sdk/analytics/MyLudometer.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/config/SDKData.h"
#include "sdk/test/TestSDK.h"
#include "services/bundles/SDKBundleUpdate.h"

using namespace giants;

void BuildBootScene(platform::World& world) {
    world.CreateObject("Boot");
    // Loading: 60 frames per second, then after 2 s the game scene.
    world.CreateObject("Loading").AddComponent<Loading>();
    // The service layer starts with the app: the adapters this build carries
    // become known by name, then SDKBinding configures everything once it is
    // created, and MyLudometer starts the game analytics.
    RegisterAnalyticsAdapters();
    world.CreateObject("SDKBinding").AddComponent<SDKBinding>();
    world.CreateObject("MyLudometer").AddComponent<MyLudometer>();
    // Resource-bundle updates run only when the settings turn them on.
    if (SDKData::Get().BundleUpdatesOn())
        world.CreateObject("SDKBundleUpdate").AddComponent<SDKBundleUpdate>();
    // The debug console, over the game for the rest of the run: in the debug
    // build and in --debug runs only.
    if (GameOptions::debugKeys) {
        platform::SceneObject& console = world.CreateObject("TestSDK");
        console.AddComponent<TestSDK>();
        world.DontDestroyOnLoad(console);
    }
}
