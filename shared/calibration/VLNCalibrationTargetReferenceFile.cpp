/*
 * Turns JSON bytes into a calibration target reference, builds the errors for files that cannot be
 * used, and checks a finished reference for consistency. Control runs from bundled through
 * fromContentsOf to fromJsonData, which decodes the whole document into plain Wire structures and
 * only then checks format, version and list lengths. The reading functions do not call validate,
 * so a caller that relies on a complete, regular grid must call it afterwards. validate works on a
 * reference however it was made and stops at the first problem.
 */
#include "shared/calibration/VLNCalibrationTargetReferenceFile.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "shared/calibration/CalibrationJSON.hpp"

#include <unordered_set>


namespace shared {
namespace {

namespace cj = calibrationjson;
using RefError = VLNCalibrationTargetReferenceError;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The integers and percent have no defaults, so they are indeterminate until decode assigns them,
// each from a required key, before it stores the patch. rect keeps whatever length the file gives;
// fromJsonData insists on four.
struct WirePatch {
  std::int64_t id, row, col, dv8;
  std::string role;
  double percent;
  std::vector<double> rect;
  std::string note;
};

// The file's own shape, decoded in full before any check (so a missing key is
// reported before a wrong format).
struct Wire {
  std::string format;
  std::int64_t version = 0;
  std::optional<std::int64_t> seed;
  std::vector<std::string> files;
  // Held as a list of whatever length the file has; fromJsonData requires exactly two entries and
  // takes them as rows, then columns.
  std::vector<std::int64_t> gridCells;
  std::vector<std::vector<std::int64_t>> fiducialCells;
  double sampleFraction = 0, cellPitch = 0;
  std::vector<WirePatch> patches;
};

std::vector<std::int64_t> integers(const nlohmann::json& value, const std::string& path) {
  std::vector<std::int64_t> result;
  const auto& list = cj::array(value, path);
  for (std::size_t i = 0; i < list.size(); ++i) result.push_back(cj::integer(list[i], cj::index(path, i)));
  return result;
}

Wire decode(const std::vector<std::uint8_t>& bytes) {
  const nlohmann::json doc = cj::parse(bytes);
  cj::expectObject(doc, "");
  Wire w;
  w.format = cj::text(cj::required(doc, "format", ""), "format");
  w.version = cj::integer(cj::required(doc, "version", ""), "version");
  // The generator and image sections are optional, and so is each key read from them. Without a
  // seed w.seed stays empty, which keeps a file with no seed distinct from one whose seed is 0.
  if (const auto* generator = cj::optional(doc, "generator")) {
    cj::expectObject(*generator, "generator");
    // The script text is read and then dropped, as image.ppi is further down: Wire has no field
    // for either, so neither reaches the finished reference.
    if (const auto* script = cj::optional(*generator, "script")) cj::text(*script, "generator.script");
    if (const auto* seed = cj::optional(*generator, "seed")) w.seed = cj::integer(*seed, "generator.seed");
  }
  if (const auto* image = cj::optional(doc, "image")) {
    cj::expectObject(*image, "image");
    if (const auto* files = cj::optional(*image, "files")) {
      const auto& list = cj::array(*files, "image.files");
      for (std::size_t i = 0; i < list.size(); ++i) w.files.push_back(cj::text(list[i], cj::index("image.files", i)));
    }
    if (const auto* ppi = cj::optional(*image, "ppi")) cj::number(*ppi, "image.ppi");
  }
  const auto& geometry = cj::required(doc, "geometry", "");
  cj::expectObject(geometry, "geometry");
  w.gridCells = integers(cj::required(geometry, "grid_cells", "geometry"), "geometry.grid_cells");
  if (const auto* corners = cj::optional(geometry, "corner_fiducials")) {
    cj::expectObject(*corners, "geometry.corner_fiducials");
    if (const auto* cells = cj::optional(*corners, "cells")) {
      const std::string path = "geometry.corner_fiducials.cells";
      const auto& list = cj::array(*cells, path);
      for (std::size_t i = 0; i < list.size(); ++i) w.fiducialCells.push_back(integers(list[i], cj::index(path, i)));
    }
  }
  const auto& normalized = cj::required(geometry, "normalized", "geometry");
  cj::expectObject(normalized, "geometry.normalized");
  w.sampleFraction = cj::number(cj::required(normalized, "sample_fraction_of_cell", "geometry.normalized"),
                                "geometry.normalized.sample_fraction_of_cell");
  w.cellPitch = cj::number(cj::required(normalized, "cell_pitch_norm", "geometry.normalized"),
                           "geometry.normalized.cell_pitch_norm");
  const auto& patches = cj::array(cj::required(doc, "patches", ""), "patches");
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const auto& item = patches[i];
    // This path identifies the patch by its position in the list, since its id has not been
    // decoded yet.
    const std::string at = cj::index("patches", i);
    cj::expectObject(item, at);
    WirePatch p;
    p.id = cj::integer(cj::required(item, "id", at), cj::join(at, "id"));
    p.role = cj::text(cj::required(item, "role", at), cj::join(at, "role"));
    p.row = cj::integer(cj::required(item, "row", at), cj::join(at, "row"));
    p.col = cj::integer(cj::required(item, "col", at), cj::join(at, "col"));
    p.percent = cj::number(cj::required(item, "percent", at), cj::join(at, "percent"));
    p.dv8 = cj::integer(cj::required(item, "dv8", at), cj::join(at, "dv8"));
    const std::string rectAt = cj::join(at, "sample_rect_norm");
    const auto& rect = cj::array(cj::required(item, "sample_rect_norm", at), rectAt);
    for (std::size_t k = 0; k < rect.size(); ++k) p.rect.push_back(cj::number(rect[k], cj::index(rectAt, k)));
    if (const auto* note = cj::optional(item, "note")) p.note = cj::text(*note, cj::join(at, "note"));
    w.patches.push_back(std::move(p));
  }
  return w;
}

std::string number(double v) { return platform::shortestDescription(v); }

}  // namespace

