/*
 * Reads the kinds of file the layout window takes and reshapes them into the two forms it uses.
 * Correction curves become a TileProfile, and ink curves become a CurveInstall. Reading and
 * reshaping are separate steps: a reader gives none when it finds no usable content, and a builder
 * then takes the decoded value together with the file, whose name supplies the title where the
 * content has none. Nothing is cached apart from the two extension sets.
 */
#include "VelinorApp/SheetOutput/ProfileFiles.hpp"

#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace app::ProfileFiles {

namespace fs = std::filesystem;

namespace {

// Rejects NaN and infinities. An empty list passes, so emptiness needs its own test.
bool finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Changes A to Z only and ignores the locale, so the bytes of other UTF-8 characters stay intact.
std::string lowerASCII(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

const std::set<std::string>& imageExtensions() {
  static const std::set<std::string> extensions{"jpg", "jpeg", "tif", "tiff", "png", "gif", "bmp", "psd"};
  return extensions;
}

const std::set<std::string>& handledExtensions() {
  // Starts from the image extensions, so a new image type added there is handled here too. Both
  // sets are built on first use and hold lower-case names without a dot, the form extension()
  // returns.
  static const std::set<std::string> extensions = [] {
    std::set<std::string> all = imageExtensions();
    all.insert({"sch", "vlnc", "cube", "sdn"});
    return all;
  }();
  return extensions;
}

// Takes only the last suffix: "Scan.01.TIFF" gives "tiff", and its base name is "Scan.01". A name
// without a suffix gives an empty string.
std::string extension(const fs::path& file) {
  std::string ext = file.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return lowerASCII(std::move(ext));
}

std::string baseName(const fs::path& file) { return file.stem().string(); }

std::optional<shared::SorvaneChromeProfile> readChromeProfile(const fs::path& file) {
  return shared::SorvaneChromeProfileLibrary::load(file);
}

// A failed read, malformed JSON and a component that cannot be built all end as none through the
// one catch. A component that parses but has no quad curves is refused as well, having nothing to
// install.
std::optional<VLNInkComponent> readInkComponent(const fs::path& file) {
  try {
    const auto bytes = platform::readFile(file);
    auto component = VLNInkComponent::fromJSON(nlohmann::json::parse(bytes.begin(), bytes.end()));
    if (component.quad.empty()) return std::nullopt;
    return component;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<shared::SDNProcessFile> readProcessFile(const fs::path& file) {
  try {
    // The file kind is passed to the read here, unlike in the other readers.
    return shared::SDNProcessFile::decode(platform::readFile(file, platform::fileKinds::processFile));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> readText(const fs::path& file) {
  try {
    // Both the read and the decoding sit inside the try, so an exception from either gives none.
    return platform::decodeUTF8(platform::readFile(file));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<double>> lookupTableCurve(std::string_view text) {
  auto curve = DigitalNegativeRenderer::readCubeLUT(text);
  // One NaN or infinite value discards the whole table instead of being skipped, which would shift
  // the later entries.
  if (!curve || curve->empty() || !finite(*curve)) return std::nullopt;
  return curve;
}

// Anything other than "positive", in any ASCII case, counts as negative, including an absent type.
ProcessKind processKind(const std::optional<std::string>& curveType) {
  return curveType && lowerASCII(*curveType) == "positive" ? ProcessKind::positive : ProcessKind::negative;
}

// Rows with fewer than three numbers are skipped and numbers past the third ignored, so the ramp
// can be shorter than its input and its positions need not match the row numbers.
std::vector<CIELab> labRamp(const std::vector<std::vector<double>>& rows) {
  std::vector<CIELab> ramp;
  for (const auto& row : rows)
    if (row.size() >= 3) ramp.emplace_back(row[0], row[1], row[2]);
  return ramp;
}

// A profile without a correction curve gives none, even when it holds other usable data. An absent
// measured ramp becomes an empty one and does not stop the tile from being made.
std::optional<TileProfile> correctionProfile(const shared::SorvaneChromeProfile& profile, const fs::path& file) {
  if (!profile.correctionCurve || profile.correctionCurve->empty()) return std::nullopt;
  TileProfile tile;
  tile.curve = *profile.correctionCurve;
  tile.name = baseName(file);
  tile.processKind = processKind(profile.correctionCurveType);
  tile.ramps = SoftProofRamps{profile.measuredLab.value_or(std::vector<CIELab>{}), profile.softProofLab};
  return tile;
}

// Follows the same rules as correctionProfile, with the smoothed measurements as the first ramp
// and the target as the second. Both functions leave curveDomain and sourceURL at their defaults.
std::optional<TileProfile> processFileProfile(const shared::SDNProcessFile& process, const fs::path& file) {
  if (!process.correctionCurveArray || process.correctionCurveArray->empty()) return std::nullopt;
  TileProfile tile;
  tile.curve = *process.correctionCurveArray;
  tile.name = baseName(file);
  tile.processKind = processKind(process.correctionCurveType);
  tile.ramps = SoftProofRamps{process.smoothedMeasurements.value_or(std::vector<CIELab>{}),
                              process.targetCIELab.value_or(std::vector<CIELab>{})};
  return tile;
}

// A bare table has no type or ramps of its own, so the kind is fixed as negative and the domain
// comes from the caller. The source file is kept on the tile only in this case.
TileProfile lookupTableProfile(std::vector<double> curve, const fs::path& file, CorrectionDomain domain) {
  TileProfile tile;
  tile.curve = std::move(curve);
  tile.name = baseName(file);
  tile.processKind = ProcessKind::negative;
  tile.curveDomain = domain;
  tile.sourceURL = file;
  return tile;
}

CurveInstall curveInstall(const shared::SorvaneChromeProfile& profile, const fs::path& file) {
  CurveInstall install;
  // The curve's own name comes first, then the profile's, then the file's. The test is for
  // presence, so a name that is present but empty is still used.
  install.name = profile.curveName ? *profile.curveName : profile.name ? *profile.name : baseName(file);
  install.quadCurves = profile.quadCurves;
  install.inkList = profile.inkList;
  install.target = profile.softProofLab;
  install.measured = profile.measuredLab;
  install.chromeProfile = profile;
  return install;
}

// An ink component supplies no name or measured ramp: the title comes from the file, its Lab rows
// serve as the target, and measured and chromeProfile keep their defaults.
CurveInstall curveInstall(const VLNInkComponent& component, const fs::path& file) {
  CurveInstall install;
  install.name = baseName(file);
  install.quadCurves = component.quad;
  install.inkList = component.inkList;
  install.target = labRamp(component.lab);
  return install;
}

std::string applyCorrectionInformative(const fs::path& file) {
  return "Apply \u201C" + baseName(file) +
         "\u201D to this image only, or as the sheet-wide default? Images with their own profiles keep them \u2014 "
         "the soft proof and print follow each image's profile.";
}

std::string curveDomainInformative(const fs::path& file) {
  return "\u201C" + file.filename().string() +
         "\u201D does not say which image it was made for, and applying it the wrong way round reverses the "
         "correction.\n\nChoose Negative if it came from the calibration screen. Choose Positive if it is a curve "
         "you have been applying to your image in Photoshop before inverting it.";
}

}  // namespace app::ProfileFiles
