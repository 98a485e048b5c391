// Version-2 chrome profiles built from curves, and edits made before saving.
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <fmt/chrono.h>

#include <algorithm>

namespace shared {
namespace {

using Profile = SorvaneChromeProfile;

// One value above zero is enough. An empty curve, or one of zeros only, does not fire.
bool fires(const Profile::Curve& curve) {
  return std::any_of(curve.begin(), curve.end(), [](double value) { return value > 0; });
}

// Cuts the time to whole seconds before formatting, since %S would otherwise print the fraction:
// 12:00:05.9 becomes 12:00:05Z. The clock counts in UTC, which is what the Z states.
std::string iso8601(const std::optional<std::chrono::system_clock::time_point>& at) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(at.value_or(std::chrono::system_clock::now()));
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", seconds);
}

// Gives no block at all when nothing is known, rather than an empty one. A single known value is
// enough to make the block, and the others stay none in it.
std::optional<SCHDevice> deviceRule(const std::optional<std::string>& driver, std::optional<std::int64_t> channels,
                                    const std::optional<std::vector<std::string>>& inks) {
  if (!driver && !channels && !inks) return std::nullopt;
  return SCHDevice{driver, channels, inks};
}

std::optional<SCHPrint> printRule(const std::optional<std::string>& resolution) {
  if (!resolution) return std::nullopt;
  SCHPrint print;
  print.resolution = resolution;
  return print;
}

// The channels of one component set that put ink down, keyed by abbreviation.
std::vector<std::pair<std::string, const Profile::Curve*>> firing(const SCHComponentCurves& component) {
  // The pointers refer to curves inside the component, so the component must outlive the result.
  std::vector<std::pair<std::string, const Profile::Curve*>> result;
  // Only complete pairs count: 8 markers with 6 curves give 6 channels to look at.
  const std::size_t count = std::min(component.inkMarkers.size(), component.curves.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto abbreviation = Profile::inkAbbreviation(component.inkMarkers[i]);
    if (!abbreviation || *abbreviation == "Not Used" || !fires(component.curves[i])) continue;
    // An abbreviation met twice is listed twice; callers that assign by code keep the later curve.
    result.emplace_back(*abbreviation, &component.curves[i]);
  }
  return result;
}

// The first component of a role wins and later ones are ignored. The pointer refers into the given
// vector and is null when no component has the role.
const SCHComponentCurves* firstWithRole(const std::vector<SCHComponentCurves>& components, const std::string& role) {
  const auto it = std::find_if(components.begin(), components.end(),
                               [&](const SCHComponentCurves& c) { return c.role == role; });
  return it == components.end() ? nullptr : &*it;
}

// The fields every version-2 builder sets the same way.
Profile baseV2(const std::string& name, const std::string& mode, std::optional<SCHDevice> device,
               const std::optional<std::string>& resolution, const std::vector<CIELab>& softProofLab,
               const std::optional<std::string>& notes, const std::string& generator,
               const std::optional<std::chrono::system_clock::time_point>& createdAt) {
  Profile p;
  p.version = 2;
  p.profileName = Profile::sanitizedName(name);
  p.createdISO8601 = iso8601(createdAt);
  p.notes = notes;
  p.kind = Profile::Kind::quad;
  p.softProofLab = softProofLab;
  p.format = "SorvaneChromeProfile";
  // Both names take the same sanitized text, as rename also does.
  p.name = p.profileName;
  p.mode = mode;
  p.device = std::move(device);
  p.print = printRule(resolution);
  p.generator = generator;
  return p;
}

}  // namespace

// Stores the curves twice: the first-generation fields get the full set as given, while the Gray
// input gets only the curves that fire, keyed by ink abbreviation.
SorvaneChromeProfile SorvaneChromeProfile::grayscaleV2(const GrayscaleV2Arguments& a) {
  Profile p = baseV2(a.name, "grayscale", deviceRule(a.driver, a.channels, a.inks), a.resolution, a.softProofLab,
                     a.notes, a.generator, a.createdAt);
  p.quadCurves = a.quad;
  p.inkList = a.inkMarkers;
  p.correctionCurve = a.correction;
  p.correctionCurveType = a.correctionType;
  p.measuredLab = a.measuredLab;
  SlotCurves gray;
  const std::size_t count = std::min(a.quad.size(), a.inkMarkers.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto abbreviation = inkAbbreviation(a.inkMarkers[i]);
    // A channel skipped here is still present in quadCurves and inkList.
    if (!abbreviation || !fires(a.quad[i])) continue;
    // When two markers shorten to the same abbreviation, the later curve replaces the earlier.
    gray[*abbreviation] = a.quad[i];
  }
  p.inputs = Inputs{{"Gray", std::move(gray)}};
  p.channels = a.channelRoles;
  // An iteration or a correction type alone does not create the block. The soft-proof values are
  // stored a second time as its last member, which fromJSON falls back on when softProofLab is
  // absent.
  if (a.correction || a.measuredLab)
    p.linearization = SCHLinearization{a.iteration, a.correction, a.correctionType, a.measuredLab, a.softProofLab};
  return p;
}

