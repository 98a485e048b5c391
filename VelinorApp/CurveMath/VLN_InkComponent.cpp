/*
 * Converts an ink component between its stored and its edited form, turning Lab number lists into
 * colour objects and back.
 */
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"

namespace app {

VLN_InkComponent::VLN_InkComponent(std::string componentName, const VLNInkComponent& codable)
    : name(std::move(componentName)), inkList(codable.inkList), curveArray(codable.quad), notes(codable.notes) {
  std::vector<shared::CIELab> lab;
  for (const auto& entry : codable.lab)
    if (entry.size() >= 3) lab.emplace_back(entry[0], entry[1], entry[2]);
  // Set even when no entry qualified, so a loaded component has an empty ramp, not an absent one.
  labArray = std::move(lab);
}

VLNInkComponent VLN_InkComponent::asCodable() const {
  VLNInkComponent codable;
  codable.inkList = inkList.value_or(std::vector<std::string>{});
  codable.quad = curveArray.value_or(std::vector<std::vector<double>>{});
  if (labArray)
    for (const auto& lab : *labArray) codable.lab.push_back({lab.L, lab.a, lab.b});
  return codable;
}

}  // namespace app
