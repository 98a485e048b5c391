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
// Inner values move towards the mean of themselves and their input
// neighbours, by at most stripSmoothingReach: reading noise is evened out,
// the bend of a ramp that darkens fast is kept.
inline constexpr double stripSmoothingReach = 0.5;
std::vector<double> smoothedColumn(const std::vector<double>& values);

// The layout the strips are read in: the hint when there is one; else DN
// work infers it and positive work guesses it from the first two L* values.
// At least 21 measurements.
InkSeparationLayout separationLayout(const std::vector<shared::CIELab>& measurements,
                                     std::optional<InkSeparationLayout> hint, bool isDN);
// The 21 patches of each of the ⌊count / 21⌋ inks as measured, in the layout.
std::vector<std::vector<shared::CIELab>> inkStrips(const std::vector<shared::CIELab>& measurements,
                                                   InkSeparationLayout layout);

// One 101-point ramp per ink (⌊count / 21⌋ inks, the rest ignored), no ink
// first; empty below 21 measurements. In DN work each strip goes through
// orientForDN, except when all strips fall from one common light end (inks
// read on the paper, listed from no ink), which stay as measured. With
// `noise`, the strips' readingNoise goes there (0 below 21 measurements).
std::vector<std::vector<shared::CIELab>> separateInks(const std::vector<shared::CIELab>& measurements,
                                                      std::optional<InkSeparationLayout> hint, bool isDN,
                                                      double* noise = nullptr);

// What a measurement's strips say before a curve is built from them.
struct InkStripReview {
  // Why the strips cannot make curves: a strip that runs from dark to light
  // (in positive work; in DN work strips may run either way, all alike), or
  // one whose L* falls and rises before its darkest reading by more than its
  // readings' noise allows (a strip that turns back after it loads, cut at
  // its ink limit: turnBackLimit). None when they can.
  std::optional<std::string> refusal;
  // Strips whose L* spans less than a printed ramp does: no ink was printed
  // there (a chart with more strips than the printer has inks).
  std::vector<std::size_t> blankStrips;
  // The L* span below which a strip counts as blank for this file's noise.
  double blankRange = 0;
  // A strip loaded although a reading goes back by more than inkStripNoise:
  // the one that goes back furthest, told as reading noise.
  std::optional<std::string> noiseNote;
};
inline constexpr double inkStripNoise = 1.0;        // L* a reading may always go back by
inline constexpr double blankStripRange = 3.0;      // L* a strip with ink spans at least
inline constexpr double blankStripDeviations = 8;   // … and at least this many reading deviations
inline constexpr double reversalDeviations = 8;     // a noisy strip may go back by this many deviations,
inline constexpr double reversalShareOfFall = 0.25; // … but never by more than this share of its span
// The deviation of a single reading, in L*, as the strips' readings scatter
// about the line through their neighbours; 0 when nothing can be told.
double readingNoise(const std::vector<std::vector<shared::CIELab>>& strips);
InkStripReview reviewInkStrips(const std::vector<std::vector<shared::CIELab>>& strips, InkSeparationLayout layout,
                               bool isDN);
// The ink limit of a ramp (no ink first) that turns back past its furthest
// reading by more than its readings' noise explains (inkStripNoise, or
// turnBackDeviations times the file's readingNoise where that is more): its
// saturation point, the first point within 1 L* of the furthest reading, in
// percent. None for a ramp that does not turn back.
inline constexpr double turnBackDeviations = 3;
std::optional<double> turnBackLimit(const std::vector<shared::CIELab>& ramp, double readingNoise = 0);
// "strip 2 of 3 (patches 22–42)", "strip 2 of 3 (every 3rd patch from patch 2)".
std::string inkStripName(std::size_t strip, std::size_t strips, InkSeparationLayout layout);

}  // namespace app
