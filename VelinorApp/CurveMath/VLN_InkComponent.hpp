#pragma once
// One named component of an ink profile: channel curves and the Lab ramp they
// print. Editors share components by reference.

#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

class VLN_InkComponent {
 public:
  VLN_InkComponent() = default;
  explicit VLN_InkComponent(std::string name) : name(std::move(name)) {}
  // The stored ink name is not used; Lab entries of fewer than three values
  // are skipped.
  VLN_InkComponent(std::string name, const VLNInkComponent& codable);

  std::string name;
  std::optional<std::vector<std::string>> inkList;
  std::optional<std::vector<shared::CIELab>> labArray;
  std::optional<std::vector<std::vector<double>>> curveArray;
  std::optional<std::string> notes;

  // Ink list, curves and Lab ramp (empty when absent); no ink name, no notes.
  VLNInkComponent asCodable() const;
};

}  // namespace app
