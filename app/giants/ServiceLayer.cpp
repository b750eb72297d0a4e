#include "app/giants/ServiceLayer.h"

#include "sdk/binding/SDKBinding.h"
#include "services/account/SDKServiceBinding.h"
#include "services/http/HttpUtils.h"
#include "services/params/KXParamBinding.h"

#include <chrono>

void InstallServiceLayer() {
    HttpUtils::GlobalInit();
    SDKServiceBinding::Install(SDKBinding::Hooks());
    KXParamBinding::Install(SDKBinding::Hooks());
}

void ShutDownServiceLayer() {
    HttpUtils::WaitIdle(std::chrono::seconds(5));
}
