/*
 * Locates the fixture files of these tests and builds a MeasurementFile directly from text,
 * without touching the disk.
 */
#pragma once

#include "VelinorApp/Linearization/MeasurementFile.hpp"
#include "platform/core/Text.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <filesystem>
#include <string>

namespace measurementwindows_test {

inline std::filesystem::path fixture(const std::string& name) {
  return testsupport::fixturesDir() / "measurementwindows" / name;
}
inline std::filesystem::path sharedFixture(const std::string& name) {
  return testsupport::fixturesDir() / "measurement" / name;
}

// A file as the loaders make it, from text written here.
inline app::MeasurementFile fileOf(const std::string& name, const std::string& text) {
  app::MeasurementFile file;
  file.filename = name;
  // The text goes straight to the splitter, with no decoding or space stripping beforehand.
  file.measurementData = platform::splitLinesLF(text);
  // The comparison is case-sensitive, so a test wanting CSV passes a lowercase extension.
  file.isCSV = name.ends_with(".csv");
  return file;
}

}  // namespace measurementwindows_test
