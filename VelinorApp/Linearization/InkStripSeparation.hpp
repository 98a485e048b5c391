#pragma once
// Cutting a multi-ink target (one 21-step strip per ink) into one 101-point
// Lab ramp per ink.

#include "VelinorApp/Linearization/InkSeparationLayout.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr std::size_t inkStripSteps = 21;

// The layout the sample locations show ("A1" … "A21", "B1" …, or "A1", "B1",
// …, "A2" …), for 21 × channelCount texts; none when it is ambiguous or the
// texts cannot be read, and for a single channel.
std::optional<InkSeparationLayout> parseSampleLocations(const std::vector<std::string>& locations,
                                                        std::size_t channelCount);
// The reading whose strips are smoother; rowMajor for a single channel or a
// count that is not 21 × channelCount.
InkSeparationLayout inferDNSeparationLayout(const std::vector<shared::CIELab>& measurements,
                                            std::size_t channelCount);
// A strip that runs from light to dark is reversed (dark to light); strips of
// 5 patches or fewer and strips whose ends differ by less than 1 L* stay.
std::vector<shared::CIELab> orientForDN(const std::vector<shared::CIELab>& ramp, std::size_t channel);
// Inner values become the mean of themselves and their input neighbours.
std::vector<double> smoothedColumn(const std::vector<double>& values);

// One 101-point ramp per ink (⌊count / 21⌋ inks, the rest ignored); empty
// below 21 measurements. The hint wins; else DN work infers the layout and
// positive work guesses it from the first two L* values.
std::vector<std::vector<shared::CIELab>> separateInks(const std::vector<shared::CIELab>& measurements,
                                                      std::optional<InkSeparationLayout> hint, bool isDN);

}  // namespace app
