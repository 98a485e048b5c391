#pragma once
#include "shared/formats/SCHChannel.hpp"
#include "shared/formats/SCHComponentCurves.hpp"
#include "shared/formats/SCHDevice.hpp"
#include "shared/formats/SCHLinearization.hpp"
#include "shared/formats/SCHPrint.hpp"
#include "shared/measurement/CIELab.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

// A chrome profile (.sch), the document the SorvaneRIP driver reads: which
// curves go to which inks of the head, and what the print should look like.
// One record holds both generations: the first (profileName ... measuredLab)
// carries a QuadToneRIP-style curve set or one correction curve; the second
// (version 2, format ... generator) adds a block per concern. Decoding fills
// missing first-generation fields from the second-generation blocks.
struct SorvaneChromeProfile {
  enum class Kind { quad, correction };

  using Curve = std::vector<double>;
  // Slot key (an ink code or slot name) to curve.
  using SlotCurves = std::map<std::string, Curve>;
  // Input name ("Gray"; "Black", "Cyan", "Magenta", "Yellow") to its slots.
  using Inputs = std::map<std::string, SlotCurves>;
  using Channels = std::map<std::string, SCHChannel>;
  using HeadCodes = std::optional<std::vector<std::string>>;

  std::int64_t version = 1;
  std::string profileName;
  std::optional<std::string> curveName;
  std::optional<std::string> createdISO8601;
  std::optional<std::string> printer;
  std::optional<std::string> paper;
  std::optional<std::string> notes;
  Kind kind = Kind::correction;
  std::optional<std::vector<Curve>> quadCurves;
  // First generation: the channel markers of quadCurves, one per curve.
  std::optional<std::vector<std::string>> inkList;
  std::optional<Curve> correctionCurve;
  std::optional<std::string> correctionCurveType;
  std::vector<CIELab> softProofLab;
  std::optional<std::vector<CIELab>> measuredLab;
  std::optional<std::string> format;
  std::optional<std::string> name;
  std::optional<std::string> mode;
  std::optional<SCHDevice> device;
  std::optional<SCHPrint> print;
  std::optional<Inputs> inputs;
  std::optional<Channels> channels;
  std::optional<SCHLinearization> linearization;
  std::optional<std::string> generator;

  friend bool operator==(const SorvaneChromeProfile&, const SorvaneChromeProfile&) = default;

  // --- Kind ---------------------------------------------------------------
  static std::optional<Kind> kindFromRawText(std::string_view text);
  static std::string rawText(Kind kind);

  // --- JSON -----------------------------------------------------------------
  // Throws platform::DecodingError when the bytes are not a profile. No rule of
  // the driver is checked here (see sorvaneRIPProblems).
  static SorvaneChromeProfile decode(std::span<const std::uint8_t> bytes);
  static SorvaneChromeProfile fromJSON(const nlohmann::json& json, const std::string& path = "");
  // Throws EncodingError when a number anywhere in the record is not finite.
  nlohmann::json toJSON(const std::string& path = "") const;

  // --- Names and ink codes --------------------------------------------------
  // A valid profile name made from free text; never fails.
  static std::string sanitizedName(std::string_view text);
  // 1 to 40 characters: an ASCII letter, then ASCII letters, digits, "-", "_".
  static bool isValidSorvaneRIPName(std::string_view name);
  // The name the driver shows for a profile file, from the bytes of its name.
  static std::optional<std::string> sorvaneRIPNameForFileNameBytes(std::span<const std::uint8_t> bytes);
  static std::optional<std::string> sorvaneRIPNameForFileNamed(std::string_view fileName);
  // "# LK Curve" -> "LK"; none when nothing is left.
  static std::optional<std::string> inkAbbreviation(std::string_view marker);
  // The head's ink code for a slot key (a code or a slot name such as "Black").
  static std::string inkCode(std::string_view key, const HeadCodes& headCodes);

  static const std::vector<std::string>& sorvaneRIPProfileExtensions();
  static const std::vector<std::string>& sorvaneRIPRoles();
  static const std::map<std::string, std::string>& slotNameForCode();

  // --- Driver check ---------------------------------------------------------
  // Every reason the driver would refuse the profile on a queue, worded for
  // the user, in a fixed order; empty when it will accept it.
  std::vector<std::string> sorvaneRIPProblems(const HeadCodes& headCodes, const std::optional<std::string>& driver,
                                              std::optional<std::int64_t> channels) const;
  // The inputs as the driver reads them: the stored block, or a Gray input
  // derived from a QuadToneRIP-style curve set.
  std::optional<Inputs> sorvaneRIPInputs() const;
  // Relative density of a black-family or light ink slot.
  static std::optional<double> blackDensity(std::string_view slot);

  // --- QuadToneRIP text -----------------------------------------------------
  struct QuadToneRIPLayout {
    std::vector<std::string> markers;
    std::vector<Curve> curves;
    friend bool operator==(const QuadToneRIPLayout&, const QuadToneRIPLayout&) = default;
  };
  static const std::vector<std::vector<std::string>>& quadToneRIPChannelLists();
  // The Gray input laid out in the first channel order that covers its codes.
  static std::optional<QuadToneRIPLayout> quadToneRIPLayout(const SlotCurves& gray, const HeadCodes& headCodes);
  // The text of a QuadToneRIP curve file, or none.
  std::optional<std::string> quadToneRIPText() const;

  // --- Builders -------------------------------------------------------------
  struct GrayscaleV2Arguments {
    std::string name;
    std::vector<Curve> quad;
    std::vector<std::string> inkMarkers;
    std::optional<std::string> driver;
    std::optional<std::int64_t> channels;
    std::optional<std::vector<std::string>> inks;
    std::optional<std::string> resolution;
    std::vector<CIELab> softProofLab;
    std::optional<std::vector<CIELab>> measuredLab;
    std::optional<Curve> correction;
    std::optional<std::string> correctionType;
    std::optional<std::int64_t> iteration;
    std::optional<Channels> channelRoles;
    std::optional<std::string> notes;
    std::string generator = "Velinor-Pro";
    // The creation time written into the profile; now when absent.
    std::optional<std::chrono::system_clock::time_point> createdAt;
  };
  // What both cmyk builders take besides their curves.
  struct CMYKV2Arguments {
    std::string name;
    std::optional<std::string> driver;
    std::optional<std::int64_t> channelCount;
    std::optional<std::vector<std::string>> inks;
    std::optional<std::string> resolution;
    std::vector<CIELab> softProofLab;
    std::optional<std::string> notes;
    std::string generator = "Velinor-Pro";
    std::optional<std::chrono::system_clock::time_point> createdAt;
  };
  static SorvaneChromeProfile grayscaleV2(const GrayscaleV2Arguments& arguments);
  // None when an input of the four roles is missing or uses a slot the
  // channels block does not describe.
  static std::optional<SorvaneChromeProfile> cmykV2(const Inputs& inputs, const Channels& channels,
                                                    const CMYKV2Arguments& arguments);
  // None when a black, cyan, magenta or yellow component is missing.
  static std::optional<SorvaneChromeProfile> cmykV2(const std::vector<SCHComponentCurves>& components,
                                                    const CMYKV2Arguments& arguments);

  void setDevice(const std::optional<std::string>& driver, std::optional<std::int64_t> channels,
                 const std::optional<std::vector<std::string>>& inks);
  void setPrintResolution(const std::optional<std::string>& resolution);
  // Sets name and profileName to the sanitized new name.
  void rename(std::string_view newName);
};

}  // namespace shared
