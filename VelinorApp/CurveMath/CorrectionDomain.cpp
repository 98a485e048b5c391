/*
 * Converts a correction domain to and from text, and finds the domain belonging to a curve file. A
 * marker line carries it inside the text, while a dictionary in the user defaults carries it by
 * path; both use the raw value, so changing that spelling would orphan stored entries and written
 * markers. The orientation helpers use the domain to decide whether a curve must be flipped for
 * the side it is wanted on.
 */
#include "VelinorApp/CurveMath/CorrectionDomain.hpp"

#include "platform/core/Error.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/UserDefaults.hpp"

#include <nlohmann/json.hpp>

#include <map>

namespace app {

namespace {

constexpr const char* kMemoryKey = "CorrectionDomainByPath";
// Must stay upper case: startsWithMarker raises only the letters of the line before comparing.
constexpr std::string_view kMarkerPrefix = "# VLN-DOMAIN:";

std::string trimHorizontal(std::string_view text) { return platform::trimCharacters(text, " \t"); }

// The prefix is ASCII, so comparing its bytes ignoring ASCII case never cuts a
// character in two when the prefix is dropped.
bool startsWithMarker(std::string_view line) {
  // Guards the indexing below, and also the substr in scan, which drops this many characters after
  // a match.
  if (line.size() < kMarkerPrefix.size()) return false;
  for (std::size_t i = 0; i < kMarkerPrefix.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kMarkerPrefix[i]) return false;
  }
  return true;
}

std::map<std::string, std::string> readMemory() {
  std::map<std::string, std::string> memory;
  const auto stored = platform::UserDefaults::standard().dictionaryValue(kMemoryKey);
  if (!stored || !stored->is_object()) return memory;
  for (const auto& [path, value] : stored->items()) {
    // One value that is not a string discards the entries already read too, so the next remember
    // or forget stores a dictionary without them.
    if (!value.is_string()) return {};
    memory[path] = value.get<std::string>();
  }
  return memory;
}

// Replaces the whole stored dictionary, so callers must start from readMemory to keep the other
// files' entries.
void writeMemory(const std::map<std::string, std::string>& memory) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [path, value] : memory) json[path] = value;
  platform::UserDefaults::standard().set(kMemoryKey, json);
}

}  // namespace

std::string rawValue(CorrectionDomain domain) { return domain == CorrectionDomain::positive ? "positive" : "negative"; }

std::string displayName(CorrectionDomain domain) {
  return domain == CorrectionDomain::positive ? "Positive" : "Negative";
}

std::string explanation(CorrectionDomain domain) {
  return domain == CorrectionDomain::positive ? "Applied to the positive image, before it is inverted."
                                              : "Applied to the finished negative, after inversion.";
}

// The match is exact and case-sensitive; scan lowercases its text first, whereas JSON and
// remembered values are compared as stored.
std::optional<CorrectionDomain> correctionDomainFromRawValue(std::string_view raw) {
  if (raw == "positive") return CorrectionDomain::positive;
  if (raw == "negative") return CorrectionDomain::negative;
  return std::nullopt;
}

const std::vector<CorrectionDomain>& allCorrectionDomains() {
  static const std::vector<CorrectionDomain> all{CorrectionDomain::positive, CorrectionDomain::negative};
  return all;
}

void to_json(nlohmann::json& json, CorrectionDomain domain) { json = rawValue(domain); }

// The target is assigned only after both checks, so it keeps its value when decoding throws.
void from_json(const nlohmann::json& json, CorrectionDomain& domain) {
  if (!json.is_string())
    throw platform::DecodingError(platform::DecodingError::Kind::typeMismatch, "",
                                  "The correction domain is not a string.");
  const auto decoded = correctionDomainFromRawValue(json.get<std::string>());
  if (!decoded)
    throw platform::DecodingError(platform::DecodingError::Kind::dataCorrupted, "",
                                  "Cannot initialize CorrectionDomain from invalid String value " +
                                      json.get<std::string>());
  domain = *decoded;
}

namespace CorrectionDomainMarker {

// Ends in its own line break, so curve text can follow directly, and scan reads the result back to
// the same domain.
std::string line(CorrectionDomain domain) { return std::string(kMarkerPrefix) + " " + rawValue(domain) + "\n"; }

std::optional<CorrectionDomain> scan(std::string_view text) {
  for (const std::string& rawLine : platform::splitLines(text, platform::CRLF::twoBreaks)) {
    const std::string trimmed = trimHorizontal(rawLine);
    // Indentation and letter case do not matter: "  # vln-domain:  Negative" is trimmed, matched
    // and read as "negative". The single space after the # is part of the prefix and is required.
    if (!startsWithMarker(trimmed)) continue;
    const std::string rest = platform::lowercased(trimHorizontal(std::string_view(trimmed).substr(kMarkerPrefix.size())));
    // A marker with an unknown value does not end the search; a later valid one still counts.
    if (auto domain = correctionDomainFromRawValue(rest)) return domain;
  }
  return std::nullopt;
}

}  // namespace CorrectionDomainMarker

namespace CorrectionDomainMemory {

std::string standardizedPath(const std::filesystem::path& file) {
  // Normalising keeps a trailing slash, so "/a/./b/../c/" becomes "/a/c/" and the loop below makes
  // it "/a/c". A lone "/" stays. Every reader and writer of the memory must use this key, or
  // entries would be missed.
  std::string path = file.lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<CorrectionDomain> domain(const std::filesystem::path& file) {
  const auto memory = readMemory();
  const auto found = memory.find(standardizedPath(file));
  if (found == memory.end()) return std::nullopt;
  // A remembered string that names no domain gives none, the same as having no entry.
  return correctionDomainFromRawValue(found->second);
}

// An explicitly given domain wins, and the stored memory is then not read at all.
std::optional<CorrectionDomain> domain(std::optional<CorrectionDomain> given, const std::filesystem::path& file) {
  return given ? given : domain(file);
}

void remember(CorrectionDomain value, const std::filesystem::path& file) {
  auto memory = readMemory();
  memory[standardizedPath(file)] = rawValue(value);
  writeMemory(memory);
}

void forget(const std::filesystem::path& file) {
  auto memory = readMemory();
  // Erasing a key that is absent does nothing, so forgetting an unknown file is harmless.
  memory.erase(standardizedPath(file));
  writeMemory(memory);
}

}  // namespace CorrectionDomainMemory

namespace CorrectionCurveOrientation {

std::vector<double> flipped(const std::vector<double>& curve) {
  if (curve.size() < 2) return curve;
  std::vector<double> result(curve.size());
  // Reverses the order and complements the values: {0, 30, 100} becomes {0, 70, 100}. Both are
  // needed, since inversion swaps the input ends as well as the output ends; applying it twice
  // restores the curve.
  for (std::size_t k = 0; k < curve.size(); ++k) result[k] = 100 - curve[curve.size() - 1 - k];
  return result;
}

// Flips only a curve made for the other side; forPositive is the mirror image, so passing the
// wrong domain flips a curve that already fits.
std::vector<double> forNegative(const std::vector<double>& curve, CorrectionDomain domain) {
  return domain == CorrectionDomain::negative ? curve : flipped(curve);
}

std::vector<double> forPositive(const std::vector<double>& curve, CorrectionDomain domain) {
  return domain == CorrectionDomain::positive ? curve : flipped(curve);
}

}  // namespace CorrectionCurveOrientation

}  // namespace app
