/*
 * Keeps the inks of a custom curve, gives them roles in the gray and toner curves, and reports the
 * result to the window. Measurements are separated into ramps, each ramp becomes a channel, and
 * channels are pushed into role lists that share their pointers with originalInkChannels, so an
 * edit through one shows in the other. Methods call one another inside queue_.sync, so sync has to
 * run nested work in place. The window is handed deep copies. Separation comes before channel
 * building, which reads the readingNoise that separation was given.
 */
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"

#include "VelinorApp/CurveMath/AutoInkLimitDistributor.hpp"
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Linearization/InkChannelClassifier.hpp"
#include "VelinorApp/Linearization/InkStripSeparation.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using Channel = v2CustomCurveCreationManager::Channel;
using Channels = v2CustomCurveCreationManager::Channels;

// Two channels without a name count as the same name; a null channel matches nothing, not even
// another null.
bool sameName(const Channel& x, const Channel& y) { return x && y && x->inkName == y->inkName; }

// |max − min| of the limited L*, or none when the limiter gives nothing.
std::optional<double> limitedRange(const v2InkChannelSettings& channel) {
  if (!channel.limitedMeasurements || channel.limitedMeasurements->outputLimitedLabL.empty()) return std::nullopt;
  const auto [low, high] = std::minmax_element(channel.limitedMeasurements->outputLimitedLabL.begin(),
                                               channel.limitedMeasurements->outputLimitedLabL.end());
  return std::fabs(*high - *low);
}

// Limits are percent of full ink: the .quad scaling multiplies by the limit,
// so a limit above 100 would ask for more than a .quad value holds.
void applyLimit(v2InkChannelSettings& channel, double limit) {
  // NaN has to be stopped here because clamp would let it through; the channel then keeps its old
  // limit. Otherwise 120 becomes 100 and -5 becomes 0.
  if (std::isnan(limit)) return;
  limit = std::clamp(limit, 0.0, 100.0);
  channel.limit = limit;
  // The limiter takes the limit before the range is read, since limitedRange works on its limited
  // output. When that output is empty, densityRange keeps its earlier value.
  if (channel.limitedMeasurements) channel.limitedMeasurements->setLimit(limit);
  if (const auto range = limitedRange(channel)) channel.densityRange = *range;
}

}  // namespace

v2CustomCurveCreationManager::v2CustomCurveCreationManager()
    : queue_(std::string(VLNLog::logSubsystem) + ".v2CustomCurveCreationManager", platform::QoS::userInitiated) {}

v2CustomCurveCreationManager::~v2CustomCurveCreationManager() = default;

// Null entries stay as null, so an index into the copy means the same ink as in the source list. A
// channel that sits in two lists becomes two unrelated copies, so pointers no longer identify it
// across them.
Channels copiedChannels(const Channels& channels) {
  Channels copies;
  copies.reserve(channels.size());
  for (const auto& channel : channels) {
    if (!channel) {
      copies.push_back(nullptr);
      continue;
    }
    auto copy = std::make_shared<v2InkChannelSettings>(*channel);
    // Copying the settings alone would share the limiter, and a later setLimit on the queue would
    // change what the holder of the copy is reading.
    if (channel->limitedMeasurements)
      copy->limitedMeasurements = std::make_shared<ColorInkLimiter>(*channel->limitedMeasurements);
    copies.push_back(std::move(copy));
  }
  return copies;
}

// A shared gray ink is looked up in the first gray list only; addChannel puts it in the second as
// well, and the common pointer carries edits to both. NotUsed has no list, so callers either rule
// it out or test for null.
Channels* v2CustomCurveCreationManager::roleList(CurveType type) {
  switch (type) {
    case CurveType::GrayCurve1:
    case CurveType::SharedGrayInk: return &grayCurve1InkChannelSettings;
    case CurveType::GrayCurve2: return &grayCurve2InkChannelSettings;
    case CurveType::TonerCurve1: return &tonerCurve1InkChannelSettings;
    case CurveType::TonerCurve2: return &tonerCurve2InkChannelSettings;
    case CurveType::TonerCurve3: return &tonerCurve3InkChannelSettings;
    case CurveType::NotUsed: return nullptr;
  }
  return nullptr;
}

// The index counts within the batch being built, so the ramps of a later batch start again at 0
// when names are suggested. The limiter has to exist before densityRange is read from it; a
// turn-back limit then goes through applyLimit, which replaces both the limit and the range set
// here.
Channel v2CustomCurveCreationManager::defaultChannel(const std::vector<shared::CIELab>& ramp, std::size_t index) const {
  auto channel = std::make_shared<v2InkChannelSettings>();
  channel->measurements = ramp;
  channel->limitedMeasurements = std::make_shared<ColorInkLimiter>(ramp, 100);
  channel->limit = 100;
  channel->crossOverValue = 100;
  channel->startingOverlap = 0;
  channel->endingOverlap = 0;
  channel->densityRange = limitedRange(*channel).value_or(0.0);
  channel->inkName = channel->suggestedInkName(inkset, inkList, static_cast<long>(index));
  // An ink that prints lighter again past its darkest point stops where it
  // saturates, so more input never prints lighter.
  if (const auto limit = turnBackLimit(ramp, readingNoise)) applyLimit(*channel, *limit);
  return channel;
}