// The constructor is private, so new errors are built through these factories. Each puts the full
// sentence in what() and the bare value in the payload fields, so a caller can use the value
// without parsing the message.
RefError RefError::notJSON(const std::string& underlyingDescription) {
  RefError e(Kind::notJSON, "Not a readable JSON reference file: " + underlyingDescription);
  e.text = underlyingDescription;
  return e;
}

RefError RefError::wrongFormat(const std::string& found) {
  RefError e(Kind::wrongFormat, "Not a calibration target reference file (format was " + quoted(found) + ")");
  e.text = found;
  return e;
}

// The payload here is the three numbers, and text stays empty. A found version of 3 with a
// supported range of 2 to 2 reads "Reference file version 3 is not supported (this build reads
// 2-2)".
RefError RefError::unsupportedVersion(std::int64_t found, std::int64_t lowest, std::int64_t highest) {
  RefError e(Kind::unsupportedVersion, fmt::format("Reference file version {} is not supported (this build reads {}-{})",
                                                found, lowest, highest));
  e.found = found;
  e.lowest = lowest;
  e.highest = highest;
  return e;
}

RefError RefError::missingField(const std::string& field) {
  RefError e(Kind::missingField, "Reference file is missing the required field " + quoted(field));
  e.text = field;
  return e;
}

RefError RefError::malformedField(const std::string& field, const std::string& reason) {
  RefError e(Kind::malformedField, "Reference file field " + quoted(field) + " is malformed: " + reason);
  e.text = field;
  e.reason = reason;
  return e;
}

RefError RefError::inconsistentGeometry(const std::string& detail) {
  RefError e(Kind::inconsistentGeometry, "Reference file geometry is inconsistent: " + detail);
  e.text = detail;
  return e;
}

