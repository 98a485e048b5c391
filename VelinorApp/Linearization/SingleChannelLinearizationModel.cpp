/*
 * Turns a strip of Lab measurements into a correction curve and applies that curve to the ink
 * channels of a quad. Loading, sorting and reverting change the measurement state under mutex_ and
 * then queue a rebuild; the rebuild works on a copy of the state and publishes its results under
 * the lock. A manual curve skips the queue and is applied on the caller's thread. The linearized
 * quad is made by a separate queued step, which reads the curve the rebuild left behind. The
 * window is told after the lock is released, through a weakly held delegate.
 */
#include "VelinorApp/Linearization/SingleChannelLinearizationModel.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"
#include "VelinorApp/Diagnostics/VLNDiagnosticContext.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Linearization/ChartOrderDetection.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"
#include "shared/measurement/CalibrationTargetDecoding.hpp"

#include <algorithm>
#include <exception>

namespace app {

namespace {

using Channels = SingleChannelLinearizationState::Channels;

// Splits the points into three columns, one per Lab component, in the order labColumns gives them.
Channels separated(const std::vector<shared::CIELab>& lab) {
  const auto columns = labColumns(lab);
  return {columns[0], columns[1], columns[2]};
}

// Places patches by index on a scale from 0 to 100, so the result depends on the count alone and
// has to be rebuilt whenever the number of measurements changes.
std::vector<double> xScale(std::size_t count) { return linearRamp(static_cast<long>(count), 0, 100); }

}  // namespace

SingleChannelLinearizationModel::SingleChannelLinearizationModel(CorrectionCurveType type,
                                                                 std::weak_ptr<LinearizationDelegate> delegate)
    : delegate(std::move(delegate)),
      workQueue_(std::string(VLNLog::logSubsystem) + ".SingleChannelLinearization", platform::QoS::userInitiated) {
  // The curve type belongs to the state base class, which an initializer list here cannot reach,
  // so it is assigned in the body.
  correctionCurveType = type;
}

SingleChannelLinearizationModel::~SingleChannelLinearizationModel() = default;

// Loading starts only once a shared_ptr owns the model, because queuing work calls
// shared_from_this, which fails inside a constructor. The model is returned even when the file
// cannot be read; it then has no measurements and no curve is queued.
std::shared_ptr<SingleChannelLinearizationModel> SingleChannelLinearizationModel::fromMeasurementFile(
    const MeasurementFile& file, CorrectionCurveType type, std::weak_ptr<LinearizationDelegate> delegate,
    shared::MeasurementDataUsage usage, const MeasurementProcessorFactory& makeProcessor) {
  std::shared_ptr<SingleChannelLinearizationModel> model(
      new SingleChannelLinearizationModel(type, std::move(delegate)));
  model->processMeasurementDataFile(file, usage, makeProcessor);
  return model;
}

// Builds a model on the mocLab ramp instead of a file, with quad values to linearize. Setup is
// queued before the update, since the update reads the correction curve that setup publishes.
std::shared_ptr<SingleChannelLinearizationModel> SingleChannelLinearizationModel::standIn(
    Channels quadValues, CorrectionCurveType type, std::weak_ptr<LinearizationDelegate> delegate) {
  std::shared_ptr<SingleChannelLinearizationModel> model(
      new SingleChannelLinearizationModel(type, std::move(delegate)));
  {
    std::lock_guard<std::recursive_mutex> lock(model->mutex_);
    model->isStandIn = true;
    model->inputQuadValues = quadValues;
    model->rawMeasurements = mocLab();
    model->originalMeasurements = mocLab();
    model->cachedXScale = xScale(mocLab().size());
    model->originalSeparatedLABArrays = separated(mocLab());
  }
  // The model took its own copy above, so the argument can be moved away here.
  VLNDiagnosticContext::shared().setWorkingData("inputQuadValues", std::optional<Channels>(std::move(quadValues)));
  model->scheduleSetupCorrectionCurve();
  model->scheduleUpdateLinearization();
  return model;
}

// Copies the fields in one locked pass, so the caller gets values that belong together and can
// read them without holding the lock while a rebuild publishes.
SingleChannelLinearizationSnapshot SingleChannelLinearizationModel::snapshot() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SingleChannelLinearizationSnapshot s;
  s.correctionCurveType = correctionCurveType;
  s.correctionCurve = correctionCurve;
  s.baseCorrectionCurve = baseCorrectionCurve;
  s.baseCorrectionName = baseCorrectionName;
  s.iteration = iteration;
  s.originalMeasurements = originalMeasurements;
  s.rawMeasurements = rawMeasurements;
  s.smoothedMeasurements = smoothedMeasurements;
  s.targetCIELab = targetCIELab;
  s.avgWindowSize = avgWindowSize;
  s.desampleFactor = desampleFactor;
  s.manualCurve = manualCurve;
  s.useManualCurve = useManualCurve;
  s.usePerceptualRendering = usePerceptualRendering;
  s.useSCTV = useSCTV;
  s.useGamma22Relative = useGamma22Relative;
  return s;
}

