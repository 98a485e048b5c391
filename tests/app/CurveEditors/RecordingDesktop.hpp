#pragma once
// A desktop that records the folders opened and the files revealed.
#include "VelinorApp/CurveFiles/CurveFilesDesktop.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace curveeditors_test {

struct RecordingDesktop : app::CurveFilesDesktop {
  std::vector<std::filesystem::path> opened, revealed;
  bool revealFile(const std::filesystem::path& file) override {
    revealed.push_back(file);
    return true;
  }
  bool openPath(const std::filesystem::path& path) override {
    opened.push_back(path);
    return true;
  }
  bool openURL(const std::string&) override { return true; }
};

}  // namespace curveeditors_test
