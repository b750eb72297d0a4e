/*
 * Leaves the boot scene through a static routine that holds its component by Ref and tests it
 * again after the wait.
 */
#include "game/scene/Loading.h"

#include "platform/core/World.h"

namespace giants {

void Loading::OnFirstFrame() {
    GetWorld().SetTargetFrameRate(60);
    StartRoutine(IeLoadingScence(platform::Ref<Loading>(this)));
}

platform::Routine Loading::IeLoadingScence(platform::Ref<Loading> self) {
    co_await platform::WaitSeconds{2.0};
    if (!self) co_return;
    self->GetWorld().LoadSceneAsync(kGameScene);
    co_await platform::NextFrame{};
}

} // namespace giants