// Reads the file on the caller's thread and queues only the curve building. A failed read returns
// before any measurement field is touched, so the model keeps what it had.
void SingleChannelLinearizationModel::processMeasurementDataFile(const MeasurementFile& file,
                                                                 shared::MeasurementDataUsage usage,
                                                                 const MeasurementProcessorFactory& makeProcessor) {
  auto& log = VLNLog::shared();
  log.log(VLNLogLevel::info, VLNLogCategory::measurement,
          "processMeasurementDataFile: begin file=" + file.filename.value_or("unknown"));
  VLNDiagnosticContext::shared().setMeasurementFile(file.filename, file.measurementData);

  std::shared_ptr<MeasurementFileProcessing> processor = makeProcessor ? makeProcessor() : nullptr;
  if (processor) {
    try {
      processor->process(file, usage);
    } catch (const std::exception&) {
      // An exception ends up as an ordinary load error, so a throwing processor and one that
      // reports failure take the same exit below.
      processor->measurementDataLoadingError = true;
    }
  }
  if (!processor || processor->measurementDataLoadingError) {
    log.log(VLNLogLevel::error, VLNLogCategory::measurement,
            "processMeasurementDataFile: MeasurementDataFileProcessor returned nil");
    return;
  }
  VLNDiagnosticContext::shared().setWorkingData("originalMeasurements (post-parse)",
                                                processor->originalMeasurements);
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    rawMeasurements = processor->rawMeasurements;
    originalMeasurements = processor->originalMeasurements;
    rawLocatedSamples = processor->parser ? processor->parser->allLocatedSamples : std::vector<shared::LocatedLabSample>{};
    // The cast gives null both for a missing parser and for one that decodes no calibration
    // target; the ramps are then none.
    const auto* decoding = dynamic_cast<const shared::CalibrationTargetDecoding*>(processor->parser.get());
    calibrationTargetRamps = decoding ? decoding->calibrationTargetRamps : std::nullopt;
    measurementProcessor = processor;
    // A chart that repeats its steps in interleaved groups is put back in order before anything is
    // derived from it. The raw list is then taken from the reordered one, so both have the same
    // order. The SorvaneDN86x3 usage keeps its file order.
    if (usage != shared::MeasurementDataUsage::SorvaneDN86x3 && originalMeasurements) {
      if (const auto groups = detectedReplicateCount(*originalMeasurements)) {
        originalMeasurements = deinterleaved(*originalMeasurements, *groups);
        rawMeasurements = originalMeasurements;
      }
    }
    // A processor that succeeds without measurements gives an empty list here, so the scale and
    // columns are still replaced.
    const std::vector<shared::CIELab> measured = originalMeasurements.value_or(std::vector<shared::CIELab>{});
    cachedXScale = xScale(measured.size());
    originalSeparatedLABArrays = separated(measured);
  }
  scheduleSetupCorrectionCurve();
}

