#pragma once
// The camera's component reader and report field.

namespace platform {
class RunReport;
}

/// Registers the CameraControl reader.
void RegisterCameraContent();
/// Adds the "camera" field to the report.
void AddCameraReport(platform::RunReport& report);
