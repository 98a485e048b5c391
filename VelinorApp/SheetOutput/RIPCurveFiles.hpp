#pragma once
// What a RIP installation from the layout window writes: the chrome profile
// made from bare quad curves, and whether a curve file or profile already in
// the queue holds exactly what would be written, so it can stay.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/measurement/CIELab.hpp"

namespace app::RIPCurveFiles {

// The .quad document of prepared channels, ready for the curve saver.
QuadDataFile quadDocument(const FittedChannels& prepared);

// An existing .quad stays only when its header fits (the prepared inks
// exactly, or a layout holding them that fits the printer) and it stores the
// same values for every prepared ink and no ink anywhere else. An unreadable
// file never stays.
bool quadFileHolds(const std::filesystem::path& file, const FittedChannels& prepared,
                   const std::optional<std::vector<std::string>>& printerInks);

// A SorvaneRIP profile of bare quad curves: the Gray input maps each inked
// channel's ink abbreviation to its curve, a later ink replacing an earlier.
shared::SorvaneChromeProfile chromeProfileFromQuadCurves(const std::string& name, const QuadCurves& curves,
                                                         const std::optional<std::vector<std::string>>& inkList,
                                                         const std::vector<shared::CIELab>& target,
                                                         const std::optional<std::vector<shared::CIELab>>& measured,
                                                         std::chrono::system_clock::time_point now);

// Whether the installed profile file is the profile the saver would install
// under that name for the queue (its creation time aside).
bool installedProfileHolds(const std::filesystem::path& file, const shared::SorvaneChromeProfile& profile,
                           const std::string& name, const SorvaneRIPQueue& queue);

}  // namespace app::RIPCurveFiles