// Takes over a scan's measurements by copy, so the processor is needed only during the call. An
// empty scan queues no rebuild. needsSmoothing makes the next build smooth the new readings rather
// than reuse earlier results.
void SingleChannelLinearizationModel::loadScannedMeasurements(MeasurementFileProcessing& processor) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    rawMeasurements = processor.rawMeasurements;
    originalMeasurements = processor.originalMeasurements;
    if (!originalMeasurements || originalMeasurements->empty()) return;
    cachedXScale = xScale(originalMeasurements->size());
    originalSeparatedLABArrays = separated(*originalMeasurements);
    needsSmoothing = true;
  }
  scheduleSetupCorrectionCurve();
}

// The queued block holds a shared_ptr to the model, so the model outlives its pending work even if
// the window lets go of it first.
void SingleChannelLinearizationModel::scheduleSetupCorrectionCurve() {
  workQueue_.async([self = shared_from_this()] { self->runSetupCorrectionCurve(); });
}

void SingleChannelLinearizationModel::scheduleUpdateLinearization() {
  workQueue_.async([self = shared_from_this()] { self->updateLinearization(); });
}

// Works in three steps: copy the state under the lock, compute on the copy without it, then
// publish the results under it. Other threads can read or change the model during the long middle
// step.
void SingleChannelLinearizationModel::runSetupCorrectionCurve() {
  SingleChannelLinearizationState work;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The copy comes before the flags are cleared, so the build still sees what it has to redo,
    // while a request arriving during the build sets the model's flags afresh.
    work = *this;
    // Claimed by this build; a stop before the work is done hands it back.
    needsSmoothing = false;
    linearTargetNeedsUpdate = false;
  }
  bool completed = false;
  try {
    completed = setupCorrectionCurve(work);
  } catch (const std::exception& error) {
    VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::linearization,
                         std::string("setupCorrectionCurve: ") + error.what());
  }
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Either side can keep a flag set. If sortMeasurements runs during the build, the model's
    // needsSmoothing is true and the copy's may be false; the result stays true, and the rebuild
    // it queued smooths again. A build that stopped early hands back its own unfinished flag the
    // same way.
    needsSmoothing = needsSmoothing || work.needsSmoothing;
    linearTargetNeedsUpdate = linearTargetNeedsUpdate || work.linearTargetNeedsUpdate;
    // Only derived results are written back, also after a build that stopped or threw. The
    // measurements are left out, because they may have changed since the copy was taken.
    smoothedSeparatedLABArrays = std::move(work.smoothedSeparatedLABArrays);
    interpolatedSmoothedLabArrays = std::move(work.interpolatedSmoothedLabArrays);
    smoothedMeasurements = std::move(work.smoothedMeasurements);
    linearOutputLabL = std::move(work.linearOutputLabL);
    finalOutputLabL = std::move(work.finalOutputLabL);
    linearCIELab = std::move(work.linearCIELab);
    targetCIELab = std::move(work.targetCIELab);
    slope = work.slope;
    intercept = work.intercept;
    sctvCorrectionCurve = std::move(work.sctvCorrectionCurve);
    correctionCurve = std::move(work.correctionCurve);
    residualCorrectionCurve = std::move(work.residualCorrectionCurve);
    // Tested now rather than on the copy, so a manual curve entered during the build is not
    // overwritten by the built one.
    if (manualCurve.empty()) manualCurve = std::move(work.manualCurve);
  }
  if (!completed) return;
  if (auto window = currentDelegate()) window->refreshLabView();
}

