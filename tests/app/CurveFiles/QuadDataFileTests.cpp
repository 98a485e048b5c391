#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include "QuadTestSupport.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/SystemLog.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using app::QuadDataFile;
using curvefiles_test::parsed;
using curvefiles_test::quadText;

namespace {

const std::vector<std::string> kKCMY{"K", "C", "M", "Y"};

std::string replaceLine(const std::string& text, std::size_t index, const std::string& line) {
  auto lines = QuadDataFile::linesOfText(text);
  lines.at(index) = line;
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace

TEST(QuadDataFile, ReadsHeaderNotesAndChannels) {
  const auto document = parsed(quadText(kKCMY));
  EXPECT_EQ(document.numInks, 4);
  EXPECT_EQ(document.printerInfo, "## QuadToneRIP K,C,M,Y");
  EXPECT_EQ(document.quadNotes, "#QuadToneRIP K,C,M,Y\nmade by a test");
  EXPECT_EQ(document.inkList, (std::vector<std::string>{"# K Curve", "# C Curve", "# M Curve", "# Y Curve"}));
  ASSERT_EQ(document.inputQuadCurveArray->size(), 4u);
  EXPECT_EQ(document.inputQuadCurveArray->at(0).size(), 256u);
  EXPECT_EQ(document.inputQuadCurveArray->at(0).back(), 60000);
  EXPECT_EQ(document.inputQuadCurveArray->at(3).back(), 45000);
  EXPECT_EQ(document.outputQuadCurveArray, document.inputQuadCurveArray);
}

TEST(QuadDataFile, EveryKnownHeaderReadsItsChannelCount) {
  for (const auto& list : QuadDataFile::knownInkLists()) {
    auto codes = list;
    codes[0] = list[0];  // the first marker is # K Curve or # MK Curve, both recognised
    const auto document = parsed(quadText(codes));
    EXPECT_EQ(document.numInks, static_cast<int>(list.size())) << QuadDataFile::headerLine(list);
  }
}

TEST(QuadDataFile, UnrecognisedFilesGiveNoChannels) {
  const std::string good = quadText(kKCMY);
  std::string crOnly = good;
  for (char& c : crOnly)
    if (c == '\n') c = '\r';
  const std::string cases[] = {
      replaceLine(good, 0, "## QuadToneRIP K,C,M,Y "),          // trailing blank
      replaceLine(good, 0, "## quadtonerip K,C,M,Y"),           // letter case
      replaceLine(good, 0, "## QuadToneRIP K, C, M, Y"),        // blanks after commas
      crOnly,                                                   // one line
      good.substr(0, good.size() / 2),                          // ends inside a channel
      "## QuadToneRIP K,C,M,Y\n# a note\n# another",            // no first marker
      replaceLine(good, 3, "# K Curve\nnot a number"),          // first value not a number
      "## QuadToneRIP K,C,M,Y",                                 // the header alone
      "",
  };
  for (const auto& text : cases) {
    const auto document = parsed(text);
    EXPECT_EQ(document.numInks, 0) << text.substr(0, 60);
    EXPECT_TRUE(document.inputQuadCurveArray->empty());
    EXPECT_FALSE(document.outputQuadCurveArray.has_value());
    EXPECT_TRUE(document.inkList.empty());
  }
}

TEST(QuadDataFile, CarriageReturnLineFeedReadsLikeLineFeed) {
  std::string crlf;
  for (char c : quadText(kKCMY)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const auto document = parsed(crlf);
  EXPECT_EQ(document.numInks, 4);
  EXPECT_EQ(document.inputQuadCurveArray, parsed(quadText(kKCMY)).inputQuadCurveArray);
}

TEST(QuadDataFile, AnUnrecognisedFirstMarkerKeepsTakingNotes) {
  // "# k curve" ends nothing: at most 251 lines go into the notes, then the
  // channels start wherever that left off.
  std::vector<std::string> comments{"# k curve"};
  comments.resize(251, "# note");
  const auto capped = parsed(quadText(kKCMY, comments));
  EXPECT_EQ(capped.numInks, 4);
  EXPECT_EQ(std::count(capped.quadNotes->begin(), capped.quadNotes->end(), '\n'), 251);
  EXPECT_EQ(capped.quadNotes->substr(0, 33), "#QuadToneRIP K,C,M,Y\nk curve\nnote");
  // Within a short file the notes run to the end: no channels.
  EXPECT_EQ(parsed(replaceLine(quadText(kKCMY, {}), 1, "# k curve")).numInks, 0);
}

TEST(QuadDataFile, ValuesAreKeptAsReadAndBadLinesInsideAChannelReadAsZero) {
  std::vector<platform::LogRecord> records;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& r) { records.push_back(r); });
  auto text = quadText(kKCMY, {});
  text = replaceLine(text, 2 + 10, " 500");      // blank before
  text = replaceLine(text, 2 + 11, "1.2e3");
  text = replaceLine(text, 2 + 12, "1234.99");
  text = replaceLine(text, 2 + 14, "");
  text = replaceLine(text, 2 + 15, "0x10");
  text = replaceLine(text, 3 + 256 + 5, "x");    // a bad line in channel C
  const auto document = parsed(text);
  platform::SystemLog::captureForTesting({});
  ASSERT_EQ(document.numInks, 4);
  const auto& k = document.inputQuadCurveArray->at(0);
  EXPECT_EQ(k[10], 0.0);
  EXPECT_EQ(k[11], 1200.0);
  EXPECT_EQ(k[12], 1234.99);
  EXPECT_EQ(k[14], 0.0);
  EXPECT_EQ(k[15], 16.0);
  EXPECT_EQ(document.inputQuadCurveArray->at(1)[5], 0.0);
  // One line for the file, naming the first bad line and its channel.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].subsystem, "com.Ferrowind.VelinorMaster");
  EXPECT_NE(records[0].message.find("3 value line(s)"), std::string::npos) << records[0].message;
  EXPECT_NE(records[0].message.find("line 13 of channel K"), std::string::npos) << records[0].message;
}

TEST(QuadDataFile, ValuesOutsideTheQuadRangeAreClampedAtRead) {
  // Read, then written back: what the editors get and what a saved curve holds.
  struct Case {
    const char* line;
    double read;
  };
  const Case cases[] = {{"nan", 0},    {"-nan", 0},      {"inf", 65535},     {"-inf", 0},      {"-5", 0},
                        {"-0.5", 0},   {"1e308", 65535}, {"70000", 65535},   {"65535.5", 65535}, {"65535", 65535},
                        {"0", 0},      {"0.5", 0.5}};
  std::vector<platform::LogRecord> records;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& r) { records.push_back(r); });
  auto text = quadText(kKCMY, {});
  for (std::size_t i = 0; i < std::size(cases); ++i) text = replaceLine(text, 3 + 256 + 20 + i, cases[i].line);
  text = replaceLine(text, 2, "nan");  // the first value of channel K
  auto document = parsed(text);
  platform::SystemLog::captureForTesting({});
  ASSERT_EQ(document.numInks, 4);
  EXPECT_EQ(document.inputQuadCurveArray->at(0)[0], 0.0);
  const auto& c = document.inputQuadCurveArray->at(1);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(c[20 + i], cases[i].read) << cases[i].line;
  for (const auto& channel : *document.inputQuadCurveArray)
    for (double v : channel) EXPECT_TRUE(v >= 0 && v <= 65535) << v;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].message.find("read 10 value(s) outside 0 ... 65535"), std::string::npos) << records[0].message;
  EXPECT_NE(records[0].message.find("the first at line 3 of channel K"), std::string::npos) << records[0].message;

  const auto written = document.makeQuadText(*document.inputQuadCurveArray);
  const auto* quad = std::get_if<app::QuadText>(&written);
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->cappedCount, 0);
  // The writer puts one comment line of notes after the header.
  const auto lines = QuadDataFile::linesOfText(quad->text);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(lines.at(4 + 256 + 20 + i), std::to_string(static_cast<int>(cases[i].read))) << cases[i].line;
}

