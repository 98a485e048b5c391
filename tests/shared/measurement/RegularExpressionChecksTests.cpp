/*
 * Checks how the first line of a measurement file is matched to a label or a reader kind, and how
 * sample names are split into letters and a number. The patterns are tested first, since the
 * lookups walk ordered lists of them and the order decides when a line fits more than one. Labels
 * and reader kinds are separate answers: "95.12" has a label but no reader kind.
 */
#include "shared/RegularExpressionChecks.hpp"
#include "shared/measurement/MeasurementText.hpp"

#include <gtest/gtest.h>

using namespace shared;
using namespace shared::RegularExpressionChecks;

TEST(RegularExpressionChecks, PatternsCompileAsWritten) {
  EXPECT_EQ(Regex::SpyderPrint().expression.pattern().size(), 52u);
  // The caret binds to the first alternative alone: a line matches if it starts with 1, or if two
  // digits followed by a point or comma stand anywhere in it.
  EXPECT_EQ(Regex::SpyderPrint().expression.pattern(), R"(^1|([0-9]{2})\.([0-9]{0,2})|([0-9]{2})\,([0-9]{0,2}))");
  EXPECT_EQ(Regex::miscDataWithLstarHeader().expression.pattern(), R"(^L\*)");
  // None fell back to the match-everything pattern.
  for (const auto& entry : applicationOrder()) EXPECT_FALSE(entry.pattern->matches("~")) << entry.label;
  // A pattern that does not compile raises no error but matches any text, so a typing mistake in a
  // list would capture lines meant for later entries.
  EXPECT_TRUE(Regex("(unclosed").matches("anything"));
}

TEST(RegularExpressionChecks, ApplicationLabelsTable) {
  struct Case {
    const char* line;
    std::optional<std::string_view> label;
  };
  // "L*\t95.12" fits both the L* header pattern and the SpyderPrint one, and the latter must win.
  // "9.5" has one digit before the point and gets no label. Case matters for CGATS but not for
  // Density in the three spellings listed, and a leading space defeats the match.
  for (const Case& c : {Case{"CGATS.17", "CGATS"}, Case{"cgats.17", std::nullopt},
                        Case{"LGOROWLENGTH\t6", "CGATS"}, Case{"BEGIN_DATA_FORMAT", "SpyderPrintCGATS"},
                        Case{"CTI3", "TI3"}, Case{"GRAY\tLab_L\tA\tB", "dataTool"}, Case{"Name\tL", "ColorMunki file"},
                        Case{"QTR-Linearize-Data", "QTR-Linearize-Data-out file"},
                        Case{"QTR-Create-ICC", "QTR-Create-ICC File"}, Case{"1", "SpyderPrint File"},
                        Case{"100", "SpyderPrint File"}, Case{"95.12", "SpyderPrint File"},
                        Case{"12,7", "SpyderPrint File"}, Case{"9.5", std::nullopt},
                        Case{"L*\ta*\tb*", "miscWithHeader"}, Case{"L*\t95.12", "SpyderPrint File"},
                        Case{"Patch\tL", "StepWedgeTool File"}, Case{"Velinor Measurement Data File", "VLNCIELab"},
                        Case{"Density", "Density File"}, Case{"DENSITY", "Density File"},
                        Case{"density", "Density File"}, Case{" CGATS.17", std::nullopt}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(applicationLabel(c.line), c.label);
  }
}

TEST(RegularExpressionChecks, ToolAndCalibrationTargetOrders) {
  using K = MeasurementReaderKind;
  struct Case {
    const char* line;
    std::optional<K> tool;
    std::optional<K> target;
  };
  // The calibration target lookup knows fewer formats, so several lines that give a tool reader
  // give nothing there.
  for (const Case& c : {Case{"CGATS.17", K::cgats, K::cgats}, Case{"LGOROWLENGTH", K::cgats, K::cgats},
                        Case{"CTI3", K::argyll, K::argyll}, Case{"GRAY", K::dataTool, K::dataTool},
                        Case{"Velinor Measurement Data File", K::vlnMeasurement, std::nullopt},
                        Case{"Patch", K::stepWedgeTool, std::nullopt},
                        Case{"BEGIN_DATA_FORMAT", K::spyderPrint, std::nullopt},
                        Case{"Density", std::nullopt, std::nullopt}, Case{"95.12", std::nullopt, std::nullopt},
                        Case{" CGATS.17", std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(toolReader(c.line), c.tool);
    EXPECT_EQ(calibrationTargetReader(c.line), c.target);
  }
  // Adding or removing an entry in either list means updating these sizes.
  EXPECT_EQ(toolOrder().size(), 7u);
  EXPECT_EQ(calibrationTargetOrder().size(), 4u);
}

TEST(SampleNames, ParseTable) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::string, long long>> parsed;
  };
  // Digits must follow the letters directly; what comes after them is dropped, so "AB12x" gives
  // 12. Letters may lie outside ASCII, digits may not: the bytes D9 A1 are an Arabic-Indic one and
  // are refused. Twenty nines exceed long long, and the name is refused rather than wrapped. The
  // literal before "3" is split because a hex escape would otherwise take in that digit.
  for (const Case& c : {Case{"A1", std::pair<std::string, long long>{"A", 1}},
                        Case{"AB12x", std::pair<std::string, long long>{"AB", 12}},
                        Case{"A01", std::pair<std::string, long long>{"A", 1}},
                        Case{"\xC3\x89" "3", std::pair<std::string, long long>{"\xC3\x89", 3}},
                        Case{"", std::nullopt}, Case{"12", std::nullopt}, Case{"AB", std::nullopt},
                        Case{"A\xD9\xA1", std::nullopt}, Case{"A99999999999999999999", std::nullopt},
                        Case{" A1", std::nullopt}, Case{"A-1", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(measurementtext::parseSampleName(c.name), c.parsed);
  }
}
