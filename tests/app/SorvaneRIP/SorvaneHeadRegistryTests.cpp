/*
 * Pins the registry of printers and their ink sets: its size, exact lookup by driver, the choice
 * of printers that can print given ink codes, and the report of codes a head lacks. The
 * expectations name printers by table row, so adding, removing or moving a row means changing the
 * numbers here too.
 */
#include "VelinorApp/Printers/SorvaneHeadRegistry.hpp"

#include <gtest/gtest.h>

#include <set>

using app::SorvaneHeadRegistry;
using Codes = std::vector<std::string>;

namespace {

// Table rows (1-based) of the printers offered for some ink codes.
std::vector<int> rowsOf(const std::vector<SorvaneHeadRegistry::Head>& heads) {
  // Keeps the order of the heads given and adds a row for each table entry with the same driver,
  // so a printer returned twice would show as a repeated row.
  std::vector<int> rows;
  const auto& table = SorvaneHeadRegistry::table();
  for (const auto& head : heads)
    for (std::size_t i = 0; i < table.size(); ++i)
      if (table[i].driver == head.driver) rows.push_back(static_cast<int>(i + 1));
  return rows;
}

// Both ends are included: range(4, 8) gives 4, 5, 6, 7, 8.
std::vector<int> range(int first, int last) {
  std::vector<int> r;
  for (int i = first; i <= last; ++i) r.push_back(i);
  return r;
}

}  // namespace

TEST(SorvaneHeadRegistry, TableHasEveryConfigurationAsAHead) {
  EXPECT_EQ(SorvaneHeadRegistry::table().size(), 42u);
  EXPECT_EQ(SorvaneHeadRegistry::heads().size(), 108u);
  for (const auto& row : SorvaneHeadRegistry::table()) EXPECT_TRUE(row.driver.starts_with("escp2-")) << row.driver;
}

TEST(SorvaneHeadRegistry, HeadsForADriverCompareExactly) {
  // The order of the codes counts, since heads are compared as whole values: the ten-ink head is
  // the eight inks followed by V and MK.
  const Codes eight = {"K", "LK", "LLK", "C", "LC", "M", "LM", "Y"};
  Codes ten = eight;
  ten.insert(ten.end(), {"V", "MK"});
  const auto heads = SorvaneHeadRegistry::heads("escp2-p900");
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0], (SorvaneHeadRegistry::Head{"escp2-p900", "Epson SureColor P900", 8, eight}));
  EXPECT_EQ(heads[1], (SorvaneHeadRegistry::Head{"escp2-p900", "Epson SureColor P900", 10, ten}));
  EXPECT_TRUE(SorvaneHeadRegistry::heads("ESCP2-P900").empty());
  EXPECT_EQ(SorvaneHeadRegistry::printerName("escp2-p800"), "Epson SureColor P800");
  EXPECT_EQ(SorvaneHeadRegistry::printerName("escp2-nothing"), "");
}

TEST(SorvaneHeadRegistry, PrintersCoveringCodes) {
  // Row 2 plus the ranges makes 31 rows. The comparison also fixes that printers come back in
  // table order, each once.
  std::vector<int> lightBlacks = {2};
  for (auto r : {range(4, 8), range(11, 13), range(16, 18), range(20, 21), range(23, 36), range(39, 41)})
    lightBlacks.insert(lightBlacks.end(), r.begin(), r.end());
  const auto heads = SorvaneHeadRegistry::printers({"K", "LK", "LLK"});
  EXPECT_EQ(rowsOf(heads), lightBlacks);
  for (const auto& head : heads) EXPECT_EQ(head.channels, 8);

  const auto twoBlacks = SorvaneHeadRegistry::printers({"K", "LK"});
  std::set<std::string> twoChannel;
  for (const auto& head : twoBlacks)
    if (head.channels == 2) twoChannel.insert(head.printer);
  EXPECT_EQ(twoChannel, (std::set<std::string>{"Epson Stylus Pro 7600", "Epson Stylus Pro 9600"}));

  // The P900 has a head of 8 inks and one of 10, and only the latter holds V, so the head returned
  // depends on the codes asked for.
  const auto violet = SorvaneHeadRegistry::printers({"V"});
  EXPECT_EQ(rowsOf(violet), (std::vector<int>{27, 30, 33, 36}));
  for (const auto& head : violet) EXPECT_EQ(head.channels, 10);

  // No codes asked for is met by any head, yet row 42 of the table is not offered.
  const auto any = SorvaneHeadRegistry::printers({});
  EXPECT_EQ(rowsOf(any), range(1, 41));
  EXPECT_EQ(any[0].codes, Codes{"K"});
  EXPECT_EQ(any[1].codes.size(), 8u);
  EXPECT_EQ(any[21].codes, Codes{"PK"});
}

TEST(SorvaneHeadRegistry, CoverageAndMissingCodes) {
  // The wanted codes are the second argument, and the missing ones keep their order: K is present,
  // so LK and LLK remain.
  EXPECT_EQ(SorvaneHeadRegistry::missingCodes({"K", "C", "M", "Y"}, {"K", "LK", "LLK"}), "LK, LLK");
  EXPECT_FALSE(SorvaneHeadRegistry::covers({"K", "C", "M", "Y"}, {"K", "LK", "LLK"}));
  EXPECT_TRUE(SorvaneHeadRegistry::covers({}, {}));
  EXPECT_FALSE(SorvaneHeadRegistry::covers({}, {"K"}));
  EXPECT_EQ(SorvaneHeadRegistry::missingCodes({"K"}, {"K"}), "");
  // Repeated codes are reported as often as they were asked for.
  EXPECT_EQ(SorvaneHeadRegistry::missingCodes({}, {"LK", "LK"}), "LK, LK");
}
