#pragma once
// The rules the two .quad tool windows share: ink names of channel labels,
// the printer model of an ink list, channel remaps and migrations between
// ink layouts, and names for the saved result. Pure functions.
#include "VelinorApp/CurveFiles/ChannelSelection.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// "# K Curve" to "K"; a bare name comes back unchanged.
std::string inkNameFromChannelLabel(const std::string& label);
// The first title whose layout equals the ink list exactly.
std::optional<std::string> printerModelTitle(const std::vector<std::string>& inkList,
                                             const std::vector<std::string>& titles);
QuadCurves remappedCurves(const QuadCurves& curves, const std::vector<ChannelSelection>& selections);
// None for the identity selection.
std::optional<std::string> remapSummary(const std::vector<ChannelSelection>& selections,
                                        const std::vector<std::string>& inkList);
// The curves carried over to the target layout by position, with the black
// moved between the Photo Black and Matte Black slots of separate-blacks layouts.
QuadCurves migratedCurves(const QuadCurves& curves, const std::vector<std::string>& from,
                          const std::vector<std::string>& to, bool matteBlack);
std::string migrationNote(const std::string& model, const std::vector<std::string>& from,
                          const std::vector<std::string>& to, bool matteBlack);
// ASCII letters, digits, "_" and "-" only; other runs become one "-".
std::string fileNameSafe(const std::string& text);
// A valid curve name (at most 39 characters for suffixes of up to 18).
std::string suggestedQuadFileName(const std::string& name, const std::string& suffix);

// Ten labels, the tenth naming MK: Photo Black in slot 1, Matte Black in slot 10.
bool isSeparateBlacksLayout(const std::vector<std::string>& inkList);

// The ten printer-model group names the tool windows work with ("P600-P800");
// their pop-ups show each by its menu title (PrinterModelNames.hpp).
const std::vector<std::string>& toolPrinterModelTitles();

}  // namespace app
