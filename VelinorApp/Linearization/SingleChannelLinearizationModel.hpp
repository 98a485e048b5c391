#pragma once
// The model behind the linearization window for one printed step wedge:
// smooths the readings, builds a target and a correction on its own serial
// queue, and applies the correction to a loaded .quad.
//
// Threads: the fields (those of SingleChannelLinearizationState) are guarded
// by one lock. Every build and linearization copies the fields at its start,
// works on the copy and publishes its results under the lock; the
// operations of the main thread take it too. Callers on any thread read or
// write fields inside withLock() (or take a snapshot()), never bare.
// Reports are made with the lock released.

#include "VelinorApp/Linearization/LinearizationDelegate.hpp"
#include "VelinorApp/Linearization/MeasurementFileProcessing.hpp"
#include "VelinorApp/Linearization/SingleChannelLinearizationSnapshot.hpp"
#include "VelinorApp/Linearization/SingleChannelLinearizationState.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Presenters.hpp"

#include <memory>
#include <mutex>
#include <string>

namespace app {

class SingleChannelLinearizationModel : public SingleChannelLinearizationState,
                                        public std::enable_shared_from_this<SingleChannelLinearizationModel> {
 public:
  // Reads the file through a processor from makeProcessor, then schedules the
  // first build. A file no reader takes leaves the model without
  // measurements and schedules nothing.
  static std::shared_ptr<SingleChannelLinearizationModel> fromMeasurementFile(
      const MeasurementFile& file, CorrectionCurveType type, std::weak_ptr<LinearizationDelegate> delegate,
      shared::MeasurementDataUsage usage, const MeasurementProcessorFactory& makeProcessor);
  // The placeholder for a .quad opened without measurements: builds against
  // mocLab() and linearizes the channels.
  static std::shared_ptr<SingleChannelLinearizationModel> standIn(Channels quadValues, CorrectionCurveType type,
                                                                  std::weak_ptr<LinearizationDelegate> delegate);
  ~SingleChannelLinearizationModel();
  SingleChannelLinearizationModel(const SingleChannelLinearizationModel&) = delete;
  SingleChannelLinearizationModel& operator=(const SingleChannelLinearizationModel&) = delete;

  // Held weakly: a window that has gone is never called. Guarded like the
  // other fields.
  std::weak_ptr<LinearizationDelegate> delegate;

  // Runs body(model) under the model's lock (re-entrant on one thread).
  template <class F>
  auto withLock(F&& body) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return body(*this);
  }
  // The fields the process-file builder reads, taken under the lock.
  SingleChannelLinearizationSnapshot snapshot();

  void loadScannedMeasurements(MeasurementFileProcessing& processor);
  void scheduleUpdateLinearization();
  // The predicted result of the correction into targetCIELab and
  // targetSIMDLab; nothing changes without smoothed values or a correction.
  void refreshOutput();
  void processMeasurementDataFile(const MeasurementFile& file, shared::MeasurementDataUsage usage,
                                  const MeasurementProcessorFactory& makeProcessor);
  void scheduleSetupCorrectionCurve();
  // A new manual target (256 values, 0 ... 100) on the caller's thread;
  // reports refreshLabView there when a correction was built.
  void applyCorrectionCurve(const std::vector<double>& manual);
  // The edits of the working list; nothing happens while it is missing or
  // empty.
  void recomputeDensities();
  void sortMeasurements();
  void revertMeasurements();
  // Column order of a wedge read row by row from a grid (see the rows per
  // count in the source); other counts come back unchanged.
  static std::vector<shared::CIELab> pivotMeasurements(const std::optional<std::vector<shared::CIELab>>& list);
  // Offers the smoothed measurements as a measurement data file through the
  // save panel and writes it atomically; a failed write shows "Could not save
  // measurements file!". Without smoothed measurements no panel is shown.
  void saveMeasurementsFile(const std::string& proposedName, platform::FilePanelPresenter& panels,
                            platform::AlertPresenter& alerts);
  void saveMeasurementsFile(const std::string& proposedName);

  // Returns once the work queued before the call has run (tests, teardown).
  void waitUntilIdle();
  platform::DispatchQueue& workQueue() { return workQueue_; }

 private:
  SingleChannelLinearizationModel(CorrectionCurveType type, std::weak_ptr<LinearizationDelegate> delegate);
  void runSetupCorrectionCurve();
  std::shared_ptr<LinearizationDelegate> currentDelegate();
  void updateLinearization();

  std::recursive_mutex mutex_;
  platform::DispatchQueue workQueue_;
};

// The measurement data file of the smoothed values: title, header, one
// "%.3f" row per value; lines joined by line feeds, none after the last.
std::string measurementDataFileText(const std::vector<shared::CIELab>& smoothed);

}  // namespace app