// Applies the current correction curve to the input quad. With no curve it reports the last output
// again, or an empty list when there is none.
void SingleChannelLinearizationModel::updateLinearization() {
  VLNLog::shared().log(VLNLogLevel::debug, VLNLogCategory::linearization, "updateLinearization: begin");
  SingleChannelLinearizationState work;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    work.correctionCurve = correctionCurve;
    work.inputQuadValues = inputQuadValues;
    work.correctionCurveType = correctionCurveType;
  }
  std::optional<Channels> reported;
  if (work.correctionCurve && work.correctionCurve->correctionCurveArray) {
    const auto linearized = createLinearizedQuad(work, *work.correctionCurve->correctionCurveArray);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!linearized) {
      VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::linearization,
                           "updateLinearization: createLinearizedQuad returned nil; falling back to input quad");
      // The input quad becomes the output, but quadToSave keeps its earlier value and the window
      // gets no report.
      outputQuadValues = work.inputQuadValues;
      return;
    }
    outputQuadValues = linearized;
    quadToSave = linearized;
    reported = linearized;
  } else {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    reported = outputQuadValues;
  }
  if (auto window = currentDelegate()) window->showLinearizedQuad(reported.value_or(Channels{}));
}

// Predicts the output from the current state while holding the lock. When no prediction can be
// made, the previous target stays; otherwise targetCIELab and targetSIMDLab are replaced together
// and hold the same points.
void SingleChannelLinearizationModel::refreshOutput() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto predicted = predictedOutput(*this);
  if (!predicted) return;
  targetCIELab = *predicted;
  std::vector<simdCIELab> vectors;
  vectors.reserve(predicted->size());
  for (const auto& lab : *predicted) vectors.push_back(simdCIELab{{lab.L, lab.a, lab.b}});
  targetSIMDLab = std::move(vectors);
}

// Each manual value is mapped to a target L* through the slope and intercept of the last build,
// then clamped. With slope -0.8 and intercept 95, a value of 50 gives 55 before clamping. Before a
// build has supplied both numbers, the manual curve is stored but no correction curve is made and
// the window is not told.
void SingleChannelLinearizationModel::applyCorrectionCurve(const std::vector<double>& manual) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    manualCurve = manual;
    // The earlier prediction belongs to the previous curve; refreshOutput can fill it again.
    targetCIELab.clear();
    if (slope && intercept) {
      std::vector<double> target;
      target.reserve(manual.size());
      for (double v : manual) target.push_back(clampedManualTarget(v * *slope + *intercept, dmax, *intercept));
      finalOutputLabL = std::move(target);
    } else {
      finalOutputLabL.reset();
    }
    if (!interpolatedSmoothedLabArrays || interpolatedSmoothedLabArrays->empty() || !finalOutputLabL) return;
    // Pairs the first interpolated column, the measured side, with the new targets.
    correctionCurve = CorrectionCurve(interpolatedSmoothedLabArrays->front(), finalOutputLabL);
  }
  if (auto window = currentDelegate()) window->refreshLabView();
}

// Rebuilds the columns from the raw list and queues a new curve. The maximum density comes from
// the last reading, so the list must end with its darkest patch. The x scale is not touched, so a
// caller that changes the count must refresh it first.
void SingleChannelLinearizationModel::recomputeDensities() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!rawMeasurements || rawMeasurements->empty()) return;
    needsSmoothing = true;
    originalSeparatedLABArrays = separated(*rawMeasurements);
    dmax = shared::CIELab::logD(rawMeasurements->back()).value_or(0);
  }
  scheduleSetupCorrectionCurve();
}

// Orders the readings from light to dark, which also puts the darkest last for recomputeDensities.
// L* values 95, 60, 62, 20 become 95, 62, 60, 20; equal values keep their order.
// originalMeasurements stays as it was, so revertMeasurements can undo this.
void SingleChannelLinearizationModel::sortMeasurements() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!rawMeasurements || rawMeasurements->empty()) return;
    std::stable_sort(rawMeasurements->begin(), rawMeasurements->end(),
                     [](const shared::CIELab& x, const shared::CIELab& y) { return x.L > y.L; });
  }
  recomputeDensities();
}