void v2CustomCurveCreationManager::separateInks(const std::vector<shared::CIELab>& measurements) {
  // The app:: qualifier is needed: inside this method the bare name finds the member itself. The
  // result replaces separatedMeasurements, so after a second run only the latest batch is held
  // there.
  queue_.sync(
      [&] { separatedMeasurements = app::separateInks(measurements, separationLayoutHint, isDN(), &readingNoise); });
}

void v2CustomCurveCreationManager::makeInkChannels(const std::vector<std::vector<shared::CIELab>>& ramps) {
  queue_.sync([&] {
    Channels channels;
    for (std::size_t i = 0; i < ramps.size(); ++i) channels.push_back(defaultChannel(ramps[i], i));
    // Copies pointers, not channels, so the names set below reach the same objects that go into
    // the role lists.
    originalInkChannels = channels;
    const InkChannelClassifier classifier(originalInkChannels, loadedMeasurementFileName, isDN(), stripInkNames);
    // Without a detected inkset the previous one stays. The default names above were already
    // suggested from the old inkset; a name from the classifier overrides them.
    if (classifier.detectedInkset) inkset = *classifier.detectedInkset;
    for (CurveType type : {CurveType::GrayCurve1, CurveType::GrayCurve2, CurveType::TonerCurve1,
                           CurveType::TonerCurve2, CurveType::TonerCurve3})
      roleList(type)->clear();
    CustomCurveCreationDelegate::Classification classification;
    for (std::size_t i = 0; i < originalInkChannels.size() && i < classifier.classifications.size(); ++i) {
      const auto& result = classifier.classifications[i];
      if (!result.name.empty()) originalInkChannels[i]->inkName = result.name;
      // An entry is added even for an ink without a role, so that classification[i] keeps
      // describing originalInkChannels[i]; the placement step below pairs them by index.
      classification.emplace_back(result.name, result.curve);
      addChannel(originalInkChannels[i], result.curve);
    }
    // Has to come before the window is told, because it can rename inks and take roles away in
    // both the channels and the classification.
    placeInksInPrinterChannels(classification);
    if (auto window = delegate.lock()) {
      window->showInkChannels(copiedChannels(originalInkChannels));
      window->selectInkTypes(classification, inkset);
    }
    updateGraph();
  });
}

void v2CustomCurveCreationManager::placeInksInPrinterChannels(CustomCurveCreationDelegate::Classification& classification) {
  placedInks.clear();
  inksLeftOut.clear();
  // Without printer names there is nothing to place against, and the classification goes on
  // unchanged.
  if (printerInkNames.empty()) return;
  // The printer channel an ink name lands in, as the curve places it.
  const auto slotOf = [&](const std::optional<std::string>& name) -> std::optional<std::size_t> {
    const int slot = inkChannelIndex(name.value_or(""), printerModel);
    if (slot < 0 || static_cast<std::size_t>(slot) >= printerInkNames.size()) return std::nullopt;
    return static_cast<std::size_t>(slot);
  };
  // Looks at the current names, so a channel handed out earlier in the loop below counts as taken.
  // The name of an ink without a role occupies its channel too.
  const auto taken = [&](std::size_t slot) {
    return std::any_of(originalInkChannels.begin(), originalInkChannels.end(),
                       [&](const Channel& c) { return c && slotOf(c->inkName) == slot; });
  };
  // An ink named where the printer has no channel would be dropped from the
  // curve without a word; a free channel keeps it printing.
  for (std::size_t i = 0; i < originalInkChannels.size() && i < classification.size(); ++i) {
    const auto& channel = originalInkChannels[i];
    // Inks without a role need no printer channel, and those whose name already resolves to one
    // stay where they are.
    if (classification[i].second == CurveType::NotUsed || slotOf(channel->inkName)) continue;
    // Copied before the rename, so placedInks can pair the old name with the new. With two
    // homeless inks and one free channel, the first in order gets it and the second ends in
    // inksLeftOut.
    const std::string name = channel->inkName.value_or("");
    const auto free = std::find_if(printerInkNames.begin(), printerInkNames.end(), [&](const std::string& ink) {
      const auto slot = slotOf(ink);
      return slot && !taken(*slot);
    });
    if (free != printerInkNames.end()) {
      placedInks.emplace_back(name, *free);
      channel->inkName = *free;
      classification[i].first = *free;
    } else {
      inksLeftOut.push_back(name);
      // The ink leaves the role lists but stays in originalInkChannels, so row indexes don't
      // shift; the entry changed next makes the window agree.
      removeChannelFromCurves(i);
      classification[i].second = CurveType::NotUsed;
    }
  }
}

