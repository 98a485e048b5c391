#pragma once
#include "main/presets/DevelopPreset.hpp"

#include <string_view>

namespace tool {

// The two presets tied to no process file or ledger entry, and the flip notes
// that go with the negative.
namespace StandingPresets {

inline constexpr std::string_view flipIsManual =
    "Flip is a separate manual step: Photo > Flip Horizontal. Lightroom keeps flip outside develop settings, so "
    "no preset can flip or unflip a photo — and a flip stays with the photo when presets change, so flip back "
    "when you return to proofing.";
inline constexpr std::string_view flipIsManualShort =
    "Flip for printing by hand: Photo > Flip Horizontal — no preset can flip.";

// "Negative — uncorrected": a straight inversion, no correction curve.
DevelopPreset uncorrectedNegativePreset();
// "SorvaneDN Target Capture": the pinned raw rendering for photographed targets.
DevelopPreset capturePreset();

}  // namespace StandingPresets
}  // namespace tool