std::optional<SorvaneChromeProfile> SorvaneChromeProfile::cmykV2(const Inputs& inputs, const Channels& channels,
                                                                 const CMYKV2Arguments& a) {
  // Only the presence of the four inputs is tested, so an input with no slots passes. Further
  // inputs are not refused, but their slots must be described as well.
  for (const char* role : {"Black", "Cyan", "Magenta", "Yellow"})
    if (!inputs.count(role)) return std::nullopt;
  for (const auto& [role, slots] : inputs)
    for (const auto& [slot, curve] : slots)
      if (!channels.count(slot)) return std::nullopt;
  Profile p = baseV2(a.name, "cmyk", deviceRule(a.driver, a.channelCount, a.inks), a.resolution, a.softProofLab,
                     a.notes, a.generator, a.createdAt);
  p.inputs = inputs;
  p.channels = channels;
  return p;
}

// Turns component curve sets into the inputs and channels blocks, then hands them to the other
// cmykV2. Each color is matched by role, so the order of the components matters only between two
// of the same role.
std::optional<SorvaneChromeProfile> SorvaneChromeProfile::cmykV2(const std::vector<SCHComponentCurves>& components,
                                                                 const CMYKV2Arguments& a) {
  const SCHComponentCurves* black = firstWithRole(components, "black");
  if (!black) return std::nullopt;
  Inputs inputs;
  // Code to the role that claimed it first; black always wins.
  std::map<std::string, std::string> roleOfCode;
  // Black goes first so that its codes are claimed before any color is looked at.
  for (const auto& [code, curve] : firing(*black)) {
    roleOfCode[code] = "black";
    inputs["Black"][code] = *curve;
  }
  // Creates the Black entry even when no black channel fires; the other cmykV2 would return none
  // without it.
  inputs["Black"];
  for (const auto& [role, input] : {std::pair<std::string, std::string>{"cyan", "Cyan"},
                                    {"magenta", "Magenta"},
                                    {"yellow", "Yellow"}}) {
    const SCHComponentCurves* component = firstWithRole(components, role);
    if (!component) return std::nullopt;
    // Indexing creates the entry, so a color with no firing channel still has its input.
    auto& slots = inputs[input];
    for (const auto& [code, curve] : firing(*component)) {
      const auto claimed = roleOfCode.find(code);
      // A code held by black is dropped from the colors: with LK firing in both black and cyan,
      // only the Black input keeps LK.
      if (claimed != roleOfCode.end() && claimed->second == "black") continue;
      // Between colors the first claim fixes the role, but both keep their curves. If C fires in
      // cyan and magenta, its channel role is cyan and both inputs have a C slot.
      if (claimed == roleOfCode.end()) roleOfCode[code] = role;
      slots[code] = *curve;
    }
  }
  Channels channels;
  // Only black slots get a density, and only if blackDensity lists the code: LK under black gives
  // 0.5, while a cyan slot has none.
  for (const auto& [code, role] : roleOfCode)
    channels[code] = SCHChannel{role, role == "black" ? blackDensity(code) : std::nullopt};
  // Each slot used above is in roleOfCode and all four inputs exist, so neither test in the other
  // cmykV2 can fail here.
  return cmykV2(inputs, channels, a);
}

void SorvaneChromeProfile::setDevice(const std::optional<std::string>& driver, std::optional<std::int64_t> channels,
                                     const std::optional<std::vector<std::string>>& inks) {
  // The block is replaced whole: an argument left out clears the stored value, and three absent
  // arguments remove the block.
  device = deviceRule(driver, channels, inks);
}

void SorvaneChromeProfile::setPrintResolution(const std::optional<std::string>& resolution) {
  if (print) {
    // Other print settings are kept. Passing none clears the resolution, and the block goes too
    // once nothing is left in it.
    print->resolution = resolution;
    if (print->isEmpty()) print.reset();
  } else if (resolution) {
    print = printRule(resolution);
  }
}

void SorvaneChromeProfile::rename(std::string_view newName) {
  profileName = sanitizedName(newName);
  // Sets name even on a first-generation record that had none.
  name = profileName;
}

}  // namespace shared
