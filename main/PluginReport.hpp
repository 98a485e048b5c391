#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The key=value wire format the Lightroom plug-in reads from standard output:
// one line per key, in the fixed key order, values escaped onto one line.
class PluginReport {
 public:
  // Declaration order is line order on the wire.
  enum class Key {
    status, error, outcome, headline, report, conditionCode, conditionName, curveVersion,
    chartExport, presetPath, presetName, baseName, proofPresetName, uncorrectedPresetName,
    captureSettings, processVersion, controlPoints, fitInEightBitSteps, toneErrorLightness,
    rangeNow, rangeWhenSolved, detectionLimit, noiseFloor, helperVersion, helperPath,
    ledgerPath, presetFolderExists, presetFolderPath
  };
  using Report = std::map<Key, std::string>;

  static const std::vector<Key>& allCases();
  static std::string rawValue(Key key);
  // Exact, case-sensitive.
  static std::optional<Key> keyFromRawValue(std::string_view raw);

  static std::string encode(const Report& report);
  static std::string escape(std::string_view value);
  // Lines end at LF, CR or CR-LF only: the encoder leaves other separators
  // (U+2028, NEL, VT, FF) inside values, so they must not end a line here.
  static Report decode(std::string_view text);
  static std::string unescape(std::string_view escaped);
  static std::string failure(std::string_view message);
};

}  // namespace tool
