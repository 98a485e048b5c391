#pragma once
#include <optional>
#include <string_view>

namespace app {

// The raw value is written in the line and names the system-log category.
// `export` is a C++ keyword, so that case is `exportCategory`.
enum class VLNLogCategory { linearization, measurement, exportCategory, app, ui };

// "linearization", "measurement", "export", "app", "ui".
std::string_view rawValue(VLNLogCategory category);
// Exactly those five texts; nothing for any other.
std::optional<VLNLogCategory> logCategoryFromRawValue(std::string_view text);

}  // namespace app
