#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The words with the separator between them.
inline std::string joinedText(const std::vector<std::string>& words, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += separator;
    text += words[i];
  }
  return text;
}

}  // namespace app
