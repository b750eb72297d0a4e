/*
 * Fills the facade's rating hooks with lambdas that capture nothing and look up the world or the
 * SDKRateUs instance at each call, so installing them needs neither to exist yet.
 */
#include "services/rating/SDKRateUsBinding.h"

#include "platform/core/World.h"
#include "sdk/core/SDKServiceHooks.h"
#include "services/rating/SDKRateUs.h"

void SDKRateUsBinding::Install(SDKServiceHooks& hooks) {
    hooks.createRateUs = [] {
        platform::World* world = platform::World::Current();
        if (!world) return;
        platform::SceneObject& object = world->CreateObject("SDKRateUs");
        object.AddComponent<SDKRateUs>();
        world->DontDestroyOnLoad(object);
    };
    // Review keeps the callback and opens this application's own store page.
    hooks.Review = [](std::function<void(bool)> callback) {
        // Without an instance the callback is dropped and never runs, so a caller cannot count on
        // an answer.
        if (SDKRateUs* rate = SDKRateUs::Instance()) rate->Review(std::move(callback));
    };
    hooks.RateInApp = [] {
        if (SDKRateUs* rate = SDKRateUs::Instance()) rate->RateInApp();
    };
    hooks.isNotchScreen = [] {
        SDKRateUs* rate = SDKRateUs::Instance();
        return rate ? rate->isNotchScreen() : false;
    };
}
