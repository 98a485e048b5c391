#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The absolute `file:` URL text of a path, as the sheet's JSON stores a file
// location: "file://" and the path with every byte outside the URL path
// characters percent-escaped ("/tmp/a b.tif" is "file:///tmp/a%20b.tif").
class FileURL {
 public:
  // Throws shared::EncodingError for a path that is not absolute.
  static std::string encode(const std::filesystem::path& path, const std::string& memberPath = "");
  // The path of a `file:` URL ("file:///p", "file://localhost/p" or "file:/p");
  // none for another scheme, a host, a query or fragment, a character a URL
  // cannot hold, a bad or NUL escape, or a path that is not absolute.
  static std::optional<std::filesystem::path> decode(std::string_view text);
};

}  // namespace app
