/*
 * Starts game analytics from the first-frame hook along one of two paths. Off an iPhone it calls
 * Initialize() directly; on an iPhone the call waits inside the callback of the permission
 * request. That callback holds only a weak reference to the component, because the answer may come
 * after its object is gone.
 */
#include "sdk/analytics/MyLudometer.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/services/PhoneServices.h"

using platform::GameAnalyticsPackage;
using platform::PhoneServices;

void MyLudometer::OnCreated() {
    GetWorld().DontDestroyOnLoad(Object());
}

void MyLudometer::OnFirstFrame() {
    if (!PhoneServices::App().IsIPhone()) {
        PhoneServices::GameAnalytics().Initialize();
        return;
    }
    PhoneServices::GameAnalytics().RequestTrackingAuthorization(
        [self = platform::Ref<MyLudometer>(this)](GameAnalyticsPackage::TrackingAnswer answer) {
            if (!self) {
                // The object went away meanwhile; the package still starts.
                PhoneServices::GameAnalytics().Initialize();
                return;
            }
            // Passes the answer to its own notification method; all four currently do the same, so
            // refusing permission does not keep the package from starting.
            switch (answer) {
            case GameAnalyticsPackage::TrackingAnswer::NotDetermined:
                self->OnTrackingNotDetermined();
                break;
            case GameAnalyticsPackage::TrackingAnswer::Restricted:
                self->OnTrackingRestricted();
                break;
            case GameAnalyticsPackage::TrackingAnswer::Denied:
                self->OnTrackingDenied();
                break;
            case GameAnalyticsPackage::TrackingAnswer::Authorized:
                self->OnTrackingAuthorized();
                break;
            }
        });
}

// Public like the other three, so calling it directly also initialises the package.
void MyLudometer::OnTrackingNotDetermined() {
    PhoneServices::GameAnalytics().Initialize();
}
void MyLudometer::OnTrackingRestricted() {
    PhoneServices::GameAnalytics().Initialize();
}
void MyLudometer::OnTrackingDenied() {
    PhoneServices::GameAnalytics().Initialize();
}
void MyLudometer::OnTrackingAuthorized() {
    PhoneServices::GameAnalytics().Initialize();
}
