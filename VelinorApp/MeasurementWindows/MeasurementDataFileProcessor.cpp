/*
 * Turns a measurement file into the lists and reader that a linearization screen works from. The
 * format label selects a reader, which runs at once; its result then passes a series of checks for
 * unreadable data, lost or non-numeric rows and a chart meant for another screen. The lists and
 * the reader are replaced only after the last check, so a refused file leaves the previous reading
 * in place. Later calls can reorder or regroup the kept reader, while readAsCalibrationTarget
 * stands apart and hands out a reader that has not run.
 */
#include "VelinorApp/MeasurementWindows/MeasurementDataFileProcessor.hpp"

#include "VelinorApp/MeasurementWindows/CMXFMeasurementFile.hpp"
#include "VelinorApp/MeasurementWindows/ChartShape.hpp"
#include "VelinorApp/MeasurementWindows/DensityMeasurementFile.hpp"
#include "shared/RegularExpressionChecks.hpp"
#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "shared/measurement/QTRStepwedgeToolMeasurementFile.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"
#include "shared/measurement/SpyderPrintMeasurementFile.hpp"
#include "shared/measurement/VLNMeasurementFile.hpp"

#include <algorithm>
#include <atomic>
#include <set>

namespace app {

using shared::MeasurementDataUsage;

namespace {

// Labels of formats the application recognises but has no reader for.
const std::set<std::string> unreadLabels{"SpyderPrintCGATS", "ColorMunki File", "QTR-Linearize-Data-out file",
                                         "QTR-Create-ICC File"};

// Builds the reader on the file's lines and runs it before returning, so callers can inspect its
// results straight away. The extra arguments go to the constructor after the usage, as the CSV
// flag does for dataTool.
template <typename Reader, typename... Extra>
std::shared_ptr<shared::MeasurementData> readWith(const MeasurementFile& file, MeasurementDataUsage usage,
                                                  Extra... extra) {
  auto reader = std::make_shared<Reader>(file.measurementData, usage, extra...);
  reader->processMeasurements();
  return reader;
}

// Labels are compared exactly, and null means there is no reader for this one. The caller then
// decides whether an alert is still due.
std::shared_ptr<shared::MeasurementData> readByLabel(const std::string& label, const MeasurementFile& file,
                                                     MeasurementDataUsage usage) {
  if (label == "CGATS") return readWith<shared::CgatsCIELab>(file, usage);
  if (label == "TI3") return readWith<shared::ArgyllCIELab>(file, usage);
  if (label == "dataTool") return readWith<shared::DataToolCIELabFile>(file, usage, file.isCSV);
  if (label == "SpyderPrint" || label == "SpyderPrint File" || label == "miscWithHeader")
    return readWith<shared::SpyderPrintMeasurementFile>(file, usage);
  if (label == "StepWedgeTool File") return readWith<shared::QTRStepwedgeToolMeasurementFile>(file, usage);
  if (label == "VLNCIELab") return readWith<shared::VLNMeasurementFile>(file, usage);
  if (label == "Density File") return readWith<DensityMeasurementFile>(file, usage);
  if (label == "CMXF") return readWith<CMXFMeasurementFile>(file, usage);
  return nullptr;
}

// The order matters: an encoded or 256-step chart is taken first, whatever its channel count. One
// channel with 256 steps goes to toner profile creation, one channel with 21 plain steps to
// single-channel linearization, and a six-channel chart falls through to custom curves.
MeasurementScreen screenOf(const ChartShape& shape) {
  if (shape.isEncoded || shape.steps == 256) return MeasurementScreen::advancedTonerProfileCreation;
  if (shape.channels == 1) return MeasurementScreen::singleChannelLinearization;
  if (shape.channels == 4) return MeasurementScreen::multiChannelLinearization;
  return MeasurementScreen::customCurveCreation;
}

// The screens a usage is content with, paired with the phrase the alert puts after "this screen
// expects".
struct ScreenExpectation {
  std::set<MeasurementScreen> accepted;
  std::string expects;
};

// Custom curve creation is accepted beside multi-channel linearization because screenOf sends
// charts of, say, six channels there. Nothing is returned for usages without an expectation, and
// passesScreenCheck then lets any chart through.
std::optional<ScreenExpectation> expectationOf(MeasurementDataUsage usage) {
  using S = MeasurementScreen;
  switch (usage) {
    case MeasurementDataUsage::Partitioning:
      return ScreenExpectation{{S::multiChannelLinearization, S::customCurveCreation},
                               "a multi-channel partitioning chart"};
    case MeasurementDataUsage::Correction:
      return ScreenExpectation{{S::singleChannelLinearization}, "a single-channel neutral linearization chart"};
    case MeasurementDataUsage::v3MultiChannelLinearization:
      return ScreenExpectation{{S::multiChannelLinearization, S::customCurveCreation},
                               "a multi-channel ink-separation chart"};
    case MeasurementDataUsage::v3Encoded:
      return ScreenExpectation{{S::advancedTonerProfileCreation}, "a 256-step encoded measurement chart"};
    case MeasurementDataUsage::TransmissiveCorrection:
    case MeasurementDataUsage::ICCProfiling:
    case MeasurementDataUsage::SorvaneDN86x3:
      break;
  }
  return std::nullopt;
}

// Does nothing without a router. The file itself is passed on, not the reading made here, so the
// other screen starts from the file.
void route(MeasurementWindowRouter* router, MeasurementScreen screen, const MeasurementFile& file) {
  if (!router) return;
  switch (screen) {
    case MeasurementScreen::singleChannelLinearization: router->openInSingleChannelLinearization(file); break;
    case MeasurementScreen::multiChannelLinearization: router->openInMultiChannelLinearization(file); break;
    case MeasurementScreen::customCurveCreation: router->openInCustomCurveCreation(file); break;
    case MeasurementScreen::advancedTonerProfileCreation: router->openInAdvancedTonerProfileCreation(file); break;
  }
}

}  // namespace

namespace {
// Processors are made on the linearization model's queue too.
std::atomic<MeasurementWindowRouter*> applicationRouter{nullptr};
}  // namespace

MeasurementWindowRouter* MeasurementWindowRouter::application() { return applicationRouter.load(); }
// The router is not owned and must outlive its users. A processor takes the pointer when it is
// constructed, so installing another one later does not change existing processors.
void MeasurementWindowRouter::setApplication(MeasurementWindowRouter* router) { applicationRouter.store(router); }

std::string measurementScreenName(MeasurementScreen screen) {
  switch (screen) {
    case MeasurementScreen::singleChannelLinearization: return "Single-Channel Linearization";
    case MeasurementScreen::multiChannelLinearization: return "Multi-Channel Linearization";
    case MeasurementScreen::customCurveCreation: return "Custom Curve Creation";
    case MeasurementScreen::advancedTonerProfileCreation: return "Advanced Toner Profile Creation";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

// The checks run from the gravest fault to the mildest, and each refusal returns before anything
// is stored. Reordering them would change which alert the user sees for a file with several
// faults.
void MeasurementDataFileProcessor::process(const MeasurementFile& file, MeasurementDataUsage usage) {
  if (file.measurementData.empty()) {
    alerts_.showMeasurementDataAlertBox();
    return;
  }
  const std::string label = file.formatLabel(alerts_);
  auto reader = readByLabel(label, file, usage);
  if (!reader) {
    // A format we recognise but cannot read would otherwise fail without a
    // word; an unrecognised first line has had its own alert already.
    if (unreadLabels.count(label)) alerts_.showMeasurementDataAlertBox();
    return;
  }
  // Stands at the start of the alert sentences when the file has no name.
  const std::string name = file.filename.value_or("The file");
  // Steps are spaced evenly here: a device value without its reading would
  // move every later step onto another's value.
  if (const auto& reason = reader->unreadableReason ? reader->unreadableReason : reader->stepsOffTheirDevices) {
    // The reader's own unreadable reason comes first; steps that do not match their devices are
    // reported only when there is none.
    alerts_.showUnreadableFileAlert(name, *reason);
    measurementDataLoadingError = true;
    return;
  }
  // A value that does not read would otherwise be left out without a word,
  // or leave the window empty with only a log line; a row that was its
  // step's only reading, with every later step drawn at another's place.
  const auto& unread = reader->unreadRows;
  const bool notNumbers = std::any_of(unread.begin(), unread.end(), [](const shared::UnreadRow& row) {
    return row.why == shared::UnreadRow::Why::notANumber;
  });
  // Any one of three conditions refuses the file: a value that is not a number, a lost step, or
  // unread rows with no average left. Other unread rows do not stop the load and are only
  // mentioned in the note at the end.
  if (notNumbers || reader->stepsLost || (reader->averagedMeasurements.empty() && !unread.empty())) {
    alerts_.showUnreadRowsAlert(name, unread, reader->stepsLost, reader->readingNote);
    measurementDataLoadingError = true;
    return;
  }
  // A reading with averages clears an earlier failure. An empty one ends here if the flag is
  // already set, and otherwise carries on and is stored as empty.
  if (!reader->averagedMeasurements.empty()) measurementDataLoadingError = false;
  else if (measurementDataLoadingError) return;

  const bool checked = label == "CGATS" || label == "TI3";
  // Asked before the lists are replaced, so cancelling keeps the earlier reading. The flag is set
  // again because it may have just been cleared.
  if (checked && !passesScreenCheck(file, *reader, usage)) {
    measurementDataLoadingError = true;
    return;
  }
  rawMeasurements = reader->averagedMeasurements;
  originalMeasurements = reader->averagedMeasurements;
  if (checked) requiresReferenceSelection = reader->requiresReferenceSelection;
  // Must come before the move below: unread refers into the reader, and the reader pointer is null
  // once moved from.
  if (!unread.empty() || reader->readingNote) alerts_.showRowsLeftOutNote(name, unread, reader->readingNote);
  parser = std::move(reader);
}

// True means load here. False covers both a cancel and a file handed to another screen; the caller
// treats them alike and keeps nothing of this reading.
bool MeasurementDataFileProcessor::passesScreenCheck(const MeasurementFile& file,
                                                     const shared::MeasurementData& reader,
                                                     MeasurementDataUsage usage) const {
  if (!reader.deviceSamples.empty()) {
    const auto shape = ChartShape::detect(reader.deviceSamples);
    // Doubt favours loading: a confidence of 0.49 passes without a question, while 0.5 goes on to
    // be compared with the usage.
    if (shape.kind == ChartShape::Kind::unknown || shape.confidence < 0.5) return true;
    const auto expectation = expectationOf(usage);
    const MeasurementScreen screen = screenOf(shape);
    if (!expectation || expectation->accepted.count(screen)) return true;
    // Without a window for that screen the button would only drop the reading.
    const auto other = router_ && router_->opensScreen(screen) ? std::optional(measurementScreenName(screen)) : std::nullopt;
    switch (alerts_.confirmMeasurementForScreen(shape.summary(), expectation->expects, other)) {
      case MeasurementScreenChoice::loadAnyway: return true;
      case MeasurementScreenChoice::openInOtherScreen: route(router_, screen, file); return false;
      case MeasurementScreenChoice::cancel: return false;
    }
    return false;
  }
  // Without device values no chart shape can be detected, so only the Correction usage is judged,
  // by the look of the samples. No other screen is offered, which leaves Cancel and Load Anyway.
  if (usage == MeasurementDataUsage::Correction && looksLikeInkSeparation(reader.allLocatedSamples)) {
    return alerts_.confirmMeasurementForScreen("an ink separation (multiple inks per step)",
                                               "a single-channel neutral linearization chart", std::nullopt) ==
           MeasurementScreenChoice::loadAnyway;
  }
  return true;
}

// Takes the pointer by value, so passing parser itself is fine: the copy holds the reader while
// the member is reassigned.
void MeasurementDataFileProcessor::keep(std::shared_ptr<shared::MeasurementData> reader) {
  rawMeasurements = reader->averagedMeasurements;
  originalMeasurements = reader->averagedMeasurements;
  parser = std::move(reader);
}

// Needs a reading kept by an earlier process call and does nothing without one. Both lists receive
// the new order, so edits made to either since loading are replaced. The selection flag is copied
// after applyReference has run, to take the reader's state at that point.
void MeasurementDataFileProcessor::applyChartReference(const std::map<std::string, int>& deviceByName) {
  if (!parser) return;
  const auto ordered = parser->applyReference(deviceByName);
  rawMeasurements = ordered;
  originalMeasurements = ordered;
  requiresReferenceSelection = parser->requiresReferenceSelection;
}

// The clusters are written into the reader first and then copied out by keep, so reader and lists
// agree. Without pending samples the existing averages are simply copied again. Either way no
// reference is asked for afterwards.
void MeasurementDataFileProcessor::groupByLightness() {
  if (!parser) return;
  if (parser->pendingLocatedSamples)
    parser->averagedMeasurements = shared::ReplicateGrouping::clusterByLuminance(*parser->pendingLocatedSamples);
  keep(parser);
  requiresReferenceSelection = false;
}

// Only the first line is examined. An empty file, an unknown first line or a kind outside the
// three cases gives nothing, and no alert is shown.
std::optional<CalibrationTargetReader> MeasurementDataFileProcessor::readAsCalibrationTarget(
    const MeasurementFile& file) {
  if (file.measurementData.empty()) return std::nullopt;
  const auto kind = shared::RegularExpressionChecks::calibrationTargetReader(file.measurementData.front());
  if (!kind) return std::nullopt;
  // Generic because each reader has its own concrete type, from which the compiler derives the
  // base views. The two plain pointers do not own the reader and are valid only while a shared
  // pointer to it lives. Unlike readWith, nothing here calls processMeasurements.
  const auto make = [&](auto reader) {
    return CalibrationTargetReader{reader, reader.get(), reader.get()};
  };
  using Kind = shared::RegularExpressionChecks::MeasurementReaderKind;
  const auto usage = MeasurementDataUsage::SorvaneDN86x3;
  switch (*kind) {
    case Kind::cgats: return make(std::make_shared<shared::CgatsCIELab>(file.measurementData, usage));
    case Kind::argyll: return make(std::make_shared<shared::ArgyllCIELab>(file.measurementData, usage));
    case Kind::dataTool:
      return make(std::make_shared<shared::DataToolCIELabFile>(file.measurementData, usage, file.isCSV));
    default: break;
  }
  return std::nullopt;
}

}  // namespace app
