#pragma once
// The camera's component readers.

/// Registers the CameraControl reader.
void RegisterCameraContent();
