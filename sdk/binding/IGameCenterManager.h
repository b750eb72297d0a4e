#pragma once
// IGameCenterManager: the interface of a leaderboard adapter.

#include "sdk/config/SDKUnitInfo.h"

#include <cstdint>
#include <string>

class IGameCenterManager {
public:
    virtual ~IGameCenterManager() = default;
    virtual const SDKUnitInfo& sdkInfo() const = 0;
    virtual void sdkInfo(const SDKUnitInfo& info) = 0;
    virtual void Initial(const SDKUnitInfo& info) = 0;
    virtual void ShowLeaderBoard() = 0;
    /// Submits `scores` to the leaderboard `LeaderBoardID`.
    virtual void SubmitScores(const std::string& LeaderBoardID, std::int64_t scores) = 0;
};