VLNCalibrationTargetReference VLNCalibrationTargetReference::fromJsonData(const std::vector<std::uint8_t>& jsonData,
                                                                          const std::optional<std::string>& name) {
  Wire w;
  // Only platform::DecodingError is translated to notJSON; an exception of another type leaves
  // decode unchanged.
  try {
    w = decode(jsonData);
  } catch (const platform::DecodingError& e) {
    throw RefError::notJSON(e.what());
  }
  // Format goes before version because a version number means nothing until the file is known to
  // be of this format.
  if (w.format != expectedFormat) throw RefError::wrongFormat(w.format);
  if (!supportedVersions.contains(w.version))
    throw RefError::unsupportedVersion(w.version, supportedVersions.lowest, supportedVersions.highest);
  // The constructor call at the end indexes gridCells[0] and gridCells[1], which is valid only
  // because of this check.
  if (w.gridCells.size() != 2)
    throw RefError::malformedField("geometry.grid_cells", fmt::format("expected two entries, found {}", w.gridCells.size()));
  std::vector<GridPosition> fiducials;
  // An entry that is not a row and column pair is left out rather than failing the read, so the
  // result may hold fewer fiducial cells than the file lists.
  for (const auto& cell : w.fiducialCells)
    if (cell.size() == 2) fiducials.push_back({cell[0], cell[1]});
  std::vector<VLNCalibrationPatch> patches;
  patches.reserve(w.patches.size());
  for (const auto& p : w.patches) {
    const auto role = patchRoleFromText(p.role);
    // The number in brackets is the patch's id here, whereas the paths built in decode use its
    // position in the list.
    if (!role) throw RefError::malformedField(fmt::format("patches[{}].role", p.id), "unknown role " + quoted(p.role));
    // This must come before the rectangle is built below, which reads p.rect[0] to p.rect[3]
    // without a bounds check.
    if (p.rect.size() != 4)
      throw RefError::malformedField(fmt::format("patches[{}].sample_rect_norm", p.id),
                                  fmt::format("expected four numbers, found {}", p.rect.size()));
    patches.emplace_back(p.id, *role, p.row, p.col, p.percent, p.dv8, VLNRect{p.rect[0], p.rect[1], p.rect[2], p.rect[3]},
                         p.note);
  }
  std::string referenceName = "Calibration target";
  if (name) referenceName = *name;
  else if (!w.files.empty()) referenceName = w.files.front();
  return VLNCalibrationTargetReference(referenceName, w.format, w.version, w.seed, w.gridCells[0], w.gridCells[1],
                                       w.sampleFraction, w.cellPitch, std::move(fiducials), std::move(patches));
}

VLNCalibrationTargetReference VLNCalibrationTargetReference::fromContentsOf(const std::filesystem::path& url) {
  const auto bytes = platform::readFile(url);
  // The stem is passed as the overriding name, so it wins over the names in image.files. A file
  // called target.v2.json gives "target.v2".
  return fromJsonData(bytes, url.stem().string());
}

std::filesystem::path VLNCalibrationTargetReference::defaultResourceFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // The first parent_path drops the executable's name and the second drops its folder, so
  // /usr/bin/tool gives /usr/share/velinor. If the link cannot be read the result is an empty
  // path, which bundled treats as having no resources.
  return exe.parent_path().parent_path() / "share" / "velinor";
}

std::optional<VLNCalibrationTargetReference> VLNCalibrationTargetReference::bundled(
    const std::string& named, const std::optional<std::filesystem::path>& in) {
  const std::filesystem::path folder = in ? *in : defaultResourceFolder();
  if (folder.empty()) return std::nullopt;
  const auto file = folder / (named + ".json");
  std::error_code ec;
  // The error_code overload reports a missing file or a failed lookup as false instead of
  // throwing. Once the file is found, failures to read or decode it still throw from
  // fromContentsOf.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return fromContentsOf(file);
}

