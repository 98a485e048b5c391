/*
 * Turns the settings that were filled in into a PrintCondition and reports which required ones are
 * absent. build() adds the fields in a fixed order, which canonicalFields() carries on into the
 * identity and code, then checks the result against requiredSlots(). A missing setting does not
 * stop the build: the caller gets the condition and the list of gaps together.
 */
#include "main/ledger/PrintConditionBuilder.hpp"

#include "main/presets/AdobeCameraRaw.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace tool {

// Starting from the default records a process version even when the caller sets none.
PrintConditionBuilder::PrintConditionBuilder()
    : processVersion(std::string(AdobeCameraRaw::defaultProcessVersion)) {}

// Each key must equal one passed to add() in build(), or its slot would be reported missing every
// time. Member names can differ: driverPresetName is recorded as driverPreset.
const std::vector<PrintConditionBuilder::Slot>& PrintConditionBuilder::requiredSlots() {
  static const std::vector<Slot> slots = {
      {"process", "the alt-process being printed decides the tolerances the loop is judged against"},
      {"printer", "a correction linearizes one printer; another printer is another condition"},
      {"filmStock", "film carries its own density range, and a new batch is a new condition"},
      {"driverPreset", "the driver settings are the largest single variable in the printing path"},
  };
  return slots;
}

PrintConditionBuilder::Built PrintConditionBuilder::build(const std::string& name) const {
  using Source = PrintCondition::FieldSource;
  std::vector<PrintCondition::Field> fields;
  auto add = [&](const std::optional<std::string>& member, const char* key, const char* label, Source source) {
    // Trimming serves only this test; the field below takes the untrimmed value.
    if (!member || platform::trimWhitespaceAndNewlines(*member).empty()) return;
    fields.push_back({key, label, *member, source});
  };
  // The order of these calls is the order of the fields, so moving a line or renaming a key would
  // give the same settings another canonical form.
  add(lightroomVersion, "lightroomVersion", "Lightroom version", Source::machineRead);
  add(processVersion, "processVersion", "Process version", Source::machineRead);
  add(chartIdentity, "chartIdentity", "Chart file", Source::machineRead);
  add(correctionPresetIdentity, "correctionPreset", "Correction preset", Source::machineRead);
  add(printTemplateName, "printTemplate", "Print template", Source::userDeclared);
  add(printResolution, "printResolution", "Print resolution", Source::userDeclared);
  add(printBitDepth, "printBitDepth", "Print bit depth", Source::userDeclared);
  add(printColorManagement, "printColorManagement", "Color management", Source::userDeclared);
  add(driverPresetName, "driverPreset", "Driver preset", Source::userDeclared);
  add(printer, "printer", "Printer", Source::userDeclared);
  add(ink, "ink", "Ink", Source::userDeclared);
  add(filmStock, "filmStock", "Film", Source::userDeclared);
  add(process, "process", "Process", Source::userDeclared);
  add(paper, "paper", "Paper", Source::userDeclared);
  add(chemistry, "chemistry", "Chemistry", Source::userDeclared);
  add(exposureSource, "exposureSource", "Exposure source", Source::userDeclared);
  add(exposureTime, "exposureTime", "Exposure time", Source::userDeclared);

  Built built{PrintCondition{name, fields}, {}};
  for (const auto& slot : requiredSlots()) {
    // The finished fields are searched, not the members, so a printer made only of blanks counts
    // as missing.
    bool present = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.key == slot.key; });
    if (!present) built.missing.push_back(slot);
  }
  return built;
}

}  // namespace tool
