/*
 * These tests cover turning curves into .quad text and the checks that can refuse to do so. Most
 * start from a document parsed out of generated text, pass it curves through makeQuadText, and
 * inspect either the resulting lines or the problem returned in their place. Others read the
 * written text back to show that notes and values survive, or fit channels to known ink lists and
 * to a printer's inks. The alert test also depends on the main queue, which it must run itself
 * before a problem raised on another thread becomes visible.
 */
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"

#include "QuadTestSupport.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using app::FittedChannels;
using app::QuadCurves;
using app::QuadDataFile;
using app::QuadSaveProblem;
using curvefiles_test::parsed;
using curvefiles_test::quadText;
using curvefiles_test::rampChannel;

namespace {

// Serves as the file header's inks in most tests and as a four-ink printer in the fitting test.
const std::vector<std::string> kKCMY{"K", "C", "M", "Y"};

// Both overloads throw when the result holds a success, so a test that expects a refusal fails if
// the curves are accepted.
QuadSaveProblem problemOf(const app::QuadTextResult& result) { return std::get<QuadSaveProblem>(result); }
QuadSaveProblem problemOf(const app::FitResult& result) { return std::get<QuadSaveProblem>(result); }

// Channel i climbs to 1000 * (i + 1), so ramps(4) ends at 1000, 2000, 3000 and 4000. Every channel
// has ink, and no two are equal, which lets a test see where a channel was moved.
QuadCurves ramps(std::size_t count) {
  QuadCurves curves;
  for (std::size_t i = 0; i < count; ++i) curves.push_back(rampChannel(1000.0 * static_cast<double>(i + 1)));
  return curves;
}

}  // namespace

TEST(QuadWriting, ProblemsInCheckOrder) {
  QuadDataFile empty;
  // The missing header is reported first, although four complete curves are passed.
  EXPECT_EQ(problemOf(empty.makeQuadText(ramps(4))), QuadSaveProblem::noInkChannels());

  auto document = parsed(quadText(kKCMY));
  const auto missing = problemOf(document.makeQuadText(ramps(3)));
  EXPECT_EQ(missing, QuadSaveProblem::channelsMissing(4, 3));
  EXPECT_EQ(missing.title(), "Curve Is Missing Channels");
  EXPECT_EQ(QuadDataFile::inkChannelProblems(missing), "The file header lists 4 ink channels but the curve has only 3.");

  // Two channels are one value short, but only the first, C, is named in the message.
  auto shortSecond = ramps(4);
  shortSecond[1].pop_back();
  shortSecond[2].pop_back();
  const auto incomplete = problemOf(document.makeQuadText(shortSecond));
  EXPECT_EQ(QuadDataFile::inkChannelProblems(incomplete), "The C channel has 255 values; a .quad needs 256.");

  // Extra channels are accepted as long as they would write no ink. A value of 0.5 does not count,
  // since it is cut to 0 in the file.
  auto six = ramps(4);
  six.push_back(std::vector<double>(256, 0.5));
  six.push_back(std::vector<double>(256, 0.0));
  EXPECT_TRUE(std::holds_alternative<app::QuadText>(document.makeQuadText(six)));
  // 1.0 is the smallest whole value that survives the cut, so a single one is enough to make the
  // sixth channel count as inked.
  six[5][100] = 1.0;
  auto one = problemOf(document.makeQuadText(six));
  EXPECT_EQ(QuadDataFile::inkChannelProblems(one),
            "This curve has 6 ink channels but the file header lists 4; 1 channel with ink would be dropped.");
  EXPECT_EQ(QuadDataFile::fixAdvice(one), "Choose a 6-channel printer setup, or empty the extra channels, then save again.");
  // The fifth channel now has ink as well, which switches the message to its plural form.
  six[4][3] = 2.0;
  EXPECT_EQ(QuadDataFile::inkChannelProblems(problemOf(document.makeQuadText(six))),
            "This curve has 6 ink channels but the file header lists 4; 2 channels with ink would be dropped.");
}

TEST(QuadWriting, ValuesAreClampedCutAndCounted) {
  std::vector<platform::LogRecord> records;
  // Installed before the write so that its log line is caught. The callback refers to the local
  // vector, so it is removed again before that vector goes away.
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& r) { records.push_back(r); });
  auto document = parsed(quadText(kKCMY));
  auto curves = ramps(4);
  // The values lie on both sides of each limit. 65535.9 is simply cut to 65535 and -3 becomes 0,
  // neither of them counted; 65536 becomes 65535 and NAN becomes 0, and these two are the counted
  // ones.
  curves[0][1] = 65535.9;
  curves[0][2] = 65536;
  curves[0][3] = -3;
  curves[0][4] = NAN;
  curves[0][5] = 1234.99;
  curves[0].push_back(77);  // a 257th value is not written
  const auto result = std::get<app::QuadText>(document.makeQuadText(curves));
  platform::SystemLog::captureForTesting({});
  EXPECT_EQ(result.cappedCount, 2);
  const auto lines = QuadDataFile::linesOfText(result.text);
  // One header and one note, then four channels of a marker line plus 256 values: 1030 lines. The
  // extra 257th value would make it 1031.
  ASSERT_EQ(lines.size(), 2u + 4 * 257);
  // K's first value is at index 3, after header, note and marker, so index 4 is the first of the
  // values changed above.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 9),
            (std::vector<std::string>{"65535", "65535", "0", "0", "1234"}));
  EXPECT_NE(result.text.back(), '\n');
  // Both capped values share one record; there is no log line per value.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message,
            "[QuadDataFile] capped 2 curve value(s) that do not fit a .quad (not a number, or 65536 and above) to 0 or 65535");
}

