#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace shared {

// The one layout of the family's JSON files: pretty printed with two-space
// indents, members sorted by name at every level, numbers in their shortest
// exact form. It is the layout `jq -S .` prints, so a file stays unchanged when
// it passes through jq and diffs stay small.
class SortedJSONWriter {
 public:
  // Throws EncodingError for a number that is not finite or a text that is not
  // UTF-8; nothing is returned then.
  static std::string write(const nlohmann::json& value);
  static std::vector<std::uint8_t> writeBytes(const nlohmann::json& value);

  // A double in its shortest exact decimal form: whole values without a
  // fraction ("1"), an exponent only far from 1 ("1e-05", "1e+17").
  static std::string formatNumber(double value);
};

}  // namespace shared
