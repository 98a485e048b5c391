#pragma once
// What a printer's driver offers, read from its PPD, and the driver settings
// the sheet writes into a print information and reads back. Printers are
// named as a print information names them: the print layer's printer name or
// its queue. Nothing here throws, logs or shows anything: failures give an
// absent value, an empty record or no change.
#include "VelinorApp/Printers/QueuePPDText.hpp"
#include "VelinorApp/Store/MediaPreset.hpp"
#include "platform/print/PrintInfo.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace app::MediaPresetCapture {

struct PPDColorModes {
  std::optional<std::string> blackAndWhite;  // the advanced black-and-white ColorModel choice
  std::optional<std::string> defaultChoice;  // *DefaultColorModel
  std::optional<std::string> calibration;    // the unmanaged, no-curve choice
  bool hasSorvaneCurveSet = false;           // "*OpenUI *SorvaneCurveSet"
  std::set<std::string> choices;             // every ColorModel choice keyword
  friend bool operator==(const PPDColorModes&, const PPDColorModes&) = default;
};

struct PPDBitDepthOption {
  struct VendorSwitch {
    std::string keyword;  // the option keyword and print-settings key
    std::string offChoice;
    std::string onChoice;
    friend bool operator==(const VendorSwitch&, const VendorSwitch&) = default;
  };
  std::optional<VendorSwitch> vendorSwitch;
  // Both present or both absent: the ColorModel choices for 16 and 8 bits.
  std::optional<std::string> colorModelOn;
  std::optional<std::string> colorModelOff;
  friend bool operator==(const PPDBitDepthOption&, const PPDBitDepthOption&) = default;
};

// ---- PPD facts ------------------------------------------------------------

// The PPD text of a printer: gzip data decompressed, UTF-8 or else ISO Latin-1.
// Cached per printer name; a printer the print system does not list, or a
// name the print layer refuses, gives none and is not cached.
std::optional<std::string> ppdText(const std::string& printer);
// The text of PPD bytes as above; none for broken gzip data.
using QueuePPDText::ppdTextFromBytes;

// Lines end at LF, with one CR before it dropped.
PPDColorModes parseColorModes(const std::string& text);
std::optional<PPDBitDepthOption> parseBitDepthOption(const std::string& text);
// *MediaType choice → display name.
std::map<std::string, std::string> parseMediaTypeNames(const std::string& text);
// The keywords of the PPD's options (*OpenUI and *JCLOpenUI).
std::set<std::string> parseOptionKeywords(const std::string& text);
// The choice keywords of each option, as its "*Option Choice/Text:" lines
// give them; an option without such lines is not listed.
std::map<std::string, std::set<std::string>> parseOptionChoices(const std::string& text);
// The choices of one option of a printer's PPD; none when the print system
// does not list the printer or its PPD lists no choices for the option.
std::optional<std::set<std::string>> offeredChoices(const std::string& printer, const std::string& option);
// Whether the choices hold this one, compared as the print system compares
// them: ASCII letter case ignored.
bool offersChoice(const std::set<std::string>& choices, const std::string& choice);

// Cached per printer name.
PPDColorModes colorModes(const std::string& printer);
std::optional<PPDBitDepthOption> bitDepthOption(const std::string& printer);
// Read afresh.
std::map<std::string, std::string> mediaTypeNames(const std::string& printer);
// The table cached per printer; none for an empty printer name.
std::optional<std::string> mediaTypeDisplayName(const std::string& choice, const std::string& printer);

// Drops what is cached for a printer (by name or queue), or for every
// printer, so the next look-up reads the queue's PPD anew. Every printer's
// entries go when PPDFilterProbe::queuesChangedNotification is posted.
void forgetPrinter(const std::string& printerOrQueue);
void forgetAllPrinters();

// ---- Driver settings --------------------------------------------------------

inline const std::vector<std::string> customProfileKeys = {"APCustomColorMatchingProfile",
                                                           "PMCustomProfileDictionaryStr"};
inline const std::string printerManagedProfile = "Printer Managed";
inline const std::string noColorManagementProfile = "No Color Management";

struct TicketSnapshot {
  std::string paper;  // "Name (WxH pt)", "Custom" without a paper name
  std::optional<std::string> mediaType;
  std::optional<std::string> quality;
  friend bool operator==(const TicketSnapshot&, const TicketSnapshot&) = default;
};

// A ColorModel the PPD does not list becomes the PPD's default, or is
// removed; true when the settings changed.
bool repairColorModel(platform::PrintInfo& info, const std::string& printer);
void applyCalibrationMode(bool on, platform::PrintInfo& info, const std::string& printer);
void applyAdvancedBlackAndWhite(bool on, platform::PrintInfo& info, const std::string& printer);
void applyBitDepth(bool sixteenBits, platform::PrintInfo& info, const std::string& printer);
// The colour-matching mode for the print information's driver kind.
void applyColorMatching(bool applicationManaged, bool advancedBlackAndWhite, platform::PrintInfo& info);

// The print information as a job to its printer carries it: of the driver
// settings only the options its PPD has (none without a PPD), each with a
// choice the PPD offers for it, and the print system's own job options. The
// window's ticket keeps the others for the printer they were chosen for.
// Unchanged for a printer the print system does not list.
platform::PrintInfo ownSettingsOnly(const platform::PrintInfo& info);

TicketSnapshot capture(const platform::PrintInfo& info);
// vendorBlob is the print layer's ticket; absent when it cannot be made.
MediaPreset preset(const std::string& name, const platform::PrintInfo& info,
                   const std::optional<std::string>& profile, const std::optional<std::string>& intent);
// Paper, media type, quality and printer lines, in that order.
std::vector<std::string> mismatches(const MediaPreset& record, const platform::PrintInfo& ticket);
// The print information of a preset's ticket; none when absent or unreadable.
std::optional<platform::PrintInfo> vendorSettings(const MediaPreset& preset);
// Copies the source's page set-up over the target's and replaces its settings.
void replacePrintInfo(const platform::PrintInfo& source, platform::PrintInfo& target);

}  // namespace app::MediaPresetCapture