void v2CustomCurveCreationManager::addMeasurements(const std::vector<shared::CIELab>& measurements) {
  queue_.sync([&] {
    // Index of the first new row. The added channels go behind the existing ones, and entry i of
    // the new classification belongs to row before + i.
    const std::size_t before = originalInkChannels.size();
    separateInks(measurements);
    Channels added;
    for (std::size_t i = 0; i < separatedMeasurements.size(); ++i)
      added.push_back(defaultChannel(separatedMeasurements[i], i));
    CustomCurveCreationDelegate::Classification classification;
    if (isDN()) {
      const InkChannelClassifier classifier(added, loadedMeasurementFileName, true);
      // Only this layout gives new inks roles by itself. Otherwise they join as rows without a
      // role, the classification stays empty and the graph isn't rebuilt. Existing roles are kept
      // in both cases.
      if (classifier.detectedPiezoProLayout) {
        for (std::size_t i = 0; i < added.size() && i < classifier.classifications.size(); ++i) {
          const auto& result = classifier.classifications[i];
          if (!result.name.empty()) added[i]->inkName = result.name;
          classification.emplace_back(result.name, result.curve);
          addChannel(added[i], result.curve);
        }
      }
    }
    originalInkChannels.insert(originalInkChannels.end(), added.begin(), added.end());
    auto window = delegate.lock();
    if (window) window->refreshInkRows(copiedChannels(originalInkChannels), before);
    if (!classification.empty()) {
      if (window) window->applyClassifiedRows(classification, before);
      updateGraph();
    }
  });
}

// The list chosen here feeds the names suggested for channels built afterwards; existing channels
// keep theirs.
void v2CustomCurveCreationManager::updateInkListForPrinterModel() {
  queue_.sync([&] {
    switch (printerModel) {
      case PrinterModelType::P700:
      case PrinterModelType::P900: inkList.currentInkNameList = inkList.inkListforPro10Ink; break;
      case PrinterModelType::P5000:
      case PrinterModelType::P7000:
      case PrinterModelType::P9000:
      case PrinterModelType::x900: inkList.currentInkNameList = inkList.inkListfor10Ink; break;
      case PrinterModelType::x600: inkList.currentInkNameList = inkList.inkListfor7Ink; break;
      case PrinterModelType::R1800:
      case PrinterModelType::R1900: inkList.currentInkNameList = inkList.inkListforR1800; break;
      case PrinterModelType::SP1400:
      case PrinterModelType::SP1430:
      case PrinterModelType::P400: inkList.currentInkNameList = inkList.inkListfor6Ink; break;
      default: inkList.currentInkNameList = inkList.inkListfor8Ink; break;
    }
  });
}

void v2CustomCurveCreationManager::updateGraph() {
  queue_.sync([&] {
    makeInitialPartitions();
    // After the run, so the window sees the new cross-over values.
    std::vector<Channels> groups{copiedChannels(originalInkChannels)};
    // Empty roles are skipped, so a group's position doesn't tell its role: with only gray 1 and
    // toner 2 filled, the groups are all inks, gray 1, toner 2.
    for (const Channels* list : {&grayCurve1InkChannelSettings, &grayCurve2InkChannelSettings,
                                 &tonerCurve1InkChannelSettings, &tonerCurve2InkChannelSettings,
                                 &tonerCurve3InkChannelSettings})
      if (!list->empty()) groups.push_back(copiedChannels(*list));
    if (auto window = delegate.lock()) window->showLabGroups(groups);
  });
}

// Appends without looking for duplicates, so a change of role has to remove the channel from the
// lists first.
void v2CustomCurveCreationManager::addChannel(const Channel& channel, CurveType type) {
  queue_.sync([&] {
    if (!channel || type == CurveType::NotUsed) return;
    roleList(type)->push_back(channel);
    if (type == CurveType::SharedGrayInk) grayCurve2InkChannelSettings.push_back(channel);
  });
}

// Matches by name, so every channel sharing the name loses its roles; removeChannelFromCurves
// compares pointers and spares namesakes.
void v2CustomCurveCreationManager::removeFromAllCurveTypes(const Channel& channel) {
  queue_.sync([&] {
    if (!channel) return;
    for (CurveType type : {CurveType::GrayCurve1, CurveType::GrayCurve2, CurveType::TonerCurve1,
                           CurveType::TonerCurve2, CurveType::TonerCurve3}) {
      auto& list = *roleList(type);
      list.erase(std::remove_if(list.begin(), list.end(), [&](const Channel& c) { return sameName(c, channel); }),
                 list.end());
    }
  });
}

