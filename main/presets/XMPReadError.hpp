#pragma once
#include "platform/core/Error.hpp"

#include <filesystem>
#include <string>

namespace tool {

// A preset file that could not be read back: the file failed to read, or it is
// no develop preset.
class XMPReadError : public platform::Error {
 public:
  enum class Kind { unreadable, notAPreset };

  static XMPReadError unreadable(const std::filesystem::path& file, const std::string& underlying);
  static XMPReadError notAPreset(const std::filesystem::path& file, const std::string& reason);

  Kind kind() const { return kind_; }
  const std::filesystem::path& file() const { return file_; }
  // The system's text (unreadable) or the reason (notAPreset).
  const std::string& detail() const { return detail_; }

 private:
  XMPReadError(Kind kind, std::filesystem::path file, std::string detail, const std::string& message)
      : platform::Error(message), kind_(kind), file_(std::move(file)), detail_(std::move(detail)) {}
  Kind kind_;
  std::filesystem::path file_;
  std::string detail_;
};

}  // namespace tool