TEST(QuadWriting, NotesBecomeCommentLines) {
  auto document = parsed(quadText(kKCMY));
  const auto text = std::get<app::QuadText>(document.makeQuadText(*document.outputQuadCurveArray)).text;
  const auto lines = QuadDataFile::linesOfText(text);
  // The header the reader keeps among the notes is not written again below
  // itself, nor is an older header left in the notes.
  EXPECT_EQ(lines[0], "## QuadToneRIP K,C,M,Y");
  EXPECT_EQ(lines[1], "# made by a test");
  EXPECT_EQ(lines[2], "# K Curve");
  // The first line carries the comment sign and is dropped as an old header. The second looks
  // similar but lacks the sign, so it is kept as a note.
  document.quadNotes = "#QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\nQuadToneRIP K,C is a comment";
  const auto older = QuadDataFile::linesOfText(std::get<app::QuadText>(document.makeQuadText(ramps(4))).text);
  EXPECT_EQ(std::vector<std::string>(older.begin(), older.begin() + 3),
            (std::vector<std::string>{"## QuadToneRIP K,C,M,Y", "# QuadToneRIP K,C is a comment", "# K Curve"}));
  // When the old header was the only note, an empty comment line remains in its place.
  document.quadNotes = "#QuadToneRIP K,C,M,Y";
  EXPECT_EQ(QuadDataFile::linesOfText(std::get<app::QuadText>(document.makeQuadText(ramps(4))).text)[1], "# ");
  // Absent notes and empty notes differ: the first gets a default line, the second only a bare "#
  // ".
  document.quadNotes = std::nullopt;
  EXPECT_EQ(QuadDataFile::linesOfText(std::get<app::QuadText>(document.makeQuadText(ramps(4))).text)[1],
            "# Ashlowe Velinor-DN v3");
  document.quadNotes = "";
  EXPECT_EQ(QuadDataFile::linesOfText(std::get<app::QuadText>(document.makeQuadText(ramps(4))).text)[1], "# ");

  // A note that reads like the first marker is written as "# # K Curve"; as
  // "# K Curve" the saved file would read back without channels.
  document.quadNotes = "#QuadToneRIP K,C,M,Y\nK Curve\nMK CURVE";
  const auto escaped = std::get<app::QuadText>(document.makeQuadText(ramps(4))).text;
  EXPECT_EQ(QuadDataFile::linesOfText(escaped)[1], "# # K Curve");
  // Reading removes the extra sign again, so the notes come back exactly as they were set and all
  // four channels are found.
  const auto back = parsed(escaped);
  EXPECT_EQ(back.numInks, 4);
  EXPECT_EQ(back.quadNotes, document.quadNotes);
}

TEST(QuadWriting, WrittenReadWrittenAgainIsByteIdentical) {
  for (const auto& list : QuadDataFile::knownInkLists()) {
    // The generated text is only the starting point and is not compared, as a file from elsewhere
    // may format its notes differently. From the first text written here, each further round must
    // reproduce the same bytes, and the values must still equal those first read.
    const auto first = parsed(quadText(list, {"# from another tool", "#", "# third"}));
    const auto text1 = std::get<app::QuadText>(first.makeQuadText(*first.outputQuadCurveArray)).text;
    const auto second = parsed(text1);
    const auto text2 = std::get<app::QuadText>(second.makeQuadText(*second.outputQuadCurveArray)).text;
    const auto third = parsed(text2);
    EXPECT_EQ(text1, text2);
    EXPECT_EQ(second.quadNotes, third.quadNotes);
    EXPECT_EQ(third.inputQuadCurveArray, first.inputQuadCurveArray);
  }
}

