/*
 * Checks that lookups made through the SDKBinding facade by enum number reach KXParamManager once
 * KXParamBinding has installed its hooks. The facade answers with the caller's default until the
 * manager's fetch has been handled, and from the server's list after that.
 */
#include "services/params/KXParamBinding.h"

#include "sdk/binding/SDKBinding.h"
#include "services/params/KXParamManager.h"
#include "tests/services/account/ServiceTestWorld.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

using testing_support::RawHttpServer;

namespace {

class KXParamBindingTest : public testing_support::ServiceTestWorld {
protected:
    KXParamBindingTest() {
        SDKBinding::ResetForTesting();
        KXParamBinding::Install(SDKBinding::Hooks());
        UseServers(server.Url(), server.Url());
    }
    ~KXParamBindingTest() override {
        server.Stop();
        SDKBinding::ResetForTesting();
    }

    // A member initializer runs before the constructor body, so Url() is already usable there. The
    // value "yes" differs from the test's default "no", so the result shows where it came from.
    RawHttpServer server{RawHttpServer::Reply(
        200,
        R"({"code":0,"dataList":[{"name":"ShowBanner","value":"yes"},{"name":"InterCount","value":"4"}]})")};
};

TEST_F(KXParamBindingTest, FacadeLookupsCreateTheManagerAndForwardByMemberName) {
    SDKBinding& facade = world->CreateObject("SDKBinding").AddComponent<SDKBinding>();
    EXPECT_EQ(facade.GetParam(static_cast<int>(KXParamsType::ShowBanner), "no"), "no") << "before the reply";
    ASSERT_NE(world->FindObjectOfType<KXParamManager>(), nullptr) << "the first lookup created the manager";
    ASSERT_TRUE(StepUntil([] { return KXParamManager::Instance()->Loaded(); }));
    EXPECT_EQ(facade.GetParam(static_cast<int>(KXParamsType::ShowBanner), "no"), "yes");
    EXPECT_EQ(facade.GetParam_Int(static_cast<int>(KXParamsType::InterCount), 0), 4);
    // VerifyMode is not in the reply, so the default 9 comes back.
    EXPECT_EQ(facade.GetParam_Int(static_cast<int>(KXParamsType::VerifyMode), 9), 9);
    // Four lookups share the one fetch that the first of them caused.
    EXPECT_EQ(server.RequestCount(), 1);
}

} // namespace