void VLNCalibrationTargetReference::validate(double rectTolerance) const {
  if (format != expectedFormat) throw RefError::wrongFormat(format);
  if (!supportedVersions.contains(version))
    throw RefError::unsupportedVersion(version, supportedVersions.lowest, supportedVersions.highest);
  // At least two columns are needed for the pitch below, which divides by gridCols - 1.
  if (gridRows < 2 || gridCols < 2)
    throw RefError::inconsistentGeometry(fmt::format("grid must be at least 2x2, got {}x{}", gridRows, gridCols));
  std::int64_t cells = 0;
  // Signed overflow is undefined in C++, so the builtin reports a product that does not fit in 64
  // bits instead of computing it blindly.
  if (__builtin_mul_overflow(gridRows, gridCols, &cells))
    throw RefError::inconsistentGeometry(
        fmt::format("grid of {}x{} cells is too large, found {} patches", gridRows, gridCols, patches.size()));
  // Together with the bounds and duplicate checks in the loop, an equal count proves that every
  // cell has exactly one patch.
  if (cells != patchCount())
    throw RefError::inconsistentGeometry(fmt::format("expected {} patches, found {}", cells, patches.size()));
  // The pitch follows from the columns alone: the centres of the first and last columns are 1
  // apart, so 18 columns give 1/17, about 0.0588. Rows use the same pitch, so a grid with more
  // rows than columns extends past 1 in y.
  const double e = 1.0 / static_cast<double>(gridCols - 1);
  // Written as a negated comparison so that a NaN pitch, for which every comparison is false, is
  // rejected too. The sample fraction and drift checks below use the same form.
  if (!(std::abs(cellPitchNorm - e) < 1e-6))
    throw RefError::inconsistentGeometry("cell pitch " + number(cellPitchNorm) + " does not match 1/(gridCells-1) = " +
                                      number(e));
  if (!(sampleFractionOfCell > 0 && sampleFractionOfCell <= 1))
    throw RefError::inconsistentGeometry("sample fraction " + number(sampleFractionOfCell) + " is outside 0...1");
  std::unordered_set<GridPosition> seen;
  for (const auto& p : patches) {
    if (p.row < 0 || p.row >= gridRows || p.col < 0 || p.col >= gridCols)
      throw RefError::inconsistentGeometry(fmt::format("patch {} sits outside the grid at ({}, {})", p.id, p.row, p.col));
    // insert reports false in second when the cell is already present. The set relies on the
    // std::hash specialization for GridPosition in the reference's header.
    if (!seen.insert({p.row, p.col}).second)
      throw RefError::inconsistentGeometry(fmt::format("two patches share cell ({}, {})", p.row, p.col));
    if (p.dv8 < 0 || p.dv8 > 255)
      throw RefError::inconsistentGeometry(fmt::format("patch {} has device value {} outside 0...255", p.id, p.dv8));
    const VLNRect d = derivedNormalizedRect(p.row, p.col);
    const VLNRect& r = p.normalizedRect;
    // Widths and heights are compared by magnitude, so a width of -0.04 matches a derived 0.04,
    // while x and y are compared with their signs.
    const double diffs[] = {std::abs(r.x - d.x), std::abs(r.y - d.y), std::abs(std::abs(r.width) - std::abs(d.width)),
                            std::abs(std::abs(r.height) - std::abs(d.height))};
    double drift = 0;
    // Keeps the largest difference but lets a NaN stick: std::max(drift, diff) would return drift
    // when diff is NaN and so hide a bad coordinate.
    for (double diff : diffs) drift = (std::isnan(diff) || std::isnan(drift)) ? std::nan("") : std::max(drift, diff);
    if (!(drift <= rectTolerance))
      throw RefError::inconsistentGeometry(fmt::format("patch {} normalized rect drifts {} from the derived rect", p.id,
                                                    number(drift)));
  }
}

}  // namespace shared
