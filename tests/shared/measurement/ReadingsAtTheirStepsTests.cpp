// A 21-step wedge damaged as files get damaged, read by the CGATS and .ti3
// readers as the linearization window does (Correction): no reading lands at
// another step than its own. A blank line is no row where the other rows are
// the count; a count that disagrees with the rows is refused unless device
// values place every reading; a device value without a reading refuses the
// file, naming it.
#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"

#include "tests/shared/measurement/MeasurementTestSupport.hpp"
#include "tests/support/DamagedWedge.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace shared;

namespace {

using Wedge = testsupport::DamagedWedge;
using Format = Wedge::Format;
using Device = Wedge::Device;

std::unique_ptr<MeasurementData> read(const Wedge& wedge) {
  const auto lines = measurementtest::lines(wedge.text());
  std::unique_ptr<MeasurementData> reader;
  if (wedge.format == Format::cgats) {
    auto cgats = std::make_unique<CgatsCIELab>(lines, MeasurementDataUsage::Correction);
    cgats->processMeasurements();
    reader = std::move(cgats);
  } else {
    auto ti3 = std::make_unique<ArgyllCIELab>(lines, MeasurementDataUsage::Correction);
    ti3->processMeasurements();
    reader = std::move(ti3);
  }
  return reader;
}

}  // namespace

