/*
 * Tests what the app learns about CUPS printers: the driver kind and version from PPD text, the
 * order of the printer list, and which printers are offline. Text and byte functions are checked
 * on fixed inputs, the directory against a CUPS rig, and the status cache mainly against a
 * responder with canned IPP answers. A driver kind comes from the words of the nickname or,
 * failing that, from the filters in the queues' PPDs, which the probe keeps in a table between
 * calls. That table and the driver roots outlive a test, so the rig fixture clears them before and
 * after.
 */
#include "VelinorApp/Printers/PrinterDirectory.hpp"

#include "VelinorApp/Printers/FinderOrder.hpp"
#include "VelinorApp/Printers/PrinterStatusCache.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/IppResponder.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace app;
using Filter = PPDFilterProbe::FilterKind;
using Kind = PrinterDriverKind::Kind;
namespace fs = std::filesystem;

TEST(PPDFilterProbe, VersionWords) {
  EXPECT_EQ(PPDFilterProbe::version("QuadToneRIP 3.1.0 Epson"), "3.1.0");
  EXPECT_EQ(PPDFilterProbe::version("SorvaneRIP 3.0"), "3.0");
  // A version is a whole word of digits with a dot between them: 3 has no dot, v3.1 has a letter
  // and the last one a comma.
  EXPECT_EQ(PPDFilterProbe::version("Printer 3 v3.1 3.1, x"), std::nullopt);
  // Digits outside ASCII count as digits and are returned unchanged.
  EXPECT_EQ(PPDFilterProbe::version("\u0663.\u0661 arabic"), "\u0663.\u0661");
  EXPECT_EQ(PPDFilterProbe::version(""), std::nullopt);
}

// The first NickName wins and keeps its inner spaces. Among filters a later known one replaces an
// earlier one, while an unknown one changes nothing. Whatever follows *OpenUI is ignored, so a
// late nickname or filter has no effect. Both LF and CRLF line ends are accepted.
TEST(PPDFilterProbe, HeadersStopAtTheFirstOptionGroup) {
  struct Case {
    std::string text;
    PPDFilterProbe::Header header;
  };
  // The last row gives its length because the text contains NULs, at which a plain C string would
  // end. The 40 bytes are 16 for the nickname line, 3 NULs, 13 up to the filter's value and 8 of
  // that value. The filter is thus cut to rasterto and not recognised.
  const std::vector<Case> cases = {
      {"*NickName:   \"  SorvaneRIP P900 \"  \n*cupsFilter: \"x 0 rastertosorvane\"\n",
       {"  SorvaneRIP P900 ", Filter::sorvaneRIP, false}},
      {"*NickName: \"A\"\r\n*cupsFilter2: \"a b 0 /x/QuadTonePrint\"\r\n*cupsFilter2: \"a b 0 other\"\r\n",
       {"A", Filter::quadToneRIP, false}},
      {"*NickName: \"A\"\n*cupsFilter: \"0 quadtoneprint\"\n*cupsFilter: \"0 piezography\"\n",
       {"A", Filter::piezography, false}},
      {"*NickName: \"A\"\n*NickName: \"B\"\n*APCustomColorMatchingName: \"x\"\n", {"A", Filter::none, true}},
      {"*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize: PickOne\n*NickName: \"Late\"\n*APCustomColorMatchingName: \"x\"\n"
       "*cupsFilter: \"0 rastertosorvane\"\n",
       {std::nullopt, Filter::none, false}},
      {"*OpenUI *X\n", {std::nullopt, Filter::none, false}},
      {"", {std::nullopt, Filter::none, false}},
      {std::string("*NickName: \"\xff\xfe\"\n\0\0\0*cupsFilter: rastertosorvane", 40), {"\xff\xfe", Filter::none, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(PPDFilterProbe::header(c.text), c.header) << c.text;
}

TEST(PrinterDriverKind, NicknameWordsDecideFirst) {
  EXPECT_EQ(PrinterDriverKind("Epson QUADTONERIP 3.1.0"), PrinterDriverKind(Kind::quadToneRIP, "3.1.0"));
  EXPECT_EQ(PrinterDriverKind("quadtonerip"), PrinterDriverKind(Kind::quadToneRIP));
  // With both names present QuadToneRIP wins.
  EXPECT_EQ(PrinterDriverKind("QuadToneRIP and SorvaneRIP 2.0").kind, Kind::quadToneRIP);
  EXPECT_EQ(PrinterDriverKind("SorvaneRIP 2.4.1 SC-P900"), PrinterDriverKind(Kind::sorvaneRIP, "2.4.1"));
  // This spelling counts as piezography too, and no version is kept although the text holds 1.0.
  EXPECT_EQ(PrinterDriverKind("PIZOGRAPHY K7 1.0"), PrinterDriverKind(Kind::piezography));
  EXPECT_EQ(PrinterDriverKind(""), PrinterDriverKind(Kind::standard));
  EXPECT_FALSE(PrinterDirectory::hasVendorColorMatchingName(""));
  EXPECT_FALSE(PrinterDriverKind(Kind::standard).isQuadPrinter());
  EXPECT_TRUE(PrinterDriverKind(Kind::piezography).isQuadPrinter());
}

TEST(FinderOrder, NumbersByValueCaseBlind) {
  // Compared byte by byte, 10 would come before 2 and Beta before alpha.
  EXPECT_TRUE(finderLess("Printer 2", "Printer 10"));
  EXPECT_TRUE(finderLess("alpha", "Beta"));
  EXPECT_EQ(finderCompare("Epson", "epson"), 0);
}

namespace {

class DirectoryRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rig is a member, so its server folder exists by now. Forgetting the table makes the next
    // lookup read this folder instead of answering from an earlier test.
    auto roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = rig.serverRoot() / "ppd";
    platform::DriverRoots::setCurrent(roots);
    PPDFilterProbe::forget();
  }
  void TearDown() override {
    PPDFilterProbe::forget();
    platform::DriverRoots::reset();
  }
  testsupport::CupsRig rig;
};

std::vector<std::string> displayNames(const std::vector<PrinterEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.displayName);
  return names;
}

}  // namespace

