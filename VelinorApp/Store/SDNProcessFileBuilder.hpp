#pragma once
#include "VelinorApp/Linearization/SingleChannelLinearizationSnapshot.hpp"
#include "platform/core/Clock.hpp"
#include "shared/formats/SDNProcessFile.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Turns the state of a single-channel linearization into a process file
// (.sdn) and its bytes, for the linearization window's save.
class SDNProcessFileBuilder {
 public:
  // Version 2, created now (UTC, whole seconds, "Z"), named `name` (also the
  // source file name), without printer, paper or notes. Never fails.
  static shared::SDNProcessFile make(const SingleChannelLinearizationSnapshot& model, const std::string& name,
                                     const platform::Clock& clock = platform::Clock::system());

  // The file's bytes from the family's sorted encoder (pretty printed,
  // members sorted), or none when the record cannot be encoded (a number that
  // is not finite). The reason is logged and, when asked, handed back, so the
  // window can tell the user that nothing was saved.
  static std::optional<std::vector<std::uint8_t>> jsonData(const shared::SDNProcessFile& file,
                                                           std::string* error = nullptr);
};

}  // namespace app