TEST(ReadingsAtTheirSteps, DamagedWedgesLoadWholeOrAreRefusedSayingWhy) {
  struct Case {
    const char* name;
    Wedge wedge;
    // Loaded: every step at its own L*; else the reason, or the row the
    // refusal names (stepsLost).
    bool loaded;
    std::optional<std::string> reason;
    std::optional<std::string> note;
    std::string lostRow;
  };
  const auto C = Format::cgats;
  const auto T = Format::ti3;
  const std::string shortOf21 = "is short: NUMBER_OF_SETS gives 21 readings, but its data block holds only 20 lines "
                                "before END_DATA, 20 of them readings";
  const std::string smaller = "gives NUMBER_OF_SETS 18, but its data block holds 21 rows before END_DATA: the "
                              "header's count is smaller than the rows, so which of them are the sheet's readings "
                              "cannot be told";
  const auto noReadingAt = [](const std::string& missing, const std::string& from, const std::string& column) {
    return "has no reading at " + missing + ", though its other readings step by 5 from " + from +
           "; its steps are spaced evenly, so the steps after a missing one would stand at other " + column +
           " values than their own";
  };
  const std::vector<Case> cases{
      {"CGATS, row 45 left out", {C, Device::value, {9}}, false,
       noReadingAt("GRAY 45", "GRAY 0 to 100", "GRAY"), {}, ""},
      {".ti3, rows 45 and 70 left out", {T, Device::value, {9, 14}}, false,
       "has no reading at RGB_R 45 and 70, though its other readings step by 5 from RGB_R 0 to 100; its steps are "
       "spaced evenly, so the steps after a missing one would stand at other RGB_R values than their own",
       {}, ""},
      {".ti3 GRAY_K, row 45 left out", {T, Device::blackInk, {9}}, false,
       noReadingAt("GRAY_K 55", "GRAY_K 100 to 0", "GRAY_K"), {}, ""},
      {"CGATS, row left out, count kept", {C, Device::value, {9}, -1, 21}, false, shortOf21, {}, ""},
      {".ti3, row left out, count kept, no device values", {T, Device::none, {9}, -1, 21}, false, shortOf21, {}, ""},
      // A blank line is no row where the others are the count.
      {"CGATS, blank line after patch 9", {C, Device::value, {}, 8}, true, {}, {}, ""},
      {"CGATS without device values, blank line", {C, Device::none, {}, 8}, true, {}, {}, ""},
      {".ti3, blank line after patch 9", {T, Device::value, {}, 8}, true, {}, {}, ""},
      // ... and keeps its place where the count needs it.
      {"CGATS, row 45 blank, the count counting it", {C, Device::none, {9}, 8, 21}, false, {}, {}, "line 18"},
      {".ti3, row 45 blank, the count counting it", {T, Device::value, {9}, 8, 21}, false, {}, {}, "line 18"},
      // A count smaller than the rows.
      {"CGATS count 18 of 21, GRAY values", {C, Device::value, {}, -1, 18}, true, {}, {}, ""},
      {".ti3 count 18 of 21, GRAY_K values", {T, Device::blackInk, {}, -1, 18}, true, {}, {}, ""},
      {"CGATS count 18 of 21, no device values", {C, Device::none, {}, -1, 18}, false, smaller, {}, ""},
      {".ti3 count 18 of 21, no device values", {T, Device::none, {}, -1, 18}, false, smaller, {}, ""},
      // A count larger than the rows.
      {"CGATS count 25 of 21, GRAY values", {C, Device::value, {}, -1, 25}, true, {},
       "NUMBER_OF_SETS gives 25 readings, but the data block holds only 21 rows before END_DATA; each reading was "
       "taken at its own GRAY value",
       ""},
      {"CGATS count 25 of 21, no device values", {C, Device::none, {}, -1, 25}, false,
       "is short: NUMBER_OF_SETS gives 25 readings, but its data block holds only 21 lines before END_DATA, 21 of "
       "them readings",
       {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reader = read(c.wedge);
    // What the application refuses the file with: the file's own fault, or
    // steps that spaced evenly would stand at other device values.
    EXPECT_EQ(reader->unreadableReason ? reader->unreadableReason : reader->stepsOffTheirDevices, c.reason);
    EXPECT_EQ(reader->readingNote, c.note);
    EXPECT_EQ(reader->stepsLost, !c.lostRow.empty());
    if (!c.lostRow.empty()) {
      EXPECT_EQ(reader->unreadRows.size(), 1u);
      if (!reader->unreadRows.empty()) {
        EXPECT_EQ(reader->unreadRows[0].description(), c.lostRow + ": the line is empty");
      }
    }
    if (!c.loaded) continue;
    EXPECT_TRUE(reader->unreadRows.empty());
    EXPECT_EQ(reader->averagedMeasurements.size(), 21u);
    if (reader->averagedMeasurements.size() != 21u) continue;
    for (int step = 0; step <= 20; ++step)
      EXPECT_NEAR(reader->averagedMeasurements[static_cast<std::size_t>(step)].L, Wedge::lightnessAt(step), 0.006) << step;
  }
}

// Device values are named as the file writes them, also where they do not
// step evenly at all; values rounded to whole numbers stand at their steps.
TEST(ReadingsAtTheirSteps, DeviceValuesOffTheirSteps) {
  using readeraveraging::devicesOffTheirSteps;
  const readeraveraging::DeviceColumn gray{"GRAY", false, false};
  // 16 steps of 6.67, rounded or cut off: at their steps.
  std::vector<int> sixteen;
  for (int s = 0; s < 16; ++s) sixteen.push_back(static_cast<int>(std::lround(100.0 * s / 15)));
  EXPECT_FALSE(devicesOffTheirSteps(sixteen, gray));
  std::vector<int> cutOff;
  for (int s = 0; s < 16; ++s) cutOff.push_back(100 * s / 15);
  EXPECT_FALSE(devicesOffTheirSteps(cutOff, gray));
  sixteen.erase(sixteen.begin() + 3);
  const auto missing = devicesOffTheirSteps(sixteen, gray);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->what, "no reading at GRAY 20, though its other readings step by 6.667 from GRAY 0 to 100");
  const auto uneven = devicesOffTheirSteps({0, 2, 5, 10, 20, 40, 60, 80, 100}, gray);
  ASSERT_TRUE(uneven);
  EXPECT_TRUE(uneven->uneven);
  EXPECT_EQ(uneven->what, "readings at GRAY values that do not step evenly (0, 2, 5, 10, 20, 40, 60, 80 and 1 more)");
  const readeraveraging::DeviceColumn names{"SAMPLE_NAME", false, true};
  EXPECT_EQ(devicesOffTheirSteps({0, 25, 100}, names)->what,
            "no reading at SAMPLE_NAME 50% and 75%, though its other readings step by 25 from SAMPLE_NAME 0% to 100%");
}
