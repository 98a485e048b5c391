#pragma once
// The model behind the multi-ink curve creation window: one ink channel per
// measured 21-step strip, their roles and limits, a partition per role and
// the weighted sum of the role curves as a multi-channel .quad curve.
//
// Threads: the manager is confined to a serial queue of its own. Every
// operation enters it synchronously (re-entrant, so updateGraph() runs the
// pipeline inline); runPipelineAsync() queues a run there, so runs never
// overlap each other or an edit. The window reads and writes fields (the
// percents, a rename) inside withManager(), never bare.

#include "VelinorApp/CurveMath/CorrectionCurveType.hpp"
#include "VelinorApp/CurveMath/CurveType.hpp"
#include "VelinorApp/CurveMath/FinalPartition.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "VelinorApp/CurveMath/InksetType.hpp"
#include "VelinorApp/CurveMath/PrinterModelType.hpp"
#include "VelinorApp/CurveMath/VLN_Profile.hpp"
#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"
#include "VelinorApp/Linearization/CustomCurveCreationDelegate.hpp"
#include "VelinorApp/Linearization/InkSeparationLayout.hpp"
#include "platform/core/DispatchQueue.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace app {

class v2CustomCurveCreationManager {
 public:
  using Channel = std::shared_ptr<v2InkChannelSettings>;
  using Channels = std::vector<Channel>;
  using Curves = std::vector<std::vector<double>>;

  v2CustomCurveCreationManager();
  // Waits for a queued pipeline run.
  ~v2CustomCurveCreationManager();
  v2CustomCurveCreationManager(const v2CustomCurveCreationManager&) = delete;
  v2CustomCurveCreationManager& operator=(const v2CustomCurveCreationManager&) = delete;

  // Held weakly; set it through withManager() once work may be queued.
  std::weak_ptr<CustomCurveCreationDelegate> delegate;
  InkList inkList;
  InksetType inkset = InksetType::KCMY;
  PrinterModelType printerModel = PrinterModelType::P800;
  CorrectionCurveType correctionCurveType = CorrectionCurveType::positve;
  std::optional<std::string> loadedMeasurementFileName;
  std::optional<InkSeparationLayout> separationLayoutHint;
  // The ink of the printer channel that printed each strip of the next
  // makeInkChannels(), where the chart tells it; none for the rest.
  std::vector<std::optional<std::string>> stripInkNames;
  // The inks the printer's channels take, in channel order; empty when
  // unknown. An ink with a role in the next makeInkChannels() whose name
  // lands in no channel of the printer is placed in the first channel no
  // other ink of the file takes (placedInks: the ink's name, then the
  // channel's), or, with none free, left out of every curve (inksLeftOut).
  std::vector<std::string> printerInkNames;
  std::vector<std::pair<std::string, std::string>> placedInks;
  std::vector<std::string> inksLeftOut;
  // The deviation of one reading of the separated measurement, in L*.
  double readingNoise = 0;
  std::optional<Curves> finalOutputQuad;
  std::vector<shared::CIELab> originalMeasurements;
  std::vector<std::vector<shared::CIELab>> separatedMeasurements;
  Channels originalInkChannels;
  Channels grayCurve1InkChannelSettings;
  Channels grayCurve2InkChannelSettings;
  Channels tonerCurve1InkChannelSettings;
  Channels tonerCurve2InkChannelSettings;
  Channels tonerCurve3InkChannelSettings;
  std::optional<FinalPartition> grayCurve1Partition;
  std::optional<FinalPartition> grayCurve2Partition;
  std::optional<FinalPartition> tonerCurve1Partition;
  std::optional<FinalPartition> tonerCurve2Partition;
  std::optional<FinalPartition> tonerCurve3Partition;
  double curve1Percent = 1.0;
  double curve2Percent = 1.0;
  double toner1Percent = 1.0;
  double toner2Percent = 1.0;
  double toner3Percent = 1.0;
  bool usePartitionHermite = false;
  double dotGainGamma = 1.2;
  double tonerGamma = 0.75;
  bool useSCTVForToners = false;

  // Runs body(manager) on the manager's queue and returns its result.
  template <class F>
  auto withManager(F&& body) {
    return queue_.sync([&] { return body(*this); });
  }
  // True on the manager's queue (inside an operation or withManager()).
  bool isOnManagerQueue() const { return queue_.isCurrent(); }

  // Loading.
  void makeInkChannels(const std::vector<std::vector<shared::CIELab>>& ramps);
  void addMeasurements(const std::vector<shared::CIELab>& measurements);
  void separateInks(const std::vector<shared::CIELab>& measurements);
  void updateInkListForPrinterModel();
  void updateGraph();

