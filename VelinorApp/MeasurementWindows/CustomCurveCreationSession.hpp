#pragma once
// What the custom curve creation window holds apart from its controls: the
// multi-ink builder, the located samples and the name of the last measurement
// loaded, and the rules of loading, row edits and percentages. The window
// asks its questions and forwards; everything here is plain and tested
// without Qt. Main thread.

#include "VelinorApp/Linearization/InkSeparationLayout.hpp"
#include "VelinorApp/Linearization/MeasurementFile.hpp"
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "shared/measurement/LocatedLabSample.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr std::size_t maximumInkRows = 10;

// A file read but not yet loaded: nothing of it reaches the window or the
// builder until the user lets the load go ahead.
struct PendingInkMeasurement {
  std::vector<shared::CIELab> measurements;
  std::vector<shared::LocatedLabSample> locatedSamples;
  std::optional<std::string> fileName;
  std::size_t channelCount = 0;  // patches ÷ 21, rounded down
  std::optional<InkSeparationLayout> layoutHint;
  // The chart strip of each strip of the measurement (blank strips taken
  // out), where the chart tells which printer channel printed it: on the
  // shipped Ink Separation Target strip A is the first .quad channel, B the
  // second, … Empty when unknown.
  std::vector<std::size_t> chartStrips;
  // The file is a reading of the shipped Ink Separation Target: its patches
  // A1 … J21 carry that chart's device values (strip A ramps the first
  // channel from 0 to 100 % in steps of 5 %, the others at 0, and so on).
  bool ofTheShippedTarget = false;
};

// The strips of the Ink Separation Target the application ships.
inline constexpr std::size_t inkSeparationTargetStrips = 10;

class CustomCurveCreationSession {
 public:
  CustomCurveCreationSession();

  std::shared_ptr<v2CustomCurveCreationManager> model;
  std::vector<shared::LocatedLabSample> rawLocatedSamples;
  std::optional<std::string> rawMeasurementFileName;

  // Reads the file for partitioning. None when the processor failed (it has
  // told the user) or found no measurements (silently).
  static std::optional<PendingInkMeasurement> readMeasurement(const MeasurementFile& file,
                                                              const MeasurementAlerts& alerts);

  // What the strips of a file read say before it is loaded: why it cannot
  // make curves, or which strips carry no ink. Blank strips are taken out of
  // the pending load (the rest listed strip after strip); the note names them.
  // The reading note tells a strip that goes back within its readings' noise.
  struct StripReview {
    std::optional<std::string> refusal;
    std::optional<std::string> note;
    std::optional<std::string> readingNote;
  };
  StripReview reviewStrips(PendingInkMeasurement& pending) const;

  bool hasChannels() const;
  std::size_t channelCount() const;
  // "Replace existing measurements or add these C channel(s) to them?"
  static std::string loadQuestionText(const PendingInkMeasurement& pending);

  // Both refuse a load that would leave more than ten channels and give the
  // refused total then; otherwise they commit the file and load it.
  std::optional<std::size_t> replace(const PendingInkMeasurement& pending);
  std::optional<std::size_t> addToExisting(const PendingInkMeasurement& pending);
  // "Adding would result in T channels. Maximum is 10."
  static std::string tooManyChannelsText(std::size_t total);
  // After a replace: which inks the printer has no channel of that name for,
  // and where they went or that they were left out. None when every ink
  // kept its name.
  struct InkPlacementNote {
    std::string title, text;
  };
  std::optional<InkPlacementNote> inkPlacementNote() const;

  // Row edits; a row past the builder's channels changes nothing.
  void inkChannelDidChange(std::size_t row, const std::string& inkName, CurveType role);
  void inkTypeDidChange(std::size_t row, CurveType role);
  void setInkLimit(double limit, const std::string& inkName, CurveType role);
  void setOverlaps(double starting, double ending, const std::string& inkName, CurveType role);
  void applyAutomaticInkLimits();
  std::optional<double> inkLimit(const std::string& inkName, CurveType role);
  void setUsePartitionHermite(bool on);
  // Tags 0 … 4 set a percentage (the number ÷ 100, the number kept within
  // 0 … 100) and rebuild in the background; returns the percentage set, none
  // for any other tag.
  std::optional<double> setCurvePercent(int tag, double percent);

  // The channel-marker lines the quad graph labels its channels with.
  std::vector<std::string> currentInkNameList() const;

 private:
  void commit(const PendingInkMeasurement& pending);
};

// A row field's number; 0 for text that holds none.
double rowFieldNumber(const std::string& text);

}  // namespace app
