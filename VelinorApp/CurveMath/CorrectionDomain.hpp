#pragma once
// Which side of inversion a correction curve applies to, how that travels with
// a curve (a marker line in the file, a per-file memory in the user
// defaults), and the conversion of a curve from one side to the other.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class CorrectionDomain { positive, negative };

std::string rawValue(CorrectionDomain domain);
std::string displayName(CorrectionDomain domain);
std::string explanation(CorrectionDomain domain);
// None for any string but "positive" and "negative".
std::optional<CorrectionDomain> correctionDomainFromRawValue(std::string_view raw);
const std::vector<CorrectionDomain>& allCorrectionDomains();

// JSON: the raw value; decoding any other value throws platform::DecodingError.
void to_json(nlohmann::json& json, CorrectionDomain domain);
void from_json(const nlohmann::json& json, CorrectionDomain& domain);

namespace CorrectionDomainMarker {
// "# VLN-DOMAIN: negative\n".
std::string line(CorrectionDomain domain);
// The domain of the first marker line naming a known value; none without one.
std::optional<CorrectionDomain> scan(std::string_view text);
}  // namespace CorrectionDomainMarker

// Entries keyed by the file's path standardised lexically ("." and ".."
// removed, links not resolved), under "CorrectionDomainByPath" in the standard
// user defaults. A stored value that is not a dictionary of strings counts as
// empty.
namespace CorrectionDomainMemory {
std::optional<CorrectionDomain> domain(const std::filesystem::path& file);
std::optional<CorrectionDomain> domain(std::optional<CorrectionDomain> given, const std::filesystem::path& file);
void remember(CorrectionDomain domain, const std::filesystem::path& file);
void forget(const std::filesystem::path& file);
// The key a file's entry is stored under.
std::string standardizedPath(const std::filesystem::path& file);
}  // namespace CorrectionDomainMemory

// Curves on a 0 ... 100 scale.
namespace CorrectionCurveOrientation {
// output[k] = 100 - input[n - 1 - k]; fewer than two values come back unchanged.
std::vector<double> flipped(const std::vector<double>& curve);
std::vector<double> forNegative(const std::vector<double>& curve, CorrectionDomain domain);
std::vector<double> forPositive(const std::vector<double>& curve, CorrectionDomain domain);
}  // namespace CorrectionCurveOrientation

}  // namespace app
