// Driver settings written into a print information and read back: colour
// models, the 16-bit switch, colour matching, the ticket snapshot and the
// comparison of a stored record with its ticket.
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Printers/PrinterDriverKind.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/PrintTicket.hpp"
#include "platform/print/Printers.hpp"

namespace app::MediaPresetCapture {

namespace {

using platform::PrintInfo;

std::optional<std::string> currentColorModel(const PrintInfo& info) { return info.textSetting("ColorModel"); }

// None removes the key instead of storing an empty value.
void setOrRemove(PrintInfo& info, const std::string& key, const std::optional<std::string>& value) {
  if (value) info.printSettings[key] = *value;
  else info.printSettings.erase(key);
}

// The type name the print system reports for the printer (its PPD's
// nickname); empty when the printer is not listed.
std::string printerTypeName(const std::string& printer) {
  if (printer.empty()) return {};
  try {
    // Two passes over one list: a printer's name wins over a queue of the same name, wherever the
    // two stand in the list.
    const std::vector<platform::Printer> printers = platform::listPrinters();
    for (const auto& p : printers)
      if (p.name == printer) return p.makeAndModel;
    for (const auto& p : printers)
      if (p.queue == printer) return p.makeAndModel;
  } catch (const std::exception&) {
  }
  return {};
}

bool printerExists(const std::string& printer) {
  if (printer.empty()) return false;
  try {
    return platform::queueForPrinter(printer).has_value();
  } catch (const std::exception&) {
    // A failing print system counts as a missing printer, which mismatches then reports.
    return false;
  }
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Replaces a colour model the printer does not offer and returns true only if it changed
// something. With "RGB16" set, "RGB" and "Gray" on offer and "RGB" as default, the ticket gets
// "RGB".
bool repairColorModel(PrintInfo& info, const std::string& printer) {
  const PPDColorModes modes = colorModes(printer);
  // No known choices means no PPD to judge by, so the setting stays.
  if (modes.choices.empty()) return false;
  const auto current = currentColorModel(info);
  if (!current || modes.choices.count(*current)) return false;
  // The default is used only if it is itself on offer; otherwise the key goes and the driver
  // decides.
  if (modes.defaultChoice && modes.choices.count(*modes.defaultChoice))
    info.printSettings["ColorModel"] = *modes.defaultChoice;
  else
    info.printSettings.erase("ColorModel");
  return true;
}

// Does nothing for a printer without a calibration choice.
void applyCalibrationMode(bool on, PrintInfo& info, const std::string& printer) {
  const PPDColorModes modes = colorModes(printer);
  if (!modes.calibration) return;
  if (on) {
    info.printSettings["ColorModel"] = *modes.calibration;
    if (platform::uppercased(*modes.calibration).starts_with("QT"))
      for (const char* key : {"ripCurve1", "ripCurve2", "ripCurve3"}) info.printSettings[key] = std::string("-");
    if (modes.hasSorvaneCurveSet) info.printSettings["SorvaneCurveSet"] = std::string("None");
  } else if (currentColorModel(info) == modes.calibration) {
    // Reached only while the calibration choice is still set, so a model chosen since then is left
    // alone. Without a default the key is removed.
    setOrRemove(info, "ColorModel", modes.defaultChoice);
  }
}

void applyAdvancedBlackAndWhite(bool on, PrintInfo& info, const std::string& printer) {
  const PPDColorModes modes = colorModes(printer);
  // Also ensures that the comparison below has a value on its right side; otherwise an unset model
  // would equal an absent choice.
  if (!modes.blackAndWhite) return;
  if (on) info.printSettings["ColorModel"] = *modes.blackAndWhite;
  else if (currentColorModel(info) == modes.blackAndWhite) setOrRemove(info, "ColorModel", modes.defaultChoice);
}

void applyBitDepth(bool sixteenBits, PrintInfo& info, const std::string& printer) {
  // Must come first: a model left from another printer would fit neither side of the pair and end
  // the switch below.
  repairColorModel(info, printer);
  const auto option = bitDepthOption(printer);
  if (!option) return;
  // A model outside the pair, such as a black-and-white one, was chosen for another reason;
  // nothing is changed then, not even the vendor switch. An unset model goes on and gets one of
  // the pair.
  const auto current = currentColorModel(info);
  if (option->colorModelOn && current && *current != *option->colorModelOn && *current != *option->colorModelOff)
    return;
  if (option->vendorSwitch)
    info.printSettings[option->vendorSwitch->keyword] =
        sixteenBits ? option->vendorSwitch->onChoice : option->vendorSwitch->offChoice;
  if (option->colorModelOn)
    info.printSettings["ColorModel"] = sixteenBits ? *option->colorModelOn : *option->colorModelOff;
}

void applyColorMatching(bool applicationManaged, bool advancedBlackAndWhite, PrintInfo& info) {
  const std::string typeName = printerTypeName(info.printerName);
  const PrinterDriverKind driver(typeName);
  std::string mode;
  std::vector<std::string> removed;
  // For the two RIP kinds the driver alone decides and both flags are ignored; only the other
  // kinds look at them.
  switch (driver.kind) {
    case PrinterDriverKind::Kind::quadToneRIP:
      mode = "AP_VendorColorMatching";
      removed = {"PMCustomProfileDictionaryStr"};
      break;
    case PrinterDriverKind::Kind::sorvaneRIP:
      if (PPDFilterProbe::hasVendorColorMatchingName(typeName)) {
        mode = "AP_VendorColorMatching";
        removed = {"PMCustomProfileDictionaryStr"};
      } else {
        mode = "AP_ApplicationColorMatching";
        removed = customProfileKeys;
      }
      break;
    case PrinterDriverKind::Kind::piezography:
    case PrinterDriverKind::Kind::standard:
      // Tested before applicationManaged, so black-and-white leaves the colours to the driver even
      // when both flags are set.
      if (advancedBlackAndWhite) {
        mode = "AP_VendorColorMatching";
        removed = customProfileKeys;
      } else if (applicationManaged) {
        mode = "AP_ApplicationColorMatching";
        removed = customProfileKeys;
      } else {
        // Nothing is removed here, so a custom profile in the settings stays in force.
        mode = "AP_ColorSyncColorMatching";
      }
      break;
  }
  info.printSettings["AP_ColorMatchingMode"] = mode;
  for (const std::string& key : removed) info.printSettings.erase(key);
}

TicketSnapshot capture(const PrintInfo& info) {
  TicketSnapshot snapshot;
  // Sizes are rounded to whole points: 595.28 by 841.89 reads "595x842 pt". mismatches compares
  // this text, so a change of the format makes stored records differ.
  snapshot.paper = platform::formatC("%s (%.0fx%.0f pt)", info.localizedPaperName.value_or("Custom"),
                                     info.paperSize.width, info.paperSize.height);
  if (const auto media = info.textSetting("MediaType")) {
    // Falls back to the raw choice when the PPD has no name for it or cannot be read.
    snapshot.mediaType = mediaTypeDisplayName(*media, info.printerName).value_or(*media);
  }
  // The order is a ranking: the first key that is set gives the quality, and the others are not
  // read.
  for (const char* key : {"cupsPrintQuality", "OutputMode", "Resolution"}) {
    if (const auto quality = info.textSetting(key)) {
      snapshot.quality = quality;
      break;
    }
  }
  return snapshot;
}

MediaPreset preset(const std::string& name, const PrintInfo& info, const std::optional<std::string>& profile,
                   const std::optional<std::string>& intent) {
  // The snapshot is for showing and comparing; the encoded ticket below is what vendorSettings
  // restores from.
  const TicketSnapshot snapshot = capture(info);
  MediaPreset result(name);
  result.paperSize = snapshot.paper;
  result.mediaName = snapshot.mediaType;
  result.quality = snapshot.quality;
  result.profile = profile;
  result.intent = intent;
  try {
    const std::string ticket = platform::encodePrintTicket(info);
    result.vendorBlob = std::vector<std::uint8_t>(ticket.begin(), ticket.end());
  } catch (const std::exception&) {
    // A print information the ticket cannot hold: the preset keeps its snapshot.
  }
  return result;
}

// Compares only what the record holds, so an absent field gives no line. An empty list means that
// nothing recorded differs and the printer is there.
std::vector<std::string> mismatches(const MediaPreset& record, const PrintInfo& ticket) {
  std::vector<std::string> lines;
  const TicketSnapshot snapshot = capture(ticket);
  if (record.paperSize && *record.paperSize != snapshot.paper)
    lines.push_back("Paper was " + quoted(*record.paperSize) + ", the ticket now reads " + quoted(snapshot.paper) +
                    ".");
  if (record.mediaName && *record.mediaName != snapshot.mediaType.value_or("")) {
    // The record may hold a raw choice if no name was found when it was made. "Plain" is turned
    // into "Plain Paper" through the ticket's printer and then agrees with the snapshot.
    const std::string recorded =
        mediaTypeDisplayName(*record.mediaName, ticket.printerName).value_or(*record.mediaName);
    if (recorded != snapshot.mediaType.value_or(""))
      lines.push_back("Media type was " + quoted(recorded) + ", the ticket now reads " +
                      snapshot.mediaType.value_or("not set") + ".");
  }
  if (record.quality && *record.quality != snapshot.quality.value_or(""))
    lines.push_back("Quality was " + quoted(*record.quality) + ", the ticket now reads " +
                    snapshot.quality.value_or("not set") + ".");
  if (!printerExists(ticket.printerName))
    lines.push_back("Printer " + quoted(ticket.printerName) + " is not available on this computer.");
  return lines;
}

// None both for a preset without a ticket and for a ticket that cannot be decoded.
std::optional<PrintInfo> vendorSettings(const MediaPreset& preset) {
  if (!preset.vendorBlob) return std::nullopt;
  try {
    return platform::decodePrintTicket(std::span<const std::uint8_t>(*preset.vendorBlob));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void replacePrintInfo(const PrintInfo& source, PrintInfo& target) {
  // Page set-up entries the source lacks (an absent paper name) stay as the
  // target had them; the settings are replaced as a whole.
  auto settings = source.printSettings;
  // Saved before the assignment below overwrites them.
  const auto paperName = target.paperName;
  const auto localizedPaperName = target.localizedPaperName;
  target = source;
  if (!source.paperName) target.paperName = paperName;
  if (!source.localizedPaperName) target.localizedPaperName = localizedPaperName;
  target.printSettings = std::move(settings);
}

}  // namespace app::MediaPresetCapture
