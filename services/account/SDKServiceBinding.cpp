/*
 * Fills the facade's table of hooks with small functions that look up the live SDKService at each
 * call and forward the arguments to it. Because the lookup happens at call time, the hooks can be
 * installed before any service exists. A hook that finds no instance returns at once and its
 * callback is not called.
 */
#include "services/account/SDKServiceBinding.h"

#include "platform/core/World.h"
#include "sdk/core/SDKServiceHooks.h"
#include "services/account/SDKService.h"

namespace {

SDKService::Back Wrap(ResultCallback callback) {
    // The returned Back is always callable, even when the facade passed an empty callback, so the
    // test has to sit here, at the moment of the call.
    return [callback = std::move(callback)](bool ok, const std::string& text) {
        if (callback) callback(ok, text);
    };
}

} // namespace

void SDKServiceBinding::Install(SDKServiceHooks& hooks) {
    hooks.createService = [] {
        platform::World* world = platform::World::Current();
        if (!world) return;
        platform::SceneObject& object = world->CreateObject("SDKService");
        object.AddComponent<SDKService>();
        world->DontDestroyOnLoad(object);
    };
    hooks.startRegister = [](ResultCallback cb) {
        if (SDKService* s = SDKService::Instance()) s->startRegister(Wrap(std::move(cb)));
    };
    hooks.loginWithGuest = [](ResultCallback cb) {
        if (SDKService* s = SDKService::Instance()) s->loginWithGuest(Wrap(std::move(cb)));
    };
    hooks.getServerTime = [](ResultCallback cb) {
        if (SDKService* s = SDKService::Instance()) s->getServerTime(Wrap(std::move(cb)));
    };
    hooks.uploadRankInfo = [](const std::string& name, int headID, float score, const std::string& rankName) {
        if (SDKService* s = SDKService::Instance()) s->uploadRankInfo(name, headID, score, rankName);
    };
    hooks.TodayRank = [](ResultCallback cb, const std::string& rankName) {
        if (SDKService* s = SDKService::Instance()) s->TodayRank(Wrap(std::move(cb)), rankName);
    };
    hooks.TotalRank = [](ResultCallback cb, const std::string& rankName) {
        if (SDKService* s = SDKService::Instance()) s->TotalRank(Wrap(std::move(cb)), rankName);
    };
}