  // Roles and edits. Channels are identified by ink name (both absent
  // counts as equal); removal by name removes every match.
  void addChannel(const Channel& channel, CurveType type);
  void removeFromAllCurveTypes(const Channel& channel);
  void assignCurveType(CurveType type, const Channel& channel);
  std::optional<std::size_t> indexOfChannel(const std::string& name, CurveType type);
  void setInkLimit(double limit, const std::string& name, CurveType type);
  void setOverlaps(double starting, double ending, const std::string& name, CurveType type);
  std::optional<double> inkLimit(const std::string& name, CurveType type);
  void applyAutomaticInkLimits();
  // Row N of the window is channel N of originalInkChannels: these act on
  // that channel itself, never on another one that shares its name. An index
  // past the channels changes nothing.
  void renameChannel(std::size_t index, const std::optional<std::string>& name);
  void assignCurveType(CurveType type, std::size_t index);
  void removeChannelFromCurves(std::size_t index);

  // The pipeline.
  void runPipelineAsync();
  void makeInitialPartitions();
  struct PipelineResult {
    std::optional<Curves> curves;
    Channels activeChannels;
  };
  PipelineResult v1Pipeline(const Channels& roleList);
  std::optional<Curves> makeFinalQuad();
  struct NamedPartitionCurve {
    std::string name;
    Curves curves;
    Channels roleList;
  };
  std::vector<NamedPartitionCurve> namedPartitionCurves();
  std::optional<VLN_Profile> makeInkProfile();

 private:
  Channels* roleList(CurveType type);
  Channel defaultChannel(const std::vector<shared::CIELab>& ramp, std::size_t index) const;
  void placeInksInPrinterChannels(CustomCurveCreationDelegate::Classification& classification);
  bool isDN() const { return correctionCurveType == CorrectionCurveType::negative; }

  mutable platform::DispatchQueue queue_;
};

// The free steps of the pipeline.
// The L* positioned curves print, step by step: every ink placed in its
// printer channel adds the optical density its own measured ramp gives its
// amount (value / 65535 of full ink), counted from that ramp's no-ink
// reading, to the no-ink reading of the widest channel; never lighter than
// the lightest reading. Empty without a printer model or an ink with a ramp
// found in the curves.
std::vector<double> printedLightness(const v2CustomCurveCreationManager::Curves& curves,
                                     const v2CustomCurveCreationManager::Channels& channels,
                                     std::optional<PrinterModelType> printerModel);
// Re-timed so that what they print (printedLightness) falls linearly in L*
// from the first step to the last; without a printed response, against the
// densest active channel's ramp as if the curves were straight ink ramps.
// Unchanged without an active channel.
v2CustomCurveCreationManager::Curves linearize(const v2CustomCurveCreationManager::Curves& curves,
                                               const v2CustomCurveCreationManager::Channels& channels,
                                               std::optional<PrinterModelType> printerModel = std::nullopt);
// Shares of density of one curve group's inks, lightest first, step by step,
// on a paper of the given density: where a lighter ink hands over to a darker
// one it withdraws only as fast as the print keeps darkening under inks that
// overlap less than their densities add, and by the last step as scheduled.
// Given each ink's ramp and the file's reading noise (L*), an ink withdrawn
// is taken to lose as much more density as its ramp may have been misread
// by. The sum of the shares at every step stays.
struct InkShareRamp {
  std::function<double(double)> amountFor;  // the ink (0 … 1) that lays down a share
  std::function<double(double)> densityAt;  // the share an amount lays down
};
void easeHandOvers(v2CustomCurveCreationManager::Curves& shares, double paperDensity,
                   const std::vector<InkShareRamp>& ramps = {}, double readingNoise = 0);
v2CustomCurveCreationManager::Curves gammaAdjusted(const v2CustomCurveCreationManager::Curves& curves, double gamma,
                                                   bool isDN);
v2CustomCurveCreationManager::Curves finishTonerCurves(const v2CustomCurveCreationManager::Curves& curves,
                                                       const v2CustomCurveCreationManager::Channels& channels,
                                                       double tonerGamma, bool isDN,
                                                       std::optional<PrinterModelType> printerModel = std::nullopt);
v2CustomCurveCreationManager::Curves straightRamps(const v2CustomCurveCreationManager::Curves& curves, double limit);
void addWeighted(const std::optional<FinalPartition>& partition, std::optional<v2CustomCurveCreationManager::Curves>& result,
                 double weight);
std::set<std::size_t> usedChannelSlots(const std::optional<FinalPartition>& partition);
std::vector<shared::CIELab> componentLabRamp(const v2CustomCurveCreationManager::Channels& roleList);
// Deep copies, limiters included, for the window.
v2CustomCurveCreationManager::Channels copiedChannels(const v2CustomCurveCreationManager::Channels& channels);

}  // namespace app
