#pragma once
#include "platform/core/Error.hpp"

#include <string>

namespace shared {

// A record that cannot be written as JSON: a number that is not finite, or a
// text that is not UTF-8. Nothing is written when it is thrown.
class EncodingError : public platform::Error {
 public:
  enum class Kind { invalidValue };
  EncodingError(std::string path, const std::string& message)
      : platform::Error(message), path_(std::move(path)) {}
  Kind kind() const { return Kind::invalidValue; }
  // Where in the record the value sits, as "member.member[index]".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace shared
