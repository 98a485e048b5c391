/*
 * Gives the profile tests a way to read ICC bytes without the builders' own code, sample ramps to
 * build from, and checks that run outside tools. A profile is either picked apart in memory
 * through its tag directory or written to the temporary home and passed to the tools by path. Tool
 * input also goes through files there under fixed names, so each call writes its input just before
 * the run that reads it.
 */
#pragma once
// Reading back ICC bytes and checking profiles with iccdump, xicclu and transicc.
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"

#include "CurveFilesToolSupport.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>

namespace curvefiles_test {

// ICC numbers are big-endian. The at() access throws past the end, so a wrong offset fails the
// test instead of reading stray memory.
inline std::uint32_t u32(const app::ICCBytes& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) | (std::uint32_t{b.at(at + 2)} << 8) |
         b.at(at + 3);
}
inline std::uint16_t u16(const app::ICCBytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

struct TagEntry {
  std::string sig;
  std::uint32_t offset, size;
};

// The tag count is at byte 128 and the entries of 12 bytes follow from 132: signature, offset,
// size. Entries keep their file order, and aliases appear as separate entries with equal offsets.
inline std::vector<TagEntry> tagDirectory(const app::ICCBytes& profile) {
  std::vector<TagEntry> entries;
  const std::uint32_t count = u32(profile, 128);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 132 + 12 * i;
    entries.push_back({std::string(profile.begin() + static_cast<long>(at), profile.begin() + static_cast<long>(at) + 4),
                       u32(profile, at + 4), u32(profile, at + 8)});
  }
  return entries;
}

inline std::filesystem::path writeProfile(const app::ICCBytes& profile, const std::string& name) {
  const auto file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, profile);
  return file;
}

// iccdump -v3 reads it without complaint, and transicc takes it as an output.
inline void expectToolsAccept(const std::filesystem::path& file) {
  const auto dump = runTool("iccdump", {"-v3", file.string()});
  EXPECT_EQ(dump.exitStatus, 0) << dump.standardOutput << dump.standardError;
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_EQ(dump.standardOutput.find("rror"), std::string::npos) << dump.standardOutput.substr(0, 2000);
  EXPECT_EQ(dump.standardError.find("rror"), std::string::npos) << dump.standardError;
  const auto input = testsupport::temporaryHome() / "lab-in.txt";
  platform::writeFileAtomically(input, std::string("50 0 0\n100 0 0\n"));
  const auto trans = runToolWithInput("transicc", {"-n", "-i", "*Lab", "-o", file.string()}, input);
  EXPECT_EQ(trans.exitStatus, 0) << trans.standardOutput << trans.standardError;
  EXPECT_EQ(trans.standardError.find("rror"), std::string::npos) << trans.standardError;
  // The same numbers now serve as device values. Their result is not compared; the run only has to
  // succeed.
  const auto back = runToolWithInput("transicc", {"-n", "-i", file.string(), "-o", "*Lab"}, input);
  EXPECT_EQ(back.exitStatus, 0) << back.standardError;
}

// The Lab xicclu finds for a device value (perceptual, forward: A2B0).
inline std::array<double, 3> xiccluLab(const std::filesystem::path& profile, const std::string& device) {
  const auto input = testsupport::temporaryHome() / "device-in.txt";
  platform::writeFileAtomically(input, device + "\n");
  const auto result = runToolWithInput("xicclu", {"-v0", "-ff", "-ip", "-pl", profile.string()}, input);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  // Starting from NaN makes a later expectLab fail too when the tool printed too few numbers.
  std::array<double, 3> lab{NAN, NAN, NAN};
  std::istringstream words(result.standardOutput);
  std::vector<double> numbers;
  std::string word;
  while (words >> word)
    if (const auto v = platform::parseDouble(word)) numbers.push_back(*v);
  // Takes the last three numbers, so that anything printed before the result is skipped.
  if (numbers.size() >= 3) std::copy(numbers.end() - 3, numbers.end(), lab.begin());
  else ADD_FAILURE() << result.standardOutput;
  return lab;
}

inline void expectLab(const std::array<double, 3>& lab, double L, double a, double b, double tolerance = 0.05) {
  EXPECT_NEAR(lab[0], L, tolerance);
  EXPECT_NEAR(lab[1], a, tolerance);
  EXPECT_NEAR(lab[2], b, tolerance);
}

// Darkest first, paper last; a little warm.
inline std::vector<shared::CIELab> grayRamp(int count = 21, double paperL = 95.0) {
  std::vector<shared::CIELab> ramp;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / (count - 1);
    ramp.emplace_back(18 + (paperL - 18) * t * t, 0.5 + 0.5 * t, 2 - t);
  }
  return ramp;
}

}  // namespace curvefiles_test
