#pragma once
// What reopening a recorded job does to the layout window, decided without
// the window: which ticket it offers, the drift it reports, the output mode it
// switches to or refuses, the images it places and the files it misses.
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/PrintQueue/PrintJobImage.hpp"
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/print/PrintInfo.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct JobRestorePlan {
  // The job's readable ticket; none when it has none or it is not the
  // print layer's ticket (an archive of another system).
  std::optional<platform::PrintInfo> ticket;
  // How the ticket differs from this computer; empty when it matches.
  std::vector<std::string> drift;
  // The mode to switch to; none when the job's mode is absent, unknown,
  // the current one or not offered.
  std::optional<SheetOutputMode> outputMode;
  // The job's mode when this product does not offer it.
  std::optional<SheetOutputMode> refusedMode;
  std::vector<PlacedImage> images;
};

namespace JobRestore {

inline constexpr const char* reopenActionName = "Reopen Job";
inline constexpr const char* restoreWithoutSettings = "Restore Without Settings";
inline constexpr const char* applyAnyway = "Apply Anyway";

bool offers(SheetOutputMode mode, const SorvaneFeatureSet& features);
// "Negative film", "QTR positive", "Positive print".
std::string modeName(SheetOutputMode mode);

JobRestorePlan plan(const PrintJobRecord& job, const std::vector<PrintJobImage>& rows, SheetOutputMode current,
                    const SorvaneFeatureSet& features);

platform::AlertRequest driftAlert(const std::vector<std::string>& drift);
platform::AlertRequest modeAlert(SheetOutputMode jobMode, SheetOutputMode current);
// The source files, in sheet order, that did not load.
std::vector<std::filesystem::path> missingSources(const std::vector<std::filesystem::path>& urls,
                                                  const SourceImageCache::Entries& loaded);
platform::AlertRequest missingSourcesAlert(const std::vector<std::filesystem::path>& missing);

}  // namespace JobRestore
}  // namespace app