TEST_F(DirectoryRigTest, KindsVersionsAndFinderOrder) {
  rig.addFileQueue("SorvaneP900", "sorvanerip-p900.ppd", "", "Printer 10");
  rig.addFileQueue("QTR3880", "qtr-filter-only.ppd", "", "Printer 2");
  rig.addFileQueue("Piezo", "piezography-p800.ppd", "", "piezo K7");
  rig.addFileQueue("Office", "velinor-keep.ppd", "", "Office");
  rig.addModelQueue("Gutenprint", "gutenprint.5.3://escp2-r2400/expert");

  // The flag false lists the whole set of queues, true just the quad printers. The latter list is
  // asserted before it is indexed.
  const auto all = PrinterDirectory::entries(false);
  EXPECT_EQ(displayNames(all), (std::vector<std::string>{"Gutenprint", "Office", "piezo K7", "Printer 2", "Printer 10"}));
  const auto quad = PrinterDirectory::entries(true);
  ASSERT_EQ(displayNames(quad), (std::vector<std::string>{"piezo K7", "Printer 2", "Printer 10"}));
  EXPECT_EQ(quad[0].kind, PrinterDriverKind(Kind::piezography));
  // Known by its filter only; the version comes from the nickname.
  EXPECT_EQ(quad[1].kind, PrinterDriverKind(Kind::quadToneRIP, "3.1.0"));
  EXPECT_EQ(quad[1].driverDescription, "Epson Stylus Pro 3880 Gray 3.1.0");
  EXPECT_EQ(quad[2].kind, PrinterDriverKind(Kind::sorvaneRIP, "2.4.1"));
  for (const auto& e : all) EXPECT_TRUE(e.isOnline) << e.displayName;

  // Lookups take the display name, and printerID() also takes the queue name itself. An unknown
  // name gives the standard kind or no ID rather than an error.
  EXPECT_EQ(PrinterDirectory::kind("Printer 2").kind, Kind::quadToneRIP);
  EXPECT_EQ(PrinterDirectory::kind("Nobody").kind, Kind::standard);
  EXPECT_EQ(PrinterDirectory::printerID("Printer 10"), "SorvaneP900");
  EXPECT_EQ(PrinterDirectory::printerID("SorvaneP900"), "SorvaneP900");
  EXPECT_EQ(PrinterDirectory::printerID("Printer 3"), std::nullopt);
  // The key here is the PPD's nickname, not a queue or display name.
  EXPECT_EQ(PrinterDirectory::filterKind("Epson Stylus Pro 3880 Gray 3.1.0"), Filter::quadToneRIP);
  EXPECT_EQ(PrinterDirectory::filterKind("Velinor Keep PDF"), Filter::none);
}

