#pragma once
// SDKUnitState: one service entry of the configuration.
//
// The four selection flags have plain getters; their setters do nothing when
// the value does not change, and otherwise store it and call every listener
// with (sdkType, the entry's `selected` after the change) - the ad-flag
// setters too pass `selected`, not the flag that changed.

#include "sdk/config/SDKPackageTheme.h"
#include "sdk/config/SDKUnitInfo.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class SDKUnitState {
public:
    using Listener = std::function<void(const std::string& sdkType, bool selected)>;

    SDKUnitState() = default;
    SDKUnitState(SDKPackageTheme theme, std::string type, std::string name)
        : sdkTheme(theme), sdkType(std::move(type)), sdkName(std::move(name)) {}

    /// Passed to the adapter's Initial.
    SDKUnitInfo sdkInfo;
    /// Category of the service.
    SDKPackageTheme sdkTheme = SDKPackageTheme::Unidentify;
    /// Full enum name, e.g. "Analystic_Umeng".
    std::string sdkType;
    /// Service name, e.g. "Umeng".
    std::string sdkName;

    /// Whether the service is used (default false).
    bool selected() const { return _selected; }
    void SetSelected(bool value) { Change(_selected, value); }
    /// Ad services: whether the banner adapter is used (default true).
    bool bannerSelected() const { return _bannerSelected; }
    void SetBannerSelected(bool value) { Change(_bannerSelected, value); }
    /// Ad services: whether the interstitial adapter is used (default true).
    bool interSelected() const { return _interSelected; }
    void SetInterSelected(bool value) { Change(_interSelected, value); }
    /// Ad services: whether the rewarded-video adapter is used (default true).
    bool videoSelected() const { return _videoSelected; }
    void SetVideoSelected(bool value) { Change(_videoSelected, value); }

    /// Adds a change listener; returns a token for RemoveListener.
    int AddListener(Listener listener);
    /// Removes the listener of that token (unknown tokens are ignored).
    void RemoveListener(int token);

private:
    void Change(bool& flag, bool value);

    std::vector<std::pair<int, Listener>> onSelectedChange;
    int nextToken_ = 1;
    bool _selected = false;
    bool _bannerSelected = true;
    bool _interSelected = true;
    bool _videoSelected = true;
};
