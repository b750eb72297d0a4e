#include "game/camera/CameraControl.h"

void CameraControl::OnFirstFrame() {}
void CameraControl::OnFrame() {}
platform::Routine CameraControl::Glide(platform::Ref<CameraControl> self) {
    (void)self;
    co_return;
}
void CameraControl::SetSeeThrough(bool seeThrough) {
    (void)seeThrough;
}
