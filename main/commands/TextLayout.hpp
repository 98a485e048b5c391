#pragma once
#include <string>
#include <string_view>

namespace tool {

// Column layout of the tool's prose.
namespace TextLayout {

// The text padded with spaces or cut to exactly width characters (code points).
std::string padded(std::string_view text, std::size_t width);

// "s" unless count is 1.
inline const char* plural(long long count) { return count == 1 ? "" : "s"; }

}  // namespace TextLayout
}  // namespace tool
