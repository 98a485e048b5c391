#pragma once
// The state and rules of the chrome-profile save panel's accessory: which
// printer the profile is for (installed queues, registry printers without a
// queue, or none), the resolution it was linearized at, and whether to
// install it. The Qt view draws these items and forwards the user's edits.

#include "VelinorApp/Printers/SorvaneHeadRegistry.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

struct SorvaneRIPSaveTarget {
  struct Unspecified {
    friend bool operator==(const Unspecified&, const Unspecified&) = default;
  };
  std::variant<SorvaneRIPQueue, SorvaneHeadRegistry::Head, Unspecified> value = Unspecified{};

  const SorvaneRIPQueue* queue() const { return std::get_if<SorvaneRIPQueue>(&value); }
  const SorvaneHeadRegistry::Head* printer() const { return std::get_if<SorvaneHeadRegistry::Head>(&value); }
  bool isUnspecified() const { return std::holds_alternative<Unspecified>(value); }
  friend bool operator==(const SorvaneRIPSaveTarget&, const SorvaneRIPSaveTarget&) = default;
};

class SorvaneRIPSaveOptions {
 public:
  struct Item {
    std::string title;
    int tag = -1;  // index into targets; -1 for a separator
    bool isSeparator() const { return tag < 0; }
  };

  static const std::vector<std::string>& defaultResolutions();
  static constexpr const char* notRecorded = "Not recorded";
  static constexpr const char* unspecifiedTitle = "Not specified (the queue's printer)";

  SorvaneRIPSaveOptions(const std::vector<SorvaneRIPQueue>& queues, const std::vector<std::string>& inkCodes,
                        bool offerUnspecified);

  const std::vector<Item>& items() const { return items_; }
  const std::vector<SorvaneRIPSaveTarget>& targets() const { return targets_; }

  // The item index selected in the pop-up (an index into items(), -1 none).
  int selectedItem() const { return selectedItem_; }
  void selectItem(int index);  // then refreshForSelection()
  SorvaneRIPSaveTarget selectedTarget() const;

  const std::vector<std::string>& resolutionItems() const { return resolutionItems_; }
  const std::string& resolutionText() const { return resolutionText_; }
  void setResolutionText(std::string text) { resolutionText_ = std::move(text); }
  // The first word of the trimmed text; none for "", blanks or "Not recorded".
  std::optional<std::string> resolution() const;

  bool installEnabled() const { return installEnabled_; }
  bool installOn() const { return installOn_; }
  void setInstallOn(bool on) { installOn_ = on; }
  const std::string& installTitle() const { return installTitle_; }

  void refreshForSelection();

 private:
  void addEntry(SorvaneRIPSaveTarget target, std::string title);
  void addSeparator();

  std::vector<Item> items_;
  std::vector<SorvaneRIPSaveTarget> targets_;
  int selectedItem_ = -1;
  std::vector<std::string> resolutionItems_;
  std::string resolutionText_;
  bool installEnabled_ = false;
  bool installOn_ = false;
  std::string installTitle_ = "Install into the queue after saving";
  std::optional<std::string> previousQueueName_;
};

}  // namespace app
