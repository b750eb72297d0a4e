#pragma once
// The event and content enums of the adapter interfaces and their callbacks.

#include <string>

enum class BannerEventType : int { OnBannerLoaded = 0, OnBannerShow = 1, OnBannerHide = 2 };
enum class InterEventType : int { OnInterLoaded = 0, OnInterPlay = 1, OnInterClose = 2 };
enum class VideoEventType : int { OnVideoLoaded = 0, OnVideoPlay = 1, OnVideoClose = 2 };
enum class ShareContentType : int { LocalImage = 0, ScreenShot = 1 };

/// The enum names ("OnBannerShow"); the number as text for a value without a name.
std::string EventTypeName(BannerEventType type);
std::string EventTypeName(InterEventType type);
std::string EventTypeName(VideoEventType type);
