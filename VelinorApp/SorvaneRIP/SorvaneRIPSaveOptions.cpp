/*
 * Keeps the state of the save panel's accessory: the list of targets, the resolution choices and
 * the install option. The constructor fills the target list once; after that selectItem changes
 * the selection and refreshForSelection rebuilds what depends on it. Items and targets are
 * separate lists, because separators have an item but no target, and an item's tag is the index of
 * its target.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPSaveOptions.hpp"

#include "platform/core/Text.hpp"

#include <set>

namespace app {

namespace {

// The first head registered for the driver gives the name; a driver the registry does not know is
// shown by its id.
std::string printerNameOf(const SorvaneRIPQueue& queue) {
  const auto heads = SorvaneHeadRegistry::heads(queue.driver);
  return heads.empty() ? queue.driver : heads.front().printer;
}

}  // namespace

const std::vector<std::string>& SorvaneRIPSaveOptions::defaultResolutions() {
  static const std::vector<std::string> names = {"2880x1440sw", "5760x2880sw", "2880x2880sw", "1440x720sw",
                                                 "1440sw",      "720sw",       "1440x720mw"};
  return names;
}

// Queues that cover the ink codes come first, so item 0 is one of them whenever there is one, and
// only then does installing start switched on.
SorvaneRIPSaveOptions::SorvaneRIPSaveOptions(const std::vector<SorvaneRIPQueue>& queues,
                                             const std::vector<std::string>& inkCodes, bool offerUnspecified) {
  std::vector<const SorvaneRIPQueue*> matching, others;
  for (const SorvaneRIPQueue& queue : queues)
    (SorvaneHeadRegistry::covers(queue.inkCodes, inkCodes) ? matching : others).push_back(&queue);
  for (const SorvaneRIPQueue* queue : matching)
    addEntry({*queue}, queue->name + "  \u2014  " + printerNameOf(*queue) + ", " + std::to_string(queue->channels) +
                           " channels");
  for (const SorvaneRIPQueue* queue : others)
    addEntry({*queue}, queue->name + "  \u2014  " + printerNameOf(*queue) + " (lacks " +
                           SorvaneHeadRegistry::missingCodes(queue->inkCodes, inkCodes) + ")");
  // A printer whose driver already has a queue is left out here, since that queue stands for it
  // above.
  std::set<std::string> queueDrivers;
  for (const SorvaneRIPQueue& queue : queues) queueDrivers.insert(queue.driver);
  std::vector<SorvaneHeadRegistry::Head> heads;
  for (auto& head : SorvaneHeadRegistry::printers(inkCodes))
    if (!queueDrivers.contains(head.driver)) heads.push_back(std::move(head));
  if (!heads.empty()) {
    if (!items_.empty()) addSeparator();
    for (auto& head : heads) {
      std::string title = head.printer + "  (" + head.driver + ", " + std::to_string(head.channels) + " channels)";
      addEntry({std::move(head)}, std::move(title));
    }
  }
  // With no other target this entry is added even when not asked for, so the list is never empty
  // and item 0 is valid.
  if (offerUnspecified || targets_.empty()) {
    if (!items_.empty()) addSeparator();
    addEntry({SorvaneRIPSaveTarget::Unspecified{}}, unspecifiedTitle);
  }
  selectedItem_ = 0;
  installOn_ = !matching.empty();
  refreshForSelection();
}

void SorvaneRIPSaveOptions::addEntry(SorvaneRIPSaveTarget target, std::string title) {
  // The tag is taken before the target is appended. With two queues, a separator and one printer,
  // the printer is item 3 with tag 2.
  items_.push_back({std::move(title), static_cast<int>(targets_.size())});
  targets_.push_back(std::move(target));
}

void SorvaneRIPSaveOptions::addSeparator() { items_.push_back({"", -1}); }

void SorvaneRIPSaveOptions::selectItem(int index) {
  // Separators cannot be chosen.
  if (index >= 0 && index < static_cast<int>(items_.size()) && items_[static_cast<std::size_t>(index)].isSeparator())
    return;
  // An index outside the list is stored too; selectedTarget then returns a default target.
  selectedItem_ = index;
  refreshForSelection();
}

SorvaneRIPSaveTarget SorvaneRIPSaveOptions::selectedTarget() const {
  if (selectedItem_ < 0 || selectedItem_ >= static_cast<int>(items_.size())) return {};
  const int tag = items_[static_cast<std::size_t>(selectedItem_)].tag;
  if (tag < 0 || tag >= static_cast<int>(targets_.size())) return {};
  return targets_[static_cast<std::size_t>(tag)];
}

std::optional<std::string> SorvaneRIPSaveOptions::resolution() const {
  const std::string text = platform::trimCharacters(resolutionText_, " \t");
  if (text.empty() || text == notRecorded) return std::nullopt;
  // Only the first word counts, so a listed entry is reduced to its driver name and typed text is
  // cut at its first blank.
  return text.substr(0, text.find(' '));
}

void SorvaneRIPSaveOptions::refreshForSelection() {
  const SorvaneRIPSaveTarget target = selectedTarget();
  // This points into the local target, which therefore has to live until the end of the method.
  const SorvaneRIPQueue* queue = target.queue();
  const std::optional<std::string> name = queue ? std::optional(queue->name) : std::nullopt;
  installEnabled_ = name.has_value();
  installTitle_ = name ? "Install into " + *name + " after saving" : "Install into the queue after saving";
  // Read before resolutionText_ is replaced below.
  const auto recorded = resolution();
  resolutionItems_ = {notRecorded};
  std::optional<std::string> defaultItem;
  if (!queue) {
    resolutionItems_.insert(resolutionItems_.end(), defaultResolutions().begin(), defaultResolutions().end());
  } else {
    for (const auto& entry : queue->resolutions) {
      // The driver name must come first, because resolution() takes the text up to the first
      // blank.
      resolutionItems_.push_back(entry.driverName + "  \u2014  " + entry.text);
      if (queue->defaultResolutionChoice && entry.choice == *queue->defaultResolutionChoice)
        defaultItem = resolutionItems_.back();
    }
  }
  // A recorded resolution survives while the queue stays the same or the new target is no queue. A
  // change to another queue takes that queue's default, as its choices may differ.
  if (recorded && (name == previousQueueName_ || !queue)) resolutionText_ = *recorded;
  else resolutionText_ = defaultItem.value_or(notRecorded);
  previousQueueName_ = name;
}

}  // namespace app