TEST(QuadDataFile, LaterMarkersAreNotCheckedAndExtraChannelsAreIgnored) {
  auto text = replaceLine(quadText(kKCMY), 3 + 256, "12345");
  text += "\n# LC Curve";
  for (int i = 0; i < 256; ++i) text += "\n7";
  const auto document = parsed(text);
  ASSERT_EQ(document.numInks, 4);
  EXPECT_EQ(document.inkList[1], "12345");
  EXPECT_EQ(document.inputQuadCurveArray->size(), 4u);
}

TEST(QuadDataFile, IsQuadPutsTheHeaderIntoTheNotesTwice) {
  QuadDataFile document;
  document.isQuad = true;
  document.rawQuadData = QuadDataFile::linesOfText(quadText(kKCMY, {}));
  document.parseQuadData(document.rawQuadData);
  EXPECT_EQ(document.quadNotes, "#QuadToneRIP K,C,M,Y\n#QuadToneRIP K,C,M,Y");
}

TEST(QuadDataFile, HeaderEchoInTheNotesIsNotTakenAgain) {
  // What this application writes: the header, then the notes it read (which
  // begin with the header) as comment lines.
  const auto document = parsed(quadText(kKCMY, {"# #QuadToneRIP K,C,M,Y", "# made by a test"}));
  EXPECT_EQ(document.quadNotes, "#QuadToneRIP K,C,M,Y\nmade by a test");
}

