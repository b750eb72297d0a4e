/*
 * Turns the integer codes passed to the facade's hooks into KXParamsType lookups on the manager,
 * and hands back the caller's default when there is no manager instance.
 */
#include "services/params/KXParamBinding.h"

#include "sdk/core/SDKServiceHooks.h"
#include "services/params/KXParamManager.h"

void KXParamBinding::Install(SDKServiceHooks& hooks) {
    hooks.GetParam = [](int pType, const std::string& defaultVal) {
        KXParamManager* m = KXParamManager::Instance();
        return m ? m->GetParam(static_cast<KXParamsType>(pType), defaultVal) : defaultVal;
    };
    hooks.GetParam_Int = [](int pType, int defaultVal) {
        KXParamManager* m = KXParamManager::Instance();
        return m ? m->GetParam_Int(static_cast<KXParamsType>(pType), defaultVal) : defaultVal;
    };
}
