/*
 * Connects the facade's function hooks to two singletons, the account client and the parameter
 * manager. Each hook looks its target up when it is called, so installing the hooks touches
 * neither object. With no account client a request is dropped and its callback is not called,
 * whereas parameter reads fall back to the caller's default.
 */
#include "app/giants-sdk/OnlineServiceHooks.h"

#include "platform/core/World.h"
#include "sdk/binding/SDKServiceHooks.h"
#include "services/account/SDKService.h"
#include "services/params/KXParamManager.h"

void InstallOnlineServiceHooks(SDKServiceHooks& hooks) {
    hooks.createService = [] {
        // The account client gets an object of its own, marked to outlive scene loads; without a
        // current world there is nowhere to put it and the call does nothing.
        platform::World* world = platform::World::Current();
        if (!world) return;
        platform::SceneObject& object = world->CreateObject("SDKService");
        object.AddComponent<SDKService>();
        world->DontDestroyOnLoad(object);
    };
    hooks.startRegister = [](ResultCallback back) {
        if (SDKService* s = SDKService::Instance()) s->startRegister(std::move(back));
    };
    hooks.loginWithGuest = [](ResultCallback back) {
        if (SDKService* s = SDKService::Instance()) s->loginWithGuest(std::move(back));
    };
    hooks.getServerTime = [](ResultCallback back) {
        if (SDKService* s = SDKService::Instance()) s->getServerTime(std::move(back));
    };
    hooks.uploadRankInfo = [](const std::string& name, int headID, float score, const std::string& rankName) {
        if (SDKService* s = SDKService::Instance()) s->uploadRankInfo(name, headID, score, rankName);
    };
    hooks.TodayRank = [](ResultCallback back, const std::string& rankName) {
        if (SDKService* s = SDKService::Instance()) s->TodayRank(std::move(back), rankName);
    };
    hooks.TotalRank = [](ResultCallback back, const std::string& rankName) {
        if (SDKService* s = SDKService::Instance()) s->TotalRank(std::move(back), rankName);
    };
    // The number is cast to KXParamsType unchecked, so callers have to pass values that match that
    // enum.
    hooks.GetParam = [](int pType, const std::string& defaultVal) {
        KXParamManager* p = KXParamManager::Instance();
        return p ? p->GetParam(static_cast<KXParamsType>(pType), defaultVal) : defaultVal;
    };
    hooks.GetParam_Int = [](int pType, int defaultVal) {
        KXParamManager* p = KXParamManager::Instance();
        return p ? p->GetParam_Int(static_cast<KXParamsType>(pType), defaultVal) : defaultVal;
    };
}