// Restores the loaded list. The scale is rebuilt because the raw list may have had another length.
void SingleChannelLinearizationModel::revertMeasurements() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!originalMeasurements || originalMeasurements->empty()) return;
    rawMeasurements = originalMeasurements;
    cachedXScale = xScale(rawMeasurements->size());
    linearTargetNeedsUpdate = true;
  }
  recomputeDensities();
}

// Reads a list laid out row by row column by column instead. For 21 patches, 7 rows give 3
// columns, so the output takes indexes 0, 3, 6 … 18, then 1, 4 … 19, then 2, 5 … 20. An unlisted
// count keeps one row, which returns the list in its own order.
std::vector<shared::CIELab> SingleChannelLinearizationModel::pivotMeasurements(
    const std::optional<std::vector<shared::CIELab>>& list) {
  if (!list) return {};
  const std::size_t n = list->size();
  std::size_t rows = 1;
  switch (n) {
    case 21: rows = 7; break;
    case 40: rows = 10; break;
    case 51: rows = 17; break;
    case 128: rows = 8; break;
    case 256: rows = 16; break;
    default:
      platform::SystemLog(VLNLog::logSubsystem, "SingleChannelLinearization").notice("Can't determine pivot value");
  }
  // Reached only by an empty list, since the listed counts all exceed their row numbers.
  if (n < rows) return {};
  const std::size_t columns = n / rows;
  std::vector<shared::CIELab> out;
  out.reserve(rows * columns);
  for (std::size_t k = 0; k < columns; ++k)
    for (std::size_t j = 0; j < rows; ++j) out.push_back((*list)[j * columns + k]);
  return out;
}

// Writes one tab-separated line per point, steps counted from 1, with no line break at the end. A
// third point of 52.5, 0, -1.25 becomes 3, 52.500, 0.000, -1.250.
std::string measurementDataFileText(const std::vector<shared::CIELab>& smoothed) {
  std::string text = "Velinor Measurement Data File\nStep\tLab_L\tLab_A\tLab_B";
  for (std::size_t i = 0; i < smoothed.size(); ++i) {
    const auto& lab = smoothed[i];
    text += "\n" + std::to_string(i + 1) + "\t" + platform::formatC("%.3f", lab.L) + "\t" +
            platform::formatC("%.3f", lab.a) + "\t" + platform::formatC("%.3f", lab.b);
  }
  return text;
}

void SingleChannelLinearizationModel::saveMeasurementsFile(const std::string& proposedName) {
  saveMeasurementsFile(proposedName, platform::defaultFilePanelPresenter(), platform::defaultAlertPresenter());
}

// The text is made under the lock, which is released before the panel opens, so a rebuild can
// publish while the user chooses a name; the file holds the values from before the panel. Without
// smoothed measurements no panel appears, and cancelling writes nothing.
void SingleChannelLinearizationModel::saveMeasurementsFile(const std::string& proposedName,
                                                           platform::FilePanelPresenter& panels,
                                                           platform::AlertPresenter& alerts) {
  std::string text;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!smoothedMeasurements || smoothedMeasurements->empty()) return;
    text = measurementDataFileText(*smoothedMeasurements);
  }
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.allowedTypes = {"txt"};
  request.suggestedName = proposedName;
  request.canCreateDirectories = true;
  const auto response = panels.runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  try {
    platform::writeFileAtomically(response.paths.front(), std::string_view(text));
  } catch (const std::exception& error) {
    platform::AlertRequest alert;
    alert.messageText = "Could not save measurements file!";
    alert.informativeText = error.what();
    alert.style = platform::AlertStyle::warning;
    alerts.runModal(alert);
  }
}

// Returns a strong pointer, which keeps the window alive for the length of the caller's report, or
// null when it is already gone.
std::shared_ptr<LinearizationDelegate> SingleChannelLinearizationModel::currentDelegate() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return delegate.lock();
}

// Waits by running an empty block on the work queue, which relies on blocks running in the order
// they were queued. Work queued afterwards is not waited for.
void SingleChannelLinearizationModel::waitUntilIdle() {
  workQueue_.sync([] {});
}

}  // namespace app
