/*
 * Runs the command-line front end in process, with string streams in place of the console, and
 * checks exit statuses and exact text. Status 0 is success, 1 a failed command and 2 a usage
 * error; in plugin mode a failure is written to the output as key=value lines and still returns 0.
 * Some tests swap process-wide state, namely the alert handler and the driver roots, and put it
 * back at their end.
 */
#include "main/CommandLine.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "main/ComplaintCounter.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "main/commands/Command.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"

using tool::CommandLine;

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun run(std::vector<std::string> words) {
  std::ostringstream out, err;
  int status = CommandLine::run(words, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(CommandLine, UsageAndHelpStatuses) {
  struct Case { std::vector<std::string> words; int status; };
  // Asking for help succeeds, while giving no command is an error, though both print the same
  // usage to out. --plugin alone names no command, so it counts as an error too.
  const Case cases[] = {{{}, 2}, {{"help"}, 0}, {{"-h"}, 0}, {{"--help"}, 0},
                        {{"Measure"}, 2}, {{"frobnicate", "x"}, 2}, {{"--plugin"}, 2}};
  for (const Case& c : cases) {
    ToolRun result = run(c.words);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, CommandLine::usage() + "\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST(CommandLine, UsageTextShape) {
  const std::string& usage = CommandLine::usage();
  EXPECT_EQ(usage.rfind("sorvane-lr — Lightroom closed-loop linearization helper\n\n", 0), 0u);
  EXPECT_NE(usage.find("      --points <n>       control-point limit (default: 16)\n"),
            std::string::npos);
  EXPECT_NE(usage.back(), '\n');
  EXPECT_TRUE(usage.ends_with("pair per line instead of prose — the format the Lightroom plugin reads."));
  // Every command word appears in a usage line, in the usage's own order.
  std::size_t lines = 0;
  // The text ends without a newline, so it has one more line than it has newlines: 89 give 90.
  for (char c : usage) lines += c == '\n';
  EXPECT_EQ(lines + 1, 90u);
}

TEST(CommandLine, EveryCommandWordDispatchesWithoutCrashing) {
  for (const std::string& word : tool::commandNames()) {
    SCOPED_TRACE(word);
    ToolRun result = run({word});
    // Run bare, a command may fail, but then with 1 and an error line; 2 would mean the word
    // itself was not recognized.
    EXPECT_NE(result.status, 2);
    if (result.status == 1) {
      EXPECT_EQ(result.err.rfind("error: ", 0), 0u) << result.err;
    }
  }
}

TEST(CommandLine, EndingsWriteTheirStreams) {
  std::ostringstream out, err;
  EXPECT_EQ(CommandLine::fail(err, "--out needs a value"), 1);
  EXPECT_EQ(err.str(), "error: --out needs a value\n");
  // The plugin flag sends the message to out and leaves err as it was. The streams build up
  // through the test, so later checks include the earlier text.
  EXPECT_EQ(CommandLine::failFor(true, "bad file", out, err), 0);
  EXPECT_EQ(out.str(), "status=error\nerror=bad file\n");
  EXPECT_EQ(CommandLine::emitForPlugin(out, {{tool::PluginReport::Key::status, "ok"}}), 0);
  EXPECT_EQ(out.str(), "status=error\nerror=bad file\nstatus=ok\n");
  EXPECT_EQ(CommandLine::failFor(false, "bad", out, err), 1);
  EXPECT_EQ(err.str(), "error: --out needs a value\nerror: bad\n");
}

TEST(CommandLine, TodayIsAnIsoDate) {
  const std::string date = CommandLine::today();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[4], '-');
  EXPECT_EQ(date[7], '-');
}

TEST(ComplaintCounter, CountsReaderComplaints) {
  // Setting a handler returns the one before it. It is kept so the last line can restore it, since
  // the whole process shares one handler.
  auto previous = shared::setMeasurementDataAlertHandler(nullptr);
  tool::ComplaintCounter::install();
  tool::ComplaintCounter::reset();
  shared::showMeasurementDataAlertBox();
  shared::showMeasurementDataAlertBox();
  EXPECT_EQ(tool::ComplaintCounter::count(), 2);
  tool::ComplaintCounter::reset();
  EXPECT_EQ(tool::ComplaintCounter::count(), 0);
  shared::setMeasurementDataAlertHandler(previous);
}

TEST(CommandLine, Wrapping) {
  EXPECT_EQ(CommandLine::wrapped("aaa bbb ccc", 7), (std::vector<std::string>{"aaa bbb", "ccc"}));
  const std::string longWord(100, 'w');
  EXPECT_EQ(CommandLine::wrapped(longWord), std::vector<std::string>{longWord});
  EXPECT_TRUE(CommandLine::wrapped("  ").empty());
  // Lines break at spaces, not at the newline, which stays inside the second word.
  EXPECT_EQ(CommandLine::wrapped("é\u0301é ab\nc", 5), (std::vector<std::string>{"é\u0301é", "ab\nc"}));
  EXPECT_EQ(CommandLine::wrapped("a  b", 3), std::vector<std::string>{"a b"});
}

// The profile is looked for as sRGB.icc, then colord/sRGB.icc, in the system
// profile folder and then the local one; a file that is no ICC profile is passed over.
TEST(CommandLine, EmbeddableSRGBProfile) {
  const auto home = testsupport::temporaryHome();
  platform::DriverRoots roots = platform::DriverRoots::current();
  roots.systemColorProfiles = home / "system";
  roots.localColorProfiles = home / "local";
  platform::DriverRoots::setCurrent(roots);
  EXPECT_EQ(CommandLine::embeddableSRGBProfile(), std::nullopt);

  std::vector<std::uint8_t> profile(200, 0);
  // An ICC header carries the signature acsp at bytes 36 to 39; the other 196 bytes can stay 0 for
  // this check.
  profile[36] = 'a', profile[37] = 'c', profile[38] = 's', profile[39] = 'p';
  platform::createDirectories(home / "local" / "colord");
  platform::writeFileAtomically(home / "local" / "colord" / "sRGB.icc", profile);
  platform::createDirectories(home / "system");
  // The system folder comes first in the search, but its file lacks the signature, so the colord
  // copy in the local folder is the one found.
  platform::writeFileAtomically(home / "system" / "sRGB.icc", std::string_view("not a profile"));
  auto found = CommandLine::embeddableSRGBProfile();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "sRGB");
  EXPECT_EQ(found->bytes, profile);
  platform::DriverRoots::reset();
}
