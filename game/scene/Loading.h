#pragma once
// Loading: the boot scene's script. At its first frame it sets the target
// frame rate to 60 and starts IeLoadingScence, which waits 2 s, starts the
// asynchronous load of "Game", yields one frame and ends.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace giants {

class Loading : public platform::Component {
    GIANTS_COMPONENT(Loading)
public:
    /// The scene loaded after the wait.
    static constexpr const char* kGameScene = "Game";

protected:
    void OnFirstFrame() override;

private:
    static platform::Routine IeLoadingScence(platform::Ref<Loading> self);
};

} // namespace giants