TEST(QuadWriting, ProblemAlertRunsOnTheMainThread) {
  platform::ScriptedPresenter presenter;
  // Called on the main thread, the alert is shown before the function returns, so it can be
  // checked right away.
  QuadDataFile::showSaveProblem(QuadSaveProblem::channelsMissing(4, 3), &presenter);
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  const auto alert = presenter.alertsShown()[0];
  EXPECT_EQ(alert.messageText, "Curve Is Missing Channels");
  EXPECT_EQ(alert.informativeText,
            "The file header lists 4 ink channels but the curve has only 3. Nothing was saved.\n\n"
            "Rebuild the curve for this printer, then save again.");
  EXPECT_EQ(alert.style, platform::AlertStyle::warning);
  EXPECT_EQ(alert.shownButtons(), std::vector<std::string>{"OK"});

  // Joining first means the call has finished before the count is checked, so the count of one is
  // not a matter of timing.
  std::thread([&] { QuadDataFile::showSaveProblem(QuadSaveProblem::noInkChannels(), &presenter); }).join();
  EXPECT_EQ(presenter.alertsShown().size(), 1u);  // queued, not shown off the main thread
  // The queued alert appears only when the main queue is run, which this helper does until the
  // condition holds.
  EXPECT_TRUE(platform::runMainQueueUntil([&] { return presenter.alertsShown().size() == 2; }));
  EXPECT_EQ(presenter.alertsShown()[1].messageText, "No Ink Channels");
}

TEST(QuadWriting, FittingToKnownListsAndPrinters) {
  const app::InkList inks;
  // Out of order: fitted by name, but no header.
  const auto cmky = ramps(4);
  // Curves move together with their codes: K was second, so its curve, the one reaching 2000, is
  // now first.
  const auto fitted = std::get<FittedChannels>(QuadDataFile::fitChannels({"C", "K", "M", "Y"}, cmky, std::nullopt));
  EXPECT_EQ(fitted.inkList, kKCMY);
  EXPECT_EQ(fitted.curves[0], cmky[1]);
  EXPECT_EQ(fitted.curves[1], cmky[0]);
  // A header is given only for codes already in a known order. Writing one here would label the C
  // curve as K.
  EXPECT_EQ(QuadDataFile::quadHeader({"C", "K", "M", "Y"}, cmky), std::nullopt);
  EXPECT_EQ(QuadDataFile::quadHeader(inks.inkListfor7Ink, ramps(7)), "## QuadToneRIP K,C,M,Y,LC,LM,LK");

  // OR and GR: kept only with ink.
  auto ten = ramps(8);
  ten.push_back(std::vector<double>(256, 0));
  ten.push_back(std::vector<double>(256, 0));
  EXPECT_EQ(std::get<FittedChannels>(QuadDataFile::fitChannels(inks.inkListfor10Ink, ten, std::nullopt)).inkList.size(), 8u);
  // One value in GR is enough to keep both channels, although OR is still all zero.
  ten[9][200] = 5;
  EXPECT_EQ(std::get<FittedChannels>(QuadDataFile::fitChannels(inks.inkListfor10Ink, ten, std::nullopt)).inkList.size(), 10u);

  // Against printers.
  const std::vector<std::string> printer10{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "OR", "GR"};
  EXPECT_EQ(std::get<FittedChannels>(QuadDataFile::fitChannels(inks.inkListfor8Ink, ramps(8), printer10)).inkList,
            QuadDataFile::knownInkLists()[3]);
  auto eight = ramps(8);
  // The last four channels have ink that a four-ink printer could not print, so the fit is refused
  // and each of those inks is named.
  const auto notOnPrinter = problemOf(QuadDataFile::fitChannels(inks.inkListfor8Ink, eight, kKCMY));
  EXPECT_EQ(notOnPrinter, QuadSaveProblem::inksNotOnPrinter({"LC", "LM", "LK", "LLK"}, kKCMY));
  EXPECT_EQ(QuadDataFile::inkChannelProblems(notOnPrinter),
            "This curve has ink in LC, LM, LK, LLK, which this QuadToneRIP printer does not have (its inks are K, C, M, Y).");
  // With those channels emptied, the same codes fit and the four unused ones are dropped without a
  // problem.
  for (std::size_t i = 4; i < 8; ++i) eight[i].assign(256, 0);
  const auto onFour = std::get<FittedChannels>(QuadDataFile::fitChannels(inks.inkListfor8Ink, eight, kKCMY));
  EXPECT_EQ(onFour.inkList, kKCMY);
  EXPECT_EQ(onFour.curves, QuadCurves(eight.begin(), eight.begin() + 4));

  // Implausible printer lists are ignored.
  for (const std::vector<std::string>& ignored :
       {std::vector<std::string>{"K", "C", "M"}, std::vector<std::string>{"K", "", "M", "Y"},
        std::vector<std::string>{"K", "C", "M", "Y Z"}})
    EXPECT_EQ(std::get<FittedChannels>(QuadDataFile::fitChannels(inks.inkListfor8Ink, ramps(8), ignored)).inkList.size(), 8u);

  // A repeated code drops the code list.
  const auto unknown = problemOf(QuadDataFile::fitChannels({"K", "# K Curve", "M", "Y"}, ramps(4), std::nullopt));
  EXPECT_EQ(unknown, QuadSaveProblem::unknownInks({"K", "K", "M", "Y"}));
  EXPECT_EQ(problemOf(QuadDataFile::fitChannels({}, ramps(4), std::nullopt)), QuadSaveProblem::noInkChannels());
}
