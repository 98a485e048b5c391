/*
 * Chooses the guidance texts for a print from the settings held in PrintGuidance. One private
 * function reduces those settings to a mode, and the title word, the long labels and the short
 * summary all switch on that mode, so the three agree about what is being printed. Names of curves
 * and profiles are woven into the texts when present and replaced by general wording when not.
 * Nothing here is stored or changed; each call builds its texts anew.
 */
#include "VelinorApp/SheetRendering/PrintGuidance.hpp"

#include "platform/core/Regex.hpp"
#include "platform/core/Text.hpp"

namespace app {

namespace {

// One value for each distinct set of instructions. A new one needs a case in titleWord, labels and
// summaryItems, which otherwise fall through to empty results.
enum class Mode { calibrationChart, colorManaged, digitalNegative, sorvaneRIP, quadToneRIP, positivePrint };

// The pixel colour mode is tested before the output mode, so a chart sent as device values gets
// the chart text even when outputMode says negativeFilm. An unset pixelColorMode equals neither
// value and leaves the decision to outputMode.
Mode modeOf(const PrintGuidance& g) {
  if (g.pixelColorMode == PixelColorMode::unmanagedDeviceRGB) return Mode::calibrationChart;
  if (g.pixelColorMode == PixelColorMode::appManagedRGB) return Mode::colorManaged;
  switch (g.outputMode) {
    case SheetOutputMode::negativeFilm: return Mode::digitalNegative;
    // isSorvaneRIP matters only here; with the other output modes it has no effect.
    case SheetOutputMode::qtrPositive: return g.isSorvaneRIP ? Mode::sorvaneRIP : Mode::quadToneRIP;
    case SheetOutputMode::positivePrint: return Mode::positivePrint;
  }
  // Reached only by an outputMode outside the cases above, which then gets the digital negative's
  // guidance.
  return Mode::digitalNegative;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::string PrintGuidance::titleWord() const {
  switch (modeOf(*this)) {
    case Mode::calibrationChart: return "Calibration Chart";
    case Mode::colorManaged: return "Color Managed";
    case Mode::digitalNegative: return "Digital Negative";
    case Mode::sorvaneRIP: return "SorvaneRIP";
    case Mode::quadToneRIP: return "QuadToneRIP";
    case Mode::positivePrint: return "Positive Print";
  }
  // Not reached while the switch covers every Mode; an empty word would leave the title ending in
  // its separator.
  return {};
}

// Each case fills lines in display order, and the loop at the end turns them into labels. The
// first string of every case must therefore be its headline, and the bullets are part of the text
// itself.
std::vector<PrintGuidance::Label> PrintGuidance::labels() const {
  std::vector<std::string> lines;
  switch (modeOf(*this)) {
    // The chart and colour-managed texts both ask for the vendor's colour matching and for the
    // driver's correction to be off. summaryItems repeats those two settings in short form, so a
    // change of advice has to be made in both places.
    case Mode::calibrationChart:
      lines = {
          "No Color Management — profiling chart",
          "The app sends RAW device values (no edits, no marks, nearest-neighbor). The values leave the app untouched — "
          "two dialog settings decide whether they reach the printer that way:",
          "•  Color Matching: if this pane is greyed out (\"handled by application\"), it is already correct. If it is "
          "still selectable, choose the printer VENDOR's option (e.g. EPSON Color Controls) — NOT the print system's "
          "color management. The print system's color management converts the chart through the selected profile; the "
          "vendor option hands the values to the driver unchanged.",
          "•  Printer color settings (the driver's Print Settings / Color pane): set Color Mode to Off (No Color "
          "Adjustment). That switches the vendor's own correction off, completing the raw path.",
          "•  Media type, quality, resolution: EXACTLY the settings you are profiling — the profile is only valid for "
          "this combination.",
          "Record these settings (save them as a Media Preset) — every print through the finished profile must use the "
          "same ones."};
      break;
    case Mode::colorManaged:
      // Only the second line depends on the data: it names the ICC profile in quotes when
      // colorProfileName is set and otherwise speaks of the selected printer profile.
      lines = {
          "Color managed by the app — don't convert twice",
          colorProfileName ? "•  The app converted this sheet through " + quoted(*colorProfileName) +
                                 ". Nothing else should convert it."
                           : "•  The app already converted this sheet through the selected printer profile.",
          "•  This dialog shows no preview for this mode: the sheet is packaged as printer-ready ink values, which a "
          "screen preview cannot display honestly. Use the layout window's Softproof view to judge the print.",
          "•  Color Matching: choose the printer VENDOR's option (e.g. EPSON Color Controls) — NOT the print system's "
          "color management. A color-management profile selection in the print system is the one setting that would "
          "still convert this sheet on its way to the printer.",
          "•  Printer color settings (the driver's Color / Print Settings pane): Color Mode Off (No Color Adjustment). "
          "That switches the vendor's own correction off, completing the path.",
          "•  Media type, quality, resolution: the settings the profile was built for — the profile is only valid for "
          "that combination.",
          "Save these as a Media Preset once they are right: the print is only as repeatable as the settings behind "
          "it."};
      break;
    // This text demands no particular driver setting, only the same ones as for the calibration
    // target, because the curve corrects the whole path as it was measured. It must not take over
    // the colour-off advice of the two modes above.
    case Mode::digitalNegative:
      lines = {
          "Frozen print path — match your calibration",
          "The correction curve linearizes ONE exact print path. Any driver configuration works — \"No Color "
          "Adjustment\", \"Printer Manages Colors\", or Epson Advanced B&W — as long as this print uses the SAME "
          "settings the calibration target was printed with:",
          "•  Color mode: the exact setting you calibrated with (Off, the print system's color management, vendor "
          "color, or ABW — all valid when frozen)",
          "•  Media type: the calibrated setting (e.g. a premium glossy as the film stand-in)",
          "•  Print quality / resolution: the calibrated setting",
          "•  Driverless (IPP Everywhere) queues work as a last resort, but expose very few of these settings — prefer "
          "the manufacturer driver for full control",
          "Changing ANY of these invalidates the linearization until you recalibrate through the new settings."};
      break;
    case Mode::sorvaneRIP: {
      std::string profile;
      // The line claims a preset only when the curve was preset and its name is known. With a name
      // alone the user is told to select it; without a name the general wording is used, even if
      // curvePreset is true.
      if (curvePreset && quadCurveName)
        profile = "•  Profile: " + quoted(*quadCurveName) +
                  " is pre-set as this queue's default — just confirm it's selected in the Printer Features pane "
                  "(Profile)";
      else if (quadCurveName)
        profile = "•  Profile: select " + quoted(*quadCurveName) + " in the Printer Features pane (Profile)";
      else
        profile = "•  Profile: select the profile you installed in the Printer Features pane (Profile)";
      // The print mode line is the only use of bitsPerComponent: 8 reads as 8-bit and any other
      // value as 16-bit. The explicit std::string lets the text pieces be joined with +.
      lines = {
          "Printing through SorvaneRIP",
          "The toning correction lives in the installed SorvaneChrome Profile (.sch) — the image itself is sent as "
          "straight grayscale. In this dialog:",
          "•  Printer: your SorvaneRIP queue (not the vendor driver)",
          profile,
          "•  Paper Feed: for roll printers, choose the roll and cut option in the Printer Features pane — the app "
          "doesn't set this",
          "•  Resolution: the resolution the profile was made at — the driver warns when a print uses another one",
          std::string("•  Print Mode: ") + (bitsPerComponent == 8 ? "8-bit" : "16-bit") +
              " Grayscale (pre-set to match the sheet's output depth)",
          "•  Color Matching: SorvaneRIP (pre-set when the queue offers it) — never the print system's color "
          "management, which would convert the gray before the profile's curves see it",
          "If the profile isn't listed, it hasn't been installed for this queue yet — choose it again from the profile "
          "menu, or use Install & Print, then reopen this dialog."};
      break;
    }
    case Mode::quadToneRIP: {
      std::string curve;
      // The same three-way choice as for SorvaneRIP, in QuadToneRIP's terms: the quad is selected
      // as Curve 1 in its own pane. Both variants read the name from quadCurveName.
      if (curvePreset && quadCurveName)
        curve = "•  Curve: Curve 1 is pre-set to " + quoted(*quadCurveName) +
                " as this printer's default — just confirm it's selected in the QuadToneRIP pane (Printer Features / "
                "Curve 1)";
      else if (quadCurveName)
        curve = "•  Curve: select " + quoted(*quadCurveName) + " in the QuadToneRIP pane (Printer Features / Curve 1)";
      else
        curve = "•  Curve: select the quad you installed in the QuadToneRIP pane (Printer Features / Curve 1)";
      lines = {
          "Printing through QuadToneRIP",
          "The toning correction lives in the installed .quad curve — the image itself is sent as straight grayscale. "
          "In this dialog:",
          "•  Printer: your Quad… queue (the QuadToneRIP printer, not the vendor driver)",
          curve,
          "•  Paper Feed / Cut: for roll printers, choose Sheet or Roll (Cutter On/Off) in the QuadToneRIP pane — the "
          "app doesn't set this",
          "•  Resolution / speed: the settings your quad was profiled at (e.g. 2880 dpi)",
          "•  Color management: none — QuadToneRIP expects unmanaged grayscale, exactly what the app sends",
          "If the curve isn't listed, it hasn't been installed for this printer yet — use Install & Print (QTR), then "
          "reopen this dialog."};
      break;
    }
    // No field is named here, since this path has neither a curve nor a conversion to confirm.
    case Mode::positivePrint:
      lines = {"Direct positive printing",
               "The image is sent exactly as composed — no inversion, no correction curve. Choose the media type, "
               "quality, and color settings for this paper in the printer's panes."};
      break;
  }
  std::vector<Label> result;
  // Only index 0 becomes a headline; the remaining lines are body text.
  for (std::size_t i = 0; i < lines.size(); ++i) result.push_back({lines[i], i == 0});
  return result;
}

// A condensed form of labels as name and description pairs, chosen by the same mode. The order of
// the pairs is fixed by each return statement.
std::vector<PrintGuidance::SummaryItem> PrintGuidance::summaryItems() const {
  // Shared by the chart and colour-managed cases, whose advice differs only in the first pair.
  const SummaryItem vendor{"Color Matching", "Vendor option (e.g. EPSON Color Controls) — not the print system's color management"};
  const SummaryItem driver{"Driver color", "Color Mode: Off (No Color Adjustment)"};
  switch (modeOf(*this)) {
    case Mode::calibrationChart:
      return {{"Color", "None — raw device values (profiling chart)"}, vendor, driver};
    case Mode::colorManaged:
      return {{"Color", colorProfileName ? "Converted by the app through " + *colorProfileName
                                         : "Converted by the app through the selected profile"},
              vendor,
              driver};
    case Mode::digitalNegative:
      return {{"Color mode", "The setting you calibrated with (Off / vendor color / ABW — set in the printer's panes)"},
              {"Media & quality", "Must match the calibration print exactly"}};
    case Mode::sorvaneRIP:
      // The name stands here without quotes, unlike in labels, and curvePreset is not considered:
      // the summary says which profile belongs to the print, not whether it was preset.
      return {{"Printer", "The SorvaneRIP queue"},
              {"Profile", quadCurveName.value_or("The installed SorvaneChrome Profile for this paper/toning")}};
    case Mode::quadToneRIP:
      return {{"Printer", "The QuadToneRIP (Quad…) queue"},
              {"Curve", quadCurveName.value_or("The installed quad for this paper/toning")}};
    case Mode::positivePrint:
      return {{"Output", "Direct positive — sent exactly as composed"}};
  }
  return {};
}

std::string PrintGuidance::productName(const std::string& displayName, const std::string& applicationName,
                                       const std::string& processName) {
  // The choice is made before trimming, so a display name of blanks is still taken and ends up as
  // "Print" rather than giving way to the application name.
  std::string name = !displayName.empty() ? displayName : !applicationName.empty() ? applicationName : processName;
  name = platform::trimWhitespaceAndNewlines(name);
  // The pattern needs white space before the v and the end of the text after the digits: "Studio
  // v1.2" becomes "Studio", while "Studio v1.2 beta" and "Studiov2" stay whole. Being static, it
  // is built once, on the first call.
  static const platform::Regex version("\\s+v\\d+(\\.\\d+)*$");
  const std::string cut = version.replacingMatches(name, "");
  if (!cut.empty()) name = cut;
  return name.empty() ? "Print" : name;
}

// With "Studio" and a digital negative this gives "Studio · Digital Negative". The name is used as
// passed, so callers wanting it trimmed run productName first.
std::string PrintGuidance::title(const std::string& productName) const { return productName + " · " + titleWord(); }

}  // namespace app
