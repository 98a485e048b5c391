#pragma once
// What the print panel's guidance tab says for the sheet being printed: which
// panel settings keep a calibrated print path intact. Text only; it changes
// no print setting.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelinorApp/Sheets/SheetEnumerations.hpp"

namespace app {

struct PrintGuidance {
  SheetOutputMode outputMode = SheetOutputMode::negativeFilm;
  std::optional<PixelColorMode> pixelColorMode;
  // The driver curve (QuadToneRIP) or chrome profile (SorvaneRIP) to select.
  std::optional<std::string> quadCurveName;
  bool isSorvaneRIP = false;
  // The ICC profile (file name without extension) the sheet was converted through.
  std::optional<std::string> colorProfileName;
  // The curve or profile was written as the queue's default for this print.
  bool curvePreset = false;
  // The sheet's output depth, 8 or 16.
  int bitsPerComponent = 16;

  struct Label {
    std::string text;
    bool headline = false;
    friend bool operator==(const Label&, const Label&) = default;
  };
  using SummaryItem = std::pair<std::string, std::string>;  // name, description

  // The mode's word for the tab title ("Digital Negative", "QuadToneRIP", …).
  std::string titleWord() const;
  // The headline first.
  std::vector<Label> labels() const;
  std::vector<SummaryItem> summaryItems() const;

  // The product name of the title: the first non-empty of the display name,
  // the application name and the process name, trimmed, with a trailing
  // " v1.2" cut off when something remains; "Print" when nothing does.
  static std::string productName(const std::string& displayName, const std::string& applicationName,
                                 const std::string& processName);
  // productName, " · " and the title word.
  std::string title(const std::string& productName) const;
};

}  // namespace app
