#pragma once
// MyLudometer: starts the game-analytics package when its scene loads.
//
// Lifecycle: when created it marks its object to survive scene loads; at its
// first frame it initialises the package - on an iPhone only after the user
// has answered the tracking-permission request, whatever the answer. It does
// not guard against a second copy: each copy that starts does this again.
// Main thread only (the package answers on the main thread).

#include "platform/core/Component.h"

class MyLudometer : public platform::Component {
    GIANTS_COMPONENT(MyLudometer)
public:
    /// The four tracking-permission notifications; each initialises the package.
    void OnTrackingNotDetermined();
    void OnTrackingRestricted();
    void OnTrackingDenied();
    void OnTrackingAuthorized();

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
};
