#pragma once
// The run report's "audio" field: what the world's sound did.
//
//   "backend"  "silent" or "mixer";  "started": voices started in the run
//   with a device, also "output" {"rate", "channels", "bits"} and "starts":
//   [{"clip", "time" (game seconds), "frame" (the device's output frame the
//   voice is heard from), "volume", "length" (the clip's seconds)}, ...] for
//   the first AudioSystem::kStartLog voices
// A world without an audio system reports null.

namespace platform {

class RunReport;

/// Adds the "audio" contributor to `report`.
void AddAudioReport(RunReport& report);

} // namespace platform
