#pragma once
#include "main/ledger/PrintCondition.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Collects a condition's settings; building fixes the order, keys, labels and
// sources of its fields, and so its identity and code.
struct PrintConditionBuilder {
  struct Slot {
    std::string key;
    std::string why;
    friend bool operator==(const Slot&, const Slot&) = default;
  };
  struct Built {
    PrintCondition condition;
    std::vector<Slot> missing;
  };

  std::optional<std::string> lightroomVersion;
  std::string processVersion;
  std::optional<std::string> chartIdentity;
  std::optional<std::string> correctionPresetIdentity;
  std::optional<std::string> printTemplateName;
  std::optional<std::string> printResolution;
  std::optional<std::string> printBitDepth;
  std::optional<std::string> printColorManagement;
  std::optional<std::string> driverPresetName;
  std::optional<std::string> printer;
  std::optional<std::string> ink;
  std::optional<std::string> filmStock;
  std::optional<std::string> process;
  std::optional<std::string> paper;
  std::optional<std::string> chemistry;
  std::optional<std::string> exposureSource;
  std::optional<std::string> exposureTime;

  PrintConditionBuilder();

  // The settings without which a condition does not pin its process down.
  static const std::vector<Slot>& requiredSlots();

  // Values are kept as set, surrounding blanks included; a blank value adds no field.
  Built build(const std::string& name) const;
};

}  // namespace tool
