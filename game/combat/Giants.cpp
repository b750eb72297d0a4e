#include "game/combat/Giants.h"

void Giants::OnFirstFrame() {
    StartRoutine(IeAttackBuild(platform::Ref<Giants>(this)));
    GiiantsBase::OnFirstFrame();
}

void Giants::SetIndicator() {}

platform::Routine Giants::IeAttackBuild(platform::Ref<Giants> self) {
    co_await platform::WaitSeconds{1.0};
    (void)self;
}
