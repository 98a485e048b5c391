#pragma once

namespace shared {

// The ways the scanned-target window takes samples.
enum class SampleMode { manual, automatic, calibration, eyedropper, deSkew };

}  // namespace shared
