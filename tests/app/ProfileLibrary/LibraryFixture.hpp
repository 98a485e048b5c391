#pragma once
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "platform/core/Files.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace librarytest {

// Library files written by the shared encoders into the profiles folder of
// the test's home.
inline std::filesystem::path folder() { return *shared::SorvaneChromeProfileLibrary::profilesFolder(); }

inline std::vector<double> ramp(std::size_t n, double top) {
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = top * static_cast<double>(i) / static_cast<double>(n - 1);
  return values;
}

inline std::filesystem::path chromeProfile(const std::string& file, std::optional<std::string> printer,
                                           shared::SorvaneChromeProfile::Kind kind =
                                               shared::SorvaneChromeProfile::Kind::correction) {
  shared::SorvaneChromeProfile profile;
  profile.profileName = "Profile" + std::to_string(file.size());
  profile.printer = std::move(printer);
  profile.kind = kind;
  profile.createdISO8601 = "2026-01-02T03:04:05Z";
  profile.softProofLab = {{95, 0, 2}, {50, 0, 1}, {12, 0, 0}};
  if (kind == shared::SorvaneChromeProfile::Kind::quad) {
    profile.quadCurves = std::vector<std::vector<double>>{ramp(256, 40000), ramp(256, 20000)};
    profile.inkList = std::vector<std::string>{"# K Curve", "# LK Curve"};
  } else {
    profile.correctionCurve = ramp(256, 100);
  }
  const auto path = folder() / (file + ".sch");
  shared::SorvaneChromeProfileLibrary::write(profile, path);
  return path;
}

inline std::filesystem::path process(const std::string& file, std::optional<std::string> notes = std::nullopt) {
  shared::SDNProcessFile sdn;
  sdn.correctionCurveType = "negative";
  sdn.sourceFileName = "wedge.txt";
  sdn.paper = "Arches";
  sdn.notes = std::move(notes);
  sdn.targetCIELab = std::vector<shared::CIELab>{{96, 0, 0}, {20, 0, 0}};
  sdn.correctionCurveArray = ramp(256, 100);
  const auto path = folder() / file;
  platform::writeFileAtomically(path, sdn.encode());
  return path;
}

inline std::filesystem::path component(const std::string& file, std::size_t curves = 7) {
  app::VLNInkComponent component;
  component.inkList = {"K", "LK"};
  for (std::size_t i = 0; i < curves; ++i) component.quad.push_back(ramp(256, 65535.0 / static_cast<double>(i + 1)));
  component.lab = {{50, 1, 2}, {40, 3}};
  component.notes = "Warm carbon";
  const auto path = folder() / file;
  platform::writeFileAtomically(path, component.toJSON().dump());
  return path;
}

inline std::filesystem::path text(const std::string& file, const std::string& content) {
  const auto path = folder() / file;
  platform::writeFileAtomically(path, content);
  return path;
}

}  // namespace librarytest