TEST_F(DirectoryRigTest, AQueueAddedLaterIsKnownByItsFilter) {
  rig.addFileQueue("Office", "velinor-keep.ppd");
  // This lookup fills the table before the second queue exists. The next one must notice the
  // changed PPD folder without being told.
  EXPECT_EQ(PrinterDirectory::filterKind("Epson Stylus Pro 3880 Gray 3.1.0"), Filter::none);
  rig.addFileQueue("QTR3880", "qtr-filter-only.ppd");
  // The nickname holds none of the known words, so the constructor has to fall back on the filter
  // table.
  EXPECT_EQ(PrinterDriverKind("Epson Stylus Pro 3880 Gray 3.1.0").kind, Kind::quadToneRIP);
}

TEST_F(DirectoryRigTest, AQueueChangeNoticeRebuildsTheTable) {
  // A PPD folder whose changes cannot be seen: only the notice tells.
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = testsupport::temporaryHome() / "no-such-folder";
  platform::DriverRoots::setCurrent(roots);
  EXPECT_EQ(PrinterDirectory::filterKind("Epson Stylus Pro 3880 Gray 3.1.0"), Filter::none);
  rig.addFileQueue("QTR3880", "qtr-filter-only.ppd");
  // The queue exists by now, yet the old answer stands: this proves that the table is reused and
  // that the notice below is what renews it.
  EXPECT_EQ(PrinterDirectory::filterKind("Epson Stylus Pro 3880 Gray 3.1.0"), Filter::none);
  platform::NotificationCenter::defaultCenter().post(platform::Notification{PPDFilterProbe::queuesChangedNotification, {}, {}});
  EXPECT_EQ(PrinterDirectory::filterKind("Epson Stylus Pro 3880 Gray 3.1.0"), Filter::quadToneRIP);
}

// ---- Status cache -----------------------------------------------------------

namespace {
using Attribute = testsupport::IppResponder::Attribute;

std::vector<Attribute> printer(const std::string& info, std::vector<std::string> reasons) {
  // In IPP, further values of an attribute follow with an empty name. Two reasons thus become one
  // named entry and one nameless entry.
  std::vector<Attribute> group{{0x41, "printer-info", info}};
  for (std::size_t i = 0; i < reasons.size(); ++i)
    group.push_back({0x44, i == 0 ? "printer-state-reasons" : "", reasons[i]});
  return group;
}

void waitUntilIdle(const PrinterStatusCache& cache) {
  // The limit of 5 s keeps a stuck refresh from hanging the test run. Reaching it is not reported,
  // so callers check the outcome themselves.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (cache.isRefreshing() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Refreshes and waits until the completion ran or the refresh ended.
bool refreshed(PrinterStatusCache& cache) {
  bool ran = false;
  // The completion writes to a local of this function, so the main queue is drained before
  // returning. Draining comes after the wait, since the refresh may post its completion as late as
  // its end.
  cache.refresh([&] { ran = true; });
  waitUntilIdle(cache);
  platform::drainMainQueue();
  return ran;
}
}  // namespace

TEST(PrinterStatusCache, RequestIsTheFixed135Bytes) {
  const auto body = PrinterStatusCache::getPrintersRequest();
  ASSERT_EQ(body.size(), 135u);
  // Version 2.0, operation 0x4002, request ID 1 in four bytes, then the tag that opens the
  // operation attributes.
  EXPECT_EQ(std::vector<std::uint8_t>(body.begin(), body.begin() + 9),
            (std::vector<std::uint8_t>{2, 0, 0x40, 2, 0, 0, 0, 1, 1}));
  // A keyword tag followed by a name length of zero marks an additional value of the attribute
  // before it. Byte 134, the last one, is the end tag.
  EXPECT_EQ(body[108], 0x44);
  EXPECT_EQ(body[109], 0);
  EXPECT_EQ(body[110], 0);
  EXPECT_EQ(body[134], 0x03);
  // Big-endian two's complement: -2 is 0xfffffffe.
  EXPECT_EQ(PrinterStatusCache::encodeInt32(-2), (std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xfe}));
}

