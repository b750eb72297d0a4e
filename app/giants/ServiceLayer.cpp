/*
 * Runs the process-wide set-up of both HTTP layers, then installs three bindings on the hooks that
 * SDKBinding hands out; at exit it waits up to five seconds for HttpUtils to fall idle.
 */
#include "app/giants/ServiceLayer.h"

#include "platform/web/WebRequest.h"
#include "sdk/binding/SDKBinding.h"
#include "services/account/SDKServiceBinding.h"
#include "services/http/HttpUtils.h"
#include "services/params/KXParamBinding.h"
#include "services/rating/SDKRateUsBinding.h"

#include <chrono>

void InstallServiceLayer() {
    HttpUtils::GlobalInit();
    platform::WebRequest::GlobalInit();
    SDKServiceBinding::Install(SDKBinding::Hooks());
    KXParamBinding::Install(SDKBinding::Hooks());
    SDKRateUsBinding::Install(SDKBinding::Hooks());
}

void ShutDownServiceLayer() {
    HttpUtils::WaitIdle(std::chrono::seconds(5));
}
