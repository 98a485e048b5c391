/*
 * Checks that the fixed tables for printers, inks and media types agree with each other. Marker
 * lists have to yield the same QuadToneRIP header by two routes, through their ink codes and
 * through a direct lookup. Printer titles from the menu and their dashed group names have to lead
 * to the same ink layout. Names and lists outside the tables have defined results too, which the
 * tests pin down.
 */
#include "VelinorApp/CurveFiles/MediaType.hpp"
#include "VelinorApp/CurveFiles/PrinterModelNames.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"

#include <gtest/gtest.h>

#include <thread>

using app::InkList;

TEST(InkList, EveryHeaderNamesTheCodesOfItsMarkerList) {
  const InkList list;
  const std::pair<std::vector<std::string>, std::string> layouts[] = {
      {list.inkListfor4Ink, list.headerInfoFor4Ink},   {list.inkListfor6Ink, list.headerInfoFor6Ink},
      {list.inkListfor7Ink, list.headerInfoFor7Ink},   {list.inkListfor8Ink, list.headerInfoFor8Ink},
      {list.inkListfor10Ink, list.headerInfoFor10Ink}, {list.inkListforR1800, list.headerInfoforR1800},
      {list.inkListforPro10Ink, list.headerInfoForPro10Ink},
  };
  for (const auto& [markers, header] : layouts) {
    std::vector<std::string> codes;
    // The dereference relies on each marker in the tables having a known ink code.
    for (const auto& m : markers) codes.push_back(*app::QuadDataFile::inkCodeFromCurveMarker(m));
    EXPECT_EQ(app::QuadDataFile::headerLine(codes), header);
    EXPECT_EQ(list.quadHeader(markers), header);
  }
  // The name list has 12 entries, with Matte Black at index 10, so names must not be paired with
  // header inks by assuming ten.
  EXPECT_EQ(list.inkNamesforPro10Ink.size(), 12u);
  EXPECT_EQ(list.inkNamesforPro10Ink[10], "Matte Black");
  EXPECT_EQ(list.inkNamesfor10Ink[9], "Orange");
  EXPECT_TRUE(list.currentInkNameList.empty());
}

TEST(InkList, QuadHeaderFallsBackToEightInks) {
  const InkList list;
  auto lower = list.inkListfor4Ink;
  // Only the letter case differs, but the lookup compares exactly, so a four-ink list ends up with
  // the eight-ink header.
  lower[2] = "# m Curve";
  EXPECT_EQ(list.quadHeader(lower), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  EXPECT_EQ(list.quadHeader({}), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
}

TEST(InkList, LayoutOfAPrinterGroup) {
  const InkList list;
  EXPECT_EQ(list.inkList("R1900"), list.inkListforR1800);
  EXPECT_EQ(list.inkList("P600/P800"), list.inkListfor8Ink);
  // Unlike the marker lookup, the printer lookup ignores letter case and takes a dash for a slash.
  EXPECT_EQ(list.inkList("p600-p800"), list.inkListfor8Ink);
  EXPECT_EQ(list.inkList("x600"), list.inkListfor7Ink);
  EXPECT_EQ(list.inkList("P700-P900"), list.inkListforPro10Ink);
  EXPECT_EQ(list.inkList("1400-1430"), list.inkListfor6Ink);
  EXPECT_EQ(list.inkList("x900"), list.inkListfor10Ink);
}

TEST(InkList, TablesAreBuiltOnceForEveryThread) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so the strings never move and each thread writes only its own
  // element without a lock.
  std::vector<std::string> headers(8);
  for (std::size_t i = 0; i < headers.size(); ++i)
    threads.emplace_back([&, i] { headers[i] = InkList().quadHeader(InkList().inkListfor7Ink); });
  // All threads must finish before the results are read.
  for (auto& t : threads) t.join();
  for (const auto& h : headers) EXPECT_EQ(h, "## QuadToneRIP K,C,M,Y,LC,LM,LK");
}

TEST(PrinterTables, MediaTypeAndPrinterNames) {
  EXPECT_EQ(app::mediaTypeFromRawValue(4), std::nullopt);
  // 3 is the highest accepted raw value; numbers on either side of the range give no type instead
  // of a default.
  EXPECT_EQ(app::mediaTypeFromRawValue(3), app::MediaType::DTPGravure);
  EXPECT_EQ(app::mediaTypeFromRawValue(-1), std::nullopt);
  const app::PrinterModelNames names;
  EXPECT_EQ(names.name, "P600-P800");
  EXPECT_EQ(names.supportedPrinters.size(), 10u);
}

// Every title a pop-up shows reaches its group's layout, and the dashed names
// stored curves and their notes carry read back as the same group.
TEST(PrinterTables, EachShownTitleReachesItsGroupsLayout) {
  const InkList list;
  const struct {
    const char* title;
    const char* name;
    std::vector<std::string> layout;
  } groups[] = {
      {"1400/1430", "1400-1430", list.inkListfor6Ink},
      {"P400", "P400", list.inkListfor6Ink},
      {"x800-x890", "x800-x890", list.inkListfor8Ink},
      {"P600/P800", "P600-P800", list.inkListfor8Ink},
      {"P700/P900", "P700-P900", list.inkListforPro10Ink},
      {"P4000/P6000/P8000", "P4000-P6000-P8000", list.inkListfor8Ink},
      {"x900", "x900", list.inkListfor10Ink},
      {"P5000/P7000/P9000", "P5000-P7000-P9000", list.inkListfor10Ink},
      {"x600", "x600", list.inkListfor7Ink},
      {"R1800", "R1800", list.inkListforR1800},
  };
  std::vector<std::string> titles;
  for (const auto& g : groups) {
    titles.push_back(g.title);
    EXPECT_EQ(list.inkList(app::printerModelGroupName(g.title)), g.layout) << g.title;
    EXPECT_EQ(app::printerModelGroupName(g.name), g.name);
    EXPECT_EQ(app::printerModelMenuTitle(g.name), g.title);
    EXPECT_EQ(app::printerModelMenuTitle(g.title), g.title);
  }
  // Order counts as well: the groups above must stand in the order of the supported printers.
  EXPECT_EQ(app::PrinterModelNames().supportedPrinters, titles);
  // A name that is not in the table passes through unchanged.
  EXPECT_EQ(app::printerModelGroupName("R1900"), "R1900");
  // Letter case matters here, so the lower-case name is not turned into a menu title.
  EXPECT_EQ(app::printerModelMenuTitle("p700-p900"), "p700-p900");
}