TEST(PrinterStatusCache, ParsesAnswersDefensively) {
  using Groups = std::vector<PrinterStatusCache::AttributeGroup>;
  // Status 0x0001 still belongs to the successful range, unlike 0x0400 further down, which gives
  // no result at all.
  auto answer = testsupport::IppResponder::ippAnswer(
      0x0001, {printer("A", {"none"}), printer("B", {"offline-report", "other"})});
  const auto groups = PrinterStatusCache::parseAttributeGroups(answer);
  ASSERT_TRUE(groups);
  // The operation attributes form the first group, so the two printers are at 1 and 2.
  ASSERT_EQ(groups->size(), 3u);
  EXPECT_EQ((*groups)[2].at("printer-state-reasons"), (std::vector<std::string>{"offline-report", "other"}));

  EXPECT_FALSE(PrinterStatusCache::parseAttributeGroups(testsupport::IppResponder::ippAnswer(0x0400, {})));
  // Eight bytes are just the header; with nothing after it the answer is refused.
  EXPECT_FALSE(PrinterStatusCache::parseAttributeGroups(std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 1}));

  // A value running past the end stops the parse; earlier groups count.
  auto truncated = testsupport::IppResponder::ippAnswer(0, {printer("A", {"none"})});
  // Takes off the end tag so that another printer group can follow. Its attribute x announces
  // 0x7fff = 32767 bytes of value where one is left, so this group is not counted and two remain.
  truncated.pop_back();
  for (int b : {0x04, 0x41, 0x00, 0x01, int('x'), 0x7f, 0xff, int('y')}) truncated.push_back(static_cast<std::uint8_t>(b));
  const auto cut = PrinterStatusCache::parseAttributeGroups(truncated);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 2u);
  EXPECT_EQ(cut->back().at("printer-info"), std::vector<std::string>{"A"});

  // An additional value right after a delimiter has no attribute to join.
  std::vector<std::uint8_t> orphan{2, 0, 0, 0, 0, 0, 0, 1, 0x04, 0x44, 0, 0, 0, 1, 'z', 0x03};
  // The result is present but empty, which differs from the missing result of a refused answer.
  EXPECT_EQ(PrinterStatusCache::parseAttributeGroups(orphan), Groups{});
  // Lengths past the end in the name, or a lone tag.
  for (const std::vector<std::uint8_t>& broken :
       {std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 1, 0x01, 0x41}, {2, 0, 0, 0, 0, 0, 0, 1, 0x01, 0x41, 0xff, 0xff, 'a'}})
    EXPECT_EQ(PrinterStatusCache::parseAttributeGroups(broken), Groups{});
}

