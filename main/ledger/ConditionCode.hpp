#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The eight-character code people know a print condition by: the first 40 bits
// of its identity in Crockford's base 32, typed back from printed charts with
// the usual misreadings of I, L and O.
namespace ConditionCode {

inline constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t length = 8;

std::string make(const std::vector<std::string>& canonicalFields);
// Fewer than eight symbols when the text ends early or holds a pair that is not hex.
std::string encode(std::string_view hexDigest);
// Upper case, I and L to 1, O to 0, everything outside the alphabet dropped.
std::string normalize(std::string_view typed);
bool matches(std::string_view typed, std::string_view printed);

}  // namespace ConditionCode
}  // namespace tool
