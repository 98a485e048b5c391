#pragma once
#include <stdexcept>
#include <string>

namespace platform {

// The base of every error the system throws. what() is a full sentence for the
// user; subclasses carry a Kind and the fields that matter.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A document that does not decode: a key missing, a value of the wrong type,
// bytes that are not the format. The message names the key where there is one.
class DecodingError : public Error {
 public:
  enum class Kind { dataCorrupted, keyNotFound, typeMismatch, valueNotFound };
  DecodingError(Kind kind, std::string key, const std::string& message)
      : Error(message), kind_(kind), key_(std::move(key)) {}
  Kind kind() const { return kind_; }
  const std::string& key() const { return key_; }

 private:
  Kind kind_;
  std::string key_;
};

}  // namespace platform
