/*
 * Maps each log category to its text and back. The reverse lookup runs every listed category
 * through rawValue, so the texts are spelled in one place.
 */
#include "VelinorApp/Diagnostics/VLNLogCategory.hpp"

#include <array>

namespace app {
namespace {

// A new category must be added here as well as to the switch, or logCategoryFromRawValue will not
// find its text.
constexpr std::array<VLNLogCategory, 5> allCategories = {VLNLogCategory::linearization, VLNLogCategory::measurement,
                                                         VLNLogCategory::exportCategory, VLNLogCategory::app,
                                                         VLNLogCategory::ui};

}  // namespace

std::string_view rawValue(VLNLogCategory category) {
  switch (category) {
    case VLNLogCategory::linearization: return "linearization";
    case VLNLogCategory::measurement: return "measurement";
    case VLNLogCategory::exportCategory: return "export";
    case VLNLogCategory::app: return "app";
    case VLNLogCategory::ui: return "ui";
  }
  return "app";
}

std::optional<VLNLogCategory> logCategoryFromRawValue(std::string_view text) {
  for (auto category : allCategories)
    if (rawValue(category) == text) return category;
  return std::nullopt;
}

}  // namespace app
