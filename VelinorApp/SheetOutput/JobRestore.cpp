/*
 * Turns a recorded job into a plan, and the plan's problems into alerts. The plan function reads
 * the ticket, compares it with this computer, settles the output mode and rebuilds the placed
 * images, without changing anything itself. Missing source files are a separate step, because they
 * can be told only once the caller has tried to load the images.
 */
#include "VelinorApp/SheetOutput/JobRestore.hpp"

#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"

namespace app::JobRestore {

// Film and positive print exclude each other, since they need opposite values of negativeDomain.
// The QTR mode needs the negative domain as well as its own feature. The return after the switch
// covers a value outside the enumeration.
bool offers(SheetOutputMode mode, const SorvaneFeatureSet& features) {
  switch (mode) {
    case SheetOutputMode::negativeFilm: return features.negativeDomain;
    case SheetOutputMode::qtrPositive: return features.negativeDomain && features.qtrIntegration;
    case SheetOutputMode::positivePrint: return !features.negativeDomain;
  }
  return false;
}

std::string modeName(SheetOutputMode mode) {
  switch (mode) {
    case SheetOutputMode::negativeFilm: return "Negative film";
    case SheetOutputMode::qtrPositive: return "QTR positive";
    case SheetOutputMode::positivePrint: return "Positive print";
  }
  return {};
}

JobRestorePlan plan(const PrintJobRecord& job, const std::vector<PrintJobImage>& rows, SheetOutputMode current,
                    const SorvaneFeatureSet& features) {
  JobRestorePlan result;
  result.ticket = PrintJobCapture::printInfo(job);
  // Drift is compared only for a ticket that could be read, so an empty drift list may also mean
  // there is no ticket.
  if (result.ticket) result.drift = PrintJobCapture::ticketMismatches(job, *result.ticket);
  // At most one of outputMode and refusedMode is set. An unknown raw value or the current mode
  // sets neither, so it brings no switch and no refusal.
  if (job.outputMode)
    if (auto mode = fromRawValue<SheetOutputMode>(*job.outputMode); mode && *mode != current) {
      if (offers(*mode, features)) result.outputMode = mode;
      else result.refusedMode = mode;
    }
  result.images = PrintJobCapture::placedImages(rows);
  return result;
}

platform::AlertRequest driftAlert(const std::vector<std::string>& drift) {
  platform::AlertRequest alert;
  alert.messageText = "Job settings no longer match this computer";
  // The first line gets a bullet alone and later ones a line break before it, so the list has no
  // blank line at either end.
  for (const auto& line : drift) alert.informativeText += (alert.informativeText.empty() ? "\u2022 " : "\n\u2022 ") + line;
  alert.informativeText += "\n\nApply the recorded print settings anyway? (The layout restores either way.)";
  // The button that leaves the recorded settings out stands first; code reading the answer by
  // position depends on this order.
  alert.buttons = {restoreWithoutSettings, applyAnyway};
  return alert;
}

platform::AlertRequest modeAlert(SheetOutputMode jobMode, SheetOutputMode current) {
  platform::AlertRequest alert;
  alert.messageText = "This job printed in a mode this app does not offer";
  alert.informativeText = "It printed as " + modeName(jobMode) + "; this app prints as " + modeName(current) + ". " +
                          "The layout was restored in the current mode \u2014 check the result before printing.";
  alert.buttons = {"OK"};
  return alert;
}

// Compares by the exact path used as key in the loaded entries. A file placed twice and not loaded
// is listed twice.
std::vector<std::filesystem::path> missingSources(const std::vector<std::filesystem::path>& urls,
                                                  const SourceImageCache::Entries& loaded) {
  std::vector<std::filesystem::path> missing;
  for (const auto& url : urls)
    if (!loaded.contains(url)) missing.push_back(url);
  return missing;
}

platform::AlertRequest missingSourcesAlert(const std::vector<std::filesystem::path>& missing) {
  platform::AlertRequest alert;
  alert.messageText = "Some source files were not found";
  alert.informativeText = "These placements were restored as placeholders \u2014 relink or replace them before printing:\n";
  for (const auto& file : missing) alert.informativeText += "\n\u2022 " + file.filename().string();
  alert.buttons = {"OK"};
  return alert;
}

}  // namespace app::JobRestore