TEST(QuadDataFile, AFileWithTheMostNotesReadsBackAfterWriting) {
  // 251 note lines, the most the reader takes: writing adds the header echo
  // in front of them, which must not count as a note line, or the last note
  // would become the K marker and the file read back without channels.
  const std::vector<std::string> comments(251, "# note");
  const auto first = parsed(quadText(kKCMY, comments));
  ASSERT_EQ(first.numInks, 4);
  const auto text = std::get<app::QuadText>(first.makeQuadText(*first.outputQuadCurveArray)).text;
  const auto second = parsed(text);
  EXPECT_EQ(second.numInks, 4);
  EXPECT_EQ(second.inkList, first.inkList);
  EXPECT_EQ(second.quadNotes, first.quadNotes);
  EXPECT_EQ(second.outputQuadCurveArray, first.outputQuadCurveArray);
}

TEST(QuadDataFile, AnotherHeaderAmongTheNotesIsNeitherKeptNorCountedSoWhatIsWrittenReadsBack) {
  // Another printer's header among the most notes the reader takes, and a K
  // marker it does not know: the header is never written back, so had it
  // counted as a note, the written file's notes would end one line later.
  std::vector<std::string> comments{"## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,OR,GR"};
  comments.insert(comments.end(), 250, "# note");
  const std::string text = replaceLine(quadText(kKCMY, comments), 252, "# Q Curve") + "\n0";
  const auto first = parsed(text);
  ASSERT_EQ(first.numInks, 4);
  EXPECT_EQ(first.quadNotes->find("QuadToneRIP K,C,M,Y,LC"), std::string::npos);
  const auto written = std::get<app::QuadText>(first.makeQuadText(*first.outputQuadCurveArray)).text;
  const auto second = parsed(written);
  ASSERT_EQ(second.numInks, 4);
  EXPECT_EQ(second.inkList, first.inkList);
  EXPECT_EQ(second.quadNotes, first.quadNotes);
  EXPECT_EQ(second.outputQuadCurveArray, first.outputQuadCurveArray);
}

TEST(QuadDataFile, MarkerAndHeaderTextFunctions) {
  struct NameCase {
    std::string marker, name;
    std::optional<std::string> code;
  };
  const NameCase cases[] = {
      {"# LLK Curve", "LLK", "LLK"},  {"# lk curve", "lk", "LK"},
      {"K", "K", "K"},                {"# Light Black Curve", "Light Black", std::nullopt},
      {"##", "##", std::nullopt},     {"  #\tMK CURVE ", "MK", "MK"},
      {"Curve", "Curve", std::nullopt}, {"# Curve", "# Curve", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuadDataFile::inkNameFromCurveMarker(c.marker), c.name) << c.marker;
    EXPECT_EQ(QuadDataFile::inkCodeFromCurveMarker(c.marker), c.code) << c.marker;
  }
  EXPECT_EQ(QuadDataFile::curveMarkerLine({"K", "LC"}), (std::vector<std::string>{"# K Curve", "# LC Curve"}));
  EXPECT_EQ(QuadDataFile::inkListFromHeaderLine("## QuadToneRIP K,C,M,Y"), kKCMY);
  EXPECT_EQ(QuadDataFile::inkListFromHeaderLine("## QuadToneRIPK,,M one"), (std::vector<std::string>{"K", "", "M"}));
  EXPECT_EQ(QuadDataFile::inkListFromHeaderLine("## QuadToneRIP \t "), std::nullopt);
  EXPECT_EQ(QuadDataFile::inkListFromHeaderLine("# QuadToneRIP K"), std::nullopt);
}

TEST(QuadDataFile, HasInkRule) {
  EXPECT_FALSE(QuadDataFile::channelHasInk({0, 0.99, -5, NAN}));
  EXPECT_TRUE(QuadDataFile::channelHasInk({0, 1.0}));
  EXPECT_TRUE(QuadDataFile::channelHasInk({INFINITY}));
}

TEST(QuadDataFile, LoadsAFileWithoutParsingAndReadParses) {
  const auto file = testsupport::temporaryHome() / "Curve One.quad";
  platform::writeFileAtomically(file, quadText(kKCMY));
  const auto loaded = QuadDataFile::load(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->fileName, "Curve One.quad");
  EXPECT_EQ(loaded->rawQuadData.size(), 2u + 4 * 257);
  EXPECT_EQ(loaded->numInks, 0);
  const auto read = QuadDataFile::read(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->numInks, 4);
  EXPECT_EQ(QuadDataFile::load(file.parent_path() / "missing.quad"), nullptr);
}
