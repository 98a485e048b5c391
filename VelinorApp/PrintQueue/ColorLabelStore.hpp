#pragma once
#include "platform/core/UserDefaults.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace app {

// The seven colour labels of the print history (1 to 7; 0 is none): fixed
// colours, default names and the user's names, kept in the settings under
// "SorvaneColorLabelNames" as a map from the label's decimal text to its name.
class ColorLabelStore {
 public:
  struct Color {
    double red, green, blue;
    friend bool operator==(const Color&, const Color&) = default;
  };

  ColorLabelStore() = delete;
  static constexpr int count = 7;
  static constexpr const char* defaultsKey = "SorvaneColorLabelNames";

  static std::optional<Color> color(std::int64_t label);
  // Empty for 0 and anything out of range.
  static std::string defaultName(std::int64_t label);
  static std::optional<std::string> customName(std::int64_t label,
                                               platform::UserDefaults& defaults = platform::UserDefaults::standard());
  // "None" out of range; else the custom name, else the default.
  static std::string name(std::int64_t label, platform::UserDefaults& defaults = platform::UserDefaults::standard());
  // Trimmed; an empty name removes the entry. Out of range does nothing.
  static void setName(const std::optional<std::string>& name, std::int64_t label,
                      platform::UserDefaults& defaults = platform::UserDefaults::standard());
  // The stored map as it is; empty when it is not a map of texts.
  static std::map<std::string, std::string> customNames(
      platform::UserDefaults& defaults = platform::UserDefaults::standard());
  // Adds the non-empty names whose keys are not stored yet; never overwrites.
  static void mergeCustomNames(const std::map<std::string, std::string>& names,
                               platform::UserDefaults& defaults = platform::UserDefaults::standard());
};

}  // namespace app