void v2CustomCurveCreationManager::assignCurveType(CurveType type, const Channel& channel) {
  queue_.sync([&] {
    if (!channel) return;
    // The window holds copies; its channel stands for the manager's own.
    Channel own = channel;
    const auto byPointer = std::find(originalInkChannels.begin(), originalInkChannels.end(), channel);
    if (byPointer == originalInkChannels.end()) {
      const auto byName = std::find_if(originalInkChannels.begin(), originalInkChannels.end(),
                                       [&](const Channel& c) { return sameName(c, channel); });
      if (byName != originalInkChannels.end()) own = *byName;
    }
    // Removing before adding leaves the ink with just the new role; with NotUsed it ends in no
    // list.
    removeFromAllCurveTypes(own);
    addChannel(own, type);
    updateGraph();
  });
}

// The role lists see the new name at once through the shared pointer, so later lookups by name
// have to use it. The graph isn't rebuilt.
void v2CustomCurveCreationManager::renameChannel(std::size_t index, const std::optional<std::string>& name) {
  queue_.sync([&] {
    if (index < originalInkChannels.size() && originalInkChannels[index]) originalInkChannels[index]->inkName = name;
  });
}

void v2CustomCurveCreationManager::removeChannelFromCurves(std::size_t index) {
  queue_.sync([&] {
    if (index >= originalInkChannels.size()) return;
    const Channel own = originalInkChannels[index];
    for (CurveType type : {CurveType::GrayCurve1, CurveType::GrayCurve2, CurveType::TonerCurve1,
                           CurveType::TonerCurve2, CurveType::TonerCurve3}) {
      auto& list = *roleList(type);
      list.erase(std::remove(list.begin(), list.end(), own), list.end());
    }
  });
}

void v2CustomCurveCreationManager::assignCurveType(CurveType type, std::size_t index) {
  queue_.sync([&] {
    if (index >= originalInkChannels.size()) return;
    removeChannelFromCurves(index);
    addChannel(originalInkChannels[index], type);
    updateGraph();
  });
}

// The index counts within the role's list, not within originalInkChannels, and the first of
// several equal names wins. Callers use it inside the same queue block, before the list can
// change.
std::optional<std::size_t> v2CustomCurveCreationManager::indexOfChannel(const std::string& name, CurveType type) {
  return queue_.sync([&]() -> std::optional<std::size_t> {
    const Channels* list = roleList(type);
    if (!list) return std::nullopt;
    for (std::size_t i = 0; i < list->size(); ++i)
      if ((*list)[i] && (*list)[i]->inkName == name) return i;
    return std::nullopt;
  });
}

void v2CustomCurveCreationManager::setInkLimit(double limit, const std::string& name, CurveType type) {
  queue_.sync([&] {
    const auto index = indexOfChannel(name, type);
    if (!index) return;
    // A shared gray ink changes in both gray curves, since both lists hold this object.
    applyLimit(*(*roleList(type))[*index], limit);
    updateGraph();
  });
}

void v2CustomCurveCreationManager::setOverlaps(double starting, double ending, const std::string& name,
                                               CurveType type) {
  queue_.sync([&] {
    const auto index = indexOfChannel(name, type);
    if (!index) return;
    auto& channel = *(*roleList(type))[*index];
    // Only three quarters of the requested overlap is stored: 40 becomes 30.
    channel.startingOverlap = starting * 0.75;
    channel.endingOverlap = ending * 0.75;
    updateGraph();
  });
}

// Gives the stored limit, after clamping: a request for 120 reads back as 100.
std::optional<double> v2CustomCurveCreationManager::inkLimit(const std::string& name, CurveType type) {
  return queue_.sync([&]() -> std::optional<double> {
    const auto index = indexOfChannel(name, type);
    if (!index) return std::nullopt;
    return (*roleList(type))[*index]->limit;
  });
}

void v2CustomCurveCreationManager::applyAutomaticInkLimits() {
  queue_.sync([&] {
    for (CurveType type : {CurveType::GrayCurve1, CurveType::GrayCurve2, CurveType::TonerCurve1,
                           CurveType::TonerCurve2, CurveType::TonerCurve3}) {
      const Channels& list = *roleList(type);
      if (list.empty()) continue;
      // Limits pair with channels by position, and channels beyond the end of the result keep
      // theirs. An ink in both gray lists is limited twice, and the value from the second list
      // stays. The graph isn't rebuilt here, so updateGraph has to follow before the window shows
      // the new limits.
      const auto limits = AutoInkLimitDistributor::distribute(list);
      for (std::size_t j = 0; j < list.size() && j < limits.size(); ++j)
        if (list[j]) applyLimit(*list[j], limits[j]);
    }
  });
}

}  // namespace app
