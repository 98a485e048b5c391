#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/core/Files.hpp"
#include "platform/print/PrintJobs.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/IppResponder.hpp"
#include "tests/support/TemporaryHome.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::PrintJobState;

std::optional<platform::PrintJobStatus> waitFor(const std::string& id, const std::function<bool(PrintJobState)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto status = platform::jobStatus(id); status && done(status->state)) return status;
    std::this_thread::sleep_for(100ms);
  }
  return platform::jobStatus(id);
}

std::string submit(testsupport::CupsRig& rig, const std::string& queue) {
  const fs::path file = testsupport::temporaryHome() / "page.pdf";
  platform::writeFileAtomically(file, "%PDF-1.4\n%%EOF\n");
  const std::string out = rig.tool("/usr/bin/lp", {"-d", queue, "-o", "document-format=application/pdf", file.string()});
  const auto at = out.find("request id is ");
  EXPECT_NE(at, std::string::npos) << out;
  const auto id = out.substr(at + 14);
  return id.substr(0, id.find(' '));
}

TEST(PrintJobs, AJobThatFailedCarriesTheServersReasonToItsEnd) {
  testsupport::CupsRig rig;
  // A driver whose filter always fails: the server stops the job with its
  // reason, and the job keeps it when it is cancelled.
  std::string ppd = platform::readFileText(fs::path(VELINOR_FIXTURES_DIR) / "print/ppd/velinor-keep.ppd");
  const std::string filter = "*cupsFilter2: \"application/pdf application/octet-stream 0 gziptoany\"";
  ASSERT_NE(ppd.find(filter), std::string::npos);
  ppd.replace(ppd.find(filter), filter.size(), "*cupsFilter2: \"application/pdf application/octet-stream 0 /bin/false\"");
  const fs::path broken = testsupport::temporaryHome() / "broken.ppd";
  platform::writeFileAtomically(broken, ppd);
  rig.tool("/usr/sbin/lpadmin", {"-p", "broken", "-v", "file:///dev/null", "-P", broken.string(), "-E"});

  const auto id = submit(rig, "broken");
  const auto stopped = waitFor(id, [](PrintJobState s) { return s == PrintJobState::stopped || platform::isFinished(s); });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->state, PrintJobState::stopped);
  EXPECT_EQ(stopped->message, "Filter failed");
  rig.tool("/usr/bin/cancel", {id});
  const auto ended = waitFor(id, [](PrintJobState s) { return platform::isFinished(s); });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->state, PrintJobState::canceled);
  EXPECT_EQ(ended->reasonText(), "Filter failed");
  EXPECT_EQ(platform::jobState(id), PrintJobState::canceled);

  // The same number on another queue, and ids that are not lp's, are no job.
  rig.addFileQueue("keep", "velinor-keep.ppd");
  const auto number = id.substr(id.rfind('-'));
  for (const std::string& other : {"keep" + number, std::string("broken-999"), std::string("broken"),
                                   std::string("-1"), std::string("broken-0"), std::string("broken-x"),
                                   std::string("../broken" + number), std::string("broken-99999999999")})
    EXPECT_FALSE(platform::jobStatus(other)) << other;
}

// A job waiting on a printer stopped with a reason: pending, and nothing in
// its own attributes says so; the status carries the queue's stop and its
// words. Enabled, the job prints and ends with neither.
TEST(PrintJobs, AJobWaitingOnAStoppedPrinterCarriesThePrintersReason) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd");
  rig.tool("/usr/sbin/cupsdisable", {"-r", "  Out of ink\n", "keep"});
  const auto id = submit(rig, "keep");
  const auto waiting = platform::jobStatus(id);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->state, PrintJobState::pending);
  EXPECT_TRUE(waiting->printerStopped());
  EXPECT_EQ(waiting->printerMessage, "Out of ink");
  rig.tool("/usr/sbin/cupsenable", {"keep"});
  const auto ended = waitFor(id, [](PrintJobState s) { return platform::isFinished(s); });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->state, PrintJobState::completed);
  EXPECT_FALSE(ended->printerStopped());
  EXPECT_EQ(ended->printerMessage, "");
}

// The job's own words come before its printer's, which may be of another
// job; either is trimmed, and a job of another queue is not the request.
TEST(PrintJobs, AJobsOwnMessageComesBeforeItsPrintersMessage) {
  using Attribute = testsupport::IppResponder::Attribute;
  const std::string stopped("\0\0\0\x06", 4);
  const struct {
    const char* what;
    std::vector<Attribute> messages;
    const char* printerURI;
    std::optional<std::string> message;  // none: no status
  } cases[] = {
      {"both", {{0x41, "job-printer-state-message", "Printing job 12"}, {0x41, "job-state-message", "  Out of paper in tray 2\n"}},
       "ipp://localhost/printers/quad",
       "Out of paper in tray 2"},
      {"the printer's only", {{0x41, "job-printer-state-message", "Filter failed "}}, "ipp://localhost/printers/quad",
       "Filter failed"},
      {"an empty own message", {{0x41, "job-state-message", " "}, {0x41, "job-printer-state-message", "Filter failed"}},
       "ipp://localhost/printers/quad", "Filter failed"},
      {"neither", {}, "ipp://localhost/printers/quad", ""},
      {"another queue's job", {{0x41, "job-state-message", "Out of paper"}}, "ipp://localhost/printers/other",
       std::nullopt},
  };
  testsupport::IppResponder responder;
  cupsSetServer(nullptr);  // libcups keeps the server it read per thread
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Attribute> job{{0x23, "job-state", stopped},
                               {0x44, "job-state-reasons", "job-stopped"},
                               {0x44, "", "processing-to-stop-point"},
                               {0x45, "job-printer-uri", c.printerURI}};
    job.insert(job.end(), c.messages.begin(), c.messages.end());
    responder.answer({200, testsupport::IppResponder::ippAnswer(0, {job}), false});
    const auto status = platform::jobStatus("quad-12");
    ASSERT_EQ(status.has_value(), c.message.has_value());
    if (!status) continue;
    EXPECT_EQ(status->state, PrintJobState::stopped);
    EXPECT_EQ(status->reasons, std::vector<std::string>{"job-stopped"});
    EXPECT_EQ(status->message, *c.message);
    EXPECT_EQ(status->reasonText(), c.message->empty() ? "job-stopped" : *c.message);
  }
}

TEST(PrintJobs, ReasonTextIsTheMessageElseTheReasons) {
  EXPECT_EQ((platform::PrintJobStatus{PrintJobState::aborted, {"job-aborted-by-system"}, "Filter failed", ""}).reasonText(),
            "Filter failed");
  EXPECT_EQ((platform::PrintJobStatus{PrintJobState::canceled, {"job-canceled-by-user", "job-canceled-at-device"}, "", ""})
                .reasonText(),
            "job-canceled-by-user, job-canceled-at-device");
  EXPECT_EQ((platform::PrintJobStatus{PrintJobState::canceled, {}, "", ""}).reasonText(), "");
}

}  // namespace
