#pragma once
// ServiceTestWorld: a world that runs the service layer for one test.
//
// It has a main-thread loom (UFThreadLoom) on a persistent object, a fresh
// settings store in the test's data directory, a fixed device (id and name)
// and settings that point the account and parameter servers wherever the
// test says. StepUntil() steps frames (sleeping a millisecond between them so
// worker threads get to run) until a condition holds or a frame cap is
// reached: a bounded loop, not a timing assertion. The destructor waits for
// every HTTP worker to finish before the world goes.

#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKData.h"
#include "sdk/core/UFThreadLoom.h"
#include "services/http/HttpUtils.h"
#include "tests/support/TestWorld.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace testing_support {

/// A device with a fixed identifier and name.
class FixedDevice final : public platform::DeviceInfo {
public:
    FixedDevice(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
    std::string UniqueIdentifier() override { return id_; }
    std::string DeviceName() override { return name_; }

private:
    std::string id_, name_;
};

class ServiceTestWorld : public WorldTest {
protected:
    static constexpr const char* kDeviceId = "dev-359881030314356";
    static constexpr const char* kDeviceName = "Pixel 7 测试";
    static constexpr const char* kStoreId = "1234567890";
    static constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef";

    ServiceTestWorld() {
        HttpUtils::GlobalInit();
        UFThreadLoom::ResetForTesting();
        platform::SettingsStore::SetCurrent(
            std::make_unique<platform::SettingsStore>(dataDir.Path() / "settings.sqlite"));
        platform::PhoneServices::SetDevice(std::make_unique<FixedDevice>(kDeviceId, kDeviceName));
        UseServers("http://127.0.0.1:1", "http://127.0.0.1:1");
        platform::SceneObject& loom = world->CreateObject("UFThreadLoom");
        loom.AddComponent<UFThreadLoom>();
        world->DontDestroyOnLoad(loom);
    }

    ~ServiceTestWorld() override {
        EXPECT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(30))) << "HTTP workers still running";
        platform::PhoneServices::ResetToDesktop();
        platform::SettingsStore::SetCurrent(nullptr);
    }

    /// Points the account and parameter servers at these base addresses.
    void UseServers(const std::string& account, const std::string& params) {
        SDKData d;
        d.ACCOUNT_SERVER = account;
        d.PARAMS_SERVER = params;
        d.APP_ID = kStoreId;
        d.KORVA_KEY = kAppKey;
        d.APP_VERSION = "1.0.9";
        d.APP_PACKAGE_NAME = "com.example.giants";
        d.APP_CHANNEL = "DEV";
        SDKData::Set(d);
    }

    /// Steps frames until `done()` holds; false when `maxFrames` ran out first.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    /// Steps `frames` frames, letting workers run in between.
    void StepFor(int frames) {
        for (int i = 0; i < frames; ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

} // namespace testing_support