TEST(PrinterStatusCache, RefreshesFromTheServer) {
  testsupport::IppResponder responder;
  PrinterStatusCache cache;
  responder.answer({200, testsupport::IppResponder::ippAnswer(0, {printer("Printer 2", {"none"})}), false});
  // The first success runs the completion even with nobody offline.
  EXPECT_TRUE(refreshed(cache));
  // No printer is offline, but the second field has turned true, and that change alone is enough
  // to run the completion.
  EXPECT_EQ(cache.currentSnapshot(), (PrinterStatusCache::Snapshot{{}, true}));
  ASSERT_EQ(responder.requests().size(), 1u);
  EXPECT_EQ(responder.requests()[0], PrinterStatusCache::getPrintersRequest());
  EXPECT_FALSE(refreshed(cache));  // unchanged: no completion

  // Reasons match by their beginning and at either position: Printer 10 has the longer form, as
  // its second reason. The repeated Printer 2 merges in the set, and the group without a name is
  // left out.
  responder.answer({200,
                    testsupport::IppResponder::ippAnswer(
                        1, {printer("Printer 2", {"offline-report"}), printer("Printer 2", {"offline-report-x"}),
                            printer("Printer 10", {"media-empty", "offline-report-suffix"}),
                            {{0x44, "printer-state-reasons", "offline-report"}}}),
                    false});
  EXPECT_TRUE(refreshed(cache));
  EXPECT_EQ(cache.currentSnapshot().offlineDisplayNames, (std::set<std::string>{"Printer 10", "Printer 2"}));

  // Failures keep the last set.
  for (const auto& failing : {testsupport::IppResponder::Answer{500, {}, false},
                              testsupport::IppResponder::Answer{200, testsupport::IppResponder::ippAnswer(0x0400, {}), false},
                              testsupport::IppResponder::Answer{200, {2, 0, 0}, false}}) {
    // An HTTP error, an IPP error and a body too short for a header are treated alike: no
    // completion runs and the known offline names stay.
    responder.answer(failing);
    EXPECT_FALSE(refreshed(cache));
    EXPECT_EQ(cache.currentSnapshot().offlineDisplayNames, (std::set<std::string>{"Printer 10", "Printer 2"}));
  }
}

TEST(PrinterStatusCache, ASilentServerEndsTheRefreshAndDropsASecondCall) {
  testsupport::IppResponder responder;
  responder.answer({200, {}, true});
  PrinterStatusCache cache;
  std::atomic<int> completions{0};
  const auto started = std::chrono::steady_clock::now();
  cache.refresh([&] { ++completions; });
  // Comes while the first refresh is under way and is dropped. Adding 10 rather than 1 would
  // reveal which completion had run.
  cache.refresh([&] { completions += 10; });
  // The refresh gives up within 2.5 s; then a new one may start.
  waitUntilIdle(cache);
  const auto waited = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the refresh really waited for the server; the upper one leaves a
  // second of slack for a slow machine.
  EXPECT_GE(waited, std::chrono::seconds(2));
  EXPECT_LT(waited, std::chrono::milliseconds(3500));
  responder.answer({200, testsupport::IppResponder::ippAnswer(0, {}), false});
  EXPECT_TRUE(refreshed(cache));
  // refreshed() has drained the main queue, so a late completion would have shown up. The two
  // requests are the silent one and the last; the dropped call sent none.
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(responder.requests().size(), 2u);
}

TEST_F(DirectoryRigTest, RealServerAnswersAndOfflineEntriesSortLast) {
  rig.addFileQueue("A", "velinor-keep.ppd", "", "Printer 2");
  rig.addFileQueue("B", "velinor-keep.ppd", "", "Printer 10");
  const auto names = PrinterStatusCache::fetchOfflineDisplayNames(std::chrono::seconds(2));
  // A missing result would mean a failed query, an empty set that no printer is offline, so the
  // two are checked apart.
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
  {
    // The responder lives just for this block, so the directory lookup after it goes to the rig
    // again.
    testsupport::IppResponder responder;
    responder.answer({200, testsupport::IppResponder::ippAnswer(0, {printer("Printer 2", {"offline-report"})}), false});
    // The directory reads the shared cache, so a local one as in the tests above would not do
    // here.
    ASSERT_TRUE(refreshed(PrinterStatusCache::shared()));
  }
  const auto entries = PrinterDirectory::entries(false);
  // By number alone Printer 2 would come first; being offline moves it behind Printer 10.
  ASSERT_EQ(displayNames(entries), (std::vector<std::string>{"Printer 10", "Printer 2"}));
  EXPECT_FALSE(entries[1].isOnline);
  EXPECT_TRUE(entries[0].isOnline);
}
