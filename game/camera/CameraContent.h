#pragma once

namespace platform {
class RunReport;
}

namespace giants {

// The camera's component reader and report field.

/// Registers the CameraControl reader.
void RegisterCameraContent();
/// Adds the "camera" field to the report.
void AddCameraReport(platform::RunReport& report);

} // namespace giants
