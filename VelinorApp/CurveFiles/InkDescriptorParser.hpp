#pragma once
// QuadToneRIP ink-descriptor files: key=value lines, "#" comments.
#include "platform/core/Presenters.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {

class InkDescriptorParser {
 public:
  std::optional<std::string> fileName;
  // The file's text, or "Error reading file: ..." when it could not be read
  // (which is then parsed like content).
  std::optional<std::string> rawFileContents;
  // Keys in lower case; values with "," made ".", lower case except "printer".
  std::optional<std::map<std::string, std::string>> settings;

  static InkDescriptorParser read(const std::filesystem::path& file);
  // The same from bytes already read.
  static InkDescriptorParser read(std::span<const std::uint8_t> bytes, const std::string& fileName);
  static std::map<std::string, std::string> parse(const std::string& text);
  // A modal open panel for one file of the types; none when cancelled.
  static std::optional<std::filesystem::path> chooseFile(const std::vector<std::string>& allowedTypes,
                                                         const std::optional<std::string>& title,
                                                         platform::FilePanelPresenter* presenter = nullptr);
};

struct InkSetting {
  std::string ink;
  double limit = 0;
  double value = 0;
  bool operator==(const InkSetting&) const = default;
};

struct CurveSetting {
  double highLight = 0;
  double shadow = 0;
  double gamma = 0;
  std::vector<std::pair<double, double>> curve;
  std::optional<std::string> curveULR;
};

class InkDescriptorSettings {
 public:
  explicit InkDescriptorSettings(const InkDescriptorParser& parser);

  // More gray parts than this are not read: real ink sets have a handful.
  static constexpr int maxGrayParts = 64;

  std::map<std::string, std::string> settings;
  std::optional<std::vector<InkSetting>> grayInks;
  std::optional<std::vector<InkSetting>> toner1Inks;
  std::optional<std::vector<InkSetting>> toner2Inks;
  std::optional<CurveSetting> grayCurveSettings;
  std::optional<CurveSetting> toner1CurveSettings;
  std::optional<CurveSetting> toner2CurveSettings;
};

}  // namespace app
