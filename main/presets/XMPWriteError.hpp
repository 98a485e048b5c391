#pragma once
#include "platform/core/Error.hpp"

#include <cstdint>
#include <string>

namespace tool {

// A develop preset the writer refuses to build.
class XMPWriteError : public platform::Error {
 public:
  enum class Kind { emptyName, tooManyControlPoints };

  static XMPWriteError emptyName();
  // curve: "master", "red", "green" or "blue".
  static XMPWriteError tooManyControlPoints(std::int64_t count, std::int64_t limit, const std::string& curve);

  Kind kind() const { return kind_; }
  std::int64_t count() const { return count_; }
  std::int64_t limit() const { return limit_; }
  const std::string& curve() const { return curve_; }

 private:
  XMPWriteError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
  Kind kind_;
  std::int64_t count_ = 0;
  std::int64_t limit_ = 0;
  std::string curve_;
};

}  // namespace tool
