#include "game/camera/CameraContent.h"

void RegisterCameraContent() {}
