#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <deque>
#include <mutex>

#include "platform/core/DispatchQueue.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/support/SessionLog.hpp"

using namespace app;
using namespace std::chrono_literals;
using platform::PrintJobState;
using platform::PrintJobStatus;

// Only an aborted or cancelled job is a failure; a stopped one waits for its
// printer and is told apart, in the server's words.
TEST(PrintRequestFollowing, OnlyAnAbortedOrCancelledJobIsAFailureAndAStoppedOneWaits) {
  const struct {
    PrintJobStatus status;
    std::optional<std::string> failure;
    std::optional<std::string> stop;
  } cases[] = {
      {{PrintJobState::completed, {}, "", ""}, std::nullopt, std::nullopt},
      {{PrintJobState::processing, {"job-printing"}, "", ""}, std::nullopt, std::nullopt},
      {{PrintJobState::held, {"job-hold-until-specified"}, "", ""}, std::nullopt, std::nullopt},
      {{PrintJobState::aborted, {"aborted-by-system"}, "Unable to connect", ""},
       "the print system aborted keep-4: Unable to connect", std::nullopt},
      {{PrintJobState::aborted, {}, "", ""}, "the print system aborted keep-4", std::nullopt},
      {{PrintJobState::canceled, {"job-canceled-by-user"}, "", ""},
       "keep-4 was cancelled in the print system: job-canceled-by-user", std::nullopt},
      // A stopped job keeps "job-printing", which says nothing of why.
      {{PrintJobState::stopped, {"job-printing"}, "", ""}, std::nullopt, "the print system stopped keep-4"},
      {{PrintJobState::stopped, {"job-printing", "job-stopped"}, "", ""}, std::nullopt,
       "the print system stopped keep-4: job-stopped"},
      {{PrintJobState::stopped, {}, "Printer on fire", ""}, std::nullopt, "the print system stopped keep-4: Printer on fire"},
      // Its printer stopped under it: waiting, or a printing job put back to
      // pending with its stale "job-printing", told in the printer's words.
      {{PrintJobState::pending, {"printer-stopped"}, "", "Out of ink"}, std::nullopt,
       "the print system stopped the printer holding keep-4: Out of ink"},
      {{PrintJobState::pending, {"job-printing", "printer-stopped"}, "", "Out of ink"}, std::nullopt,
       "the print system stopped the printer holding keep-4: Out of ink"},
      {{PrintJobState::processing, {"job-printing", "printer-stopped"}, "", ""}, std::nullopt,
       "the print system stopped the printer holding keep-4"},
      // A held job waits for its release, not for the printer.
      {{PrintJobState::held, {"job-hold-until-specified", "printer-stopped"}, "", "Out of ink"}, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(requestFailure(c.status, "keep-4"), c.failure) << static_cast<int>(c.status.state);
    EXPECT_EQ(requestStop(c.status, "keep-4"), c.stop) << static_cast<int>(c.status.state);
  }
  EXPECT_EQ(requestFailure(std::nullopt, "keep-4"), std::nullopt);
  EXPECT_EQ(requestStop(std::nullopt, "keep-4"), std::nullopt);
}

namespace {

// Answers from a script, the last answer again once it runs out.
struct ScriptedServer {
  std::mutex lock;
  std::deque<std::optional<PrintJobStatus>> answers;
  std::atomic<int> asked{0};
  PrintRequestFollowing following() {
    PrintRequestFollowing f;
    f.pollInterval = 1ms;
    f.unansweredLimit = 3;
    f.jobStatus = [this](const std::string&) {
      ++asked;
      std::lock_guard guard(lock);
      auto answer = answers.front();
      if (answers.size() > 1) answers.pop_front();
      return answer;
    };
    return f;
  }
};

}  // namespace

TEST(PrintRequestFollowing, FollowsARequestUntilTheServerHasEndedIt) {
  const PrintJobStatus processing{PrintJobState::processing, {}, "", ""};
  const PrintJobStatus stopped{PrintJobState::stopped, {"job-printing"}, "", ""};
  const PrintJobStatus stoppedWhy{PrintJobState::stopped, {"job-printing"}, "Unable to open the device", ""};
  const PrintJobStatus stoppedQueue{PrintJobState::stopped, {"job-printing", "printer-stopped"}, "", ""};
  const struct {
    std::deque<std::optional<PrintJobStatus>> answers;
    std::optional<std::string> failure;
    std::vector<std::string> stops;  // told on the way, in order; "[queue]": the printer itself stopped
  } cases[] = {
      // A passing silence, then the job prints.
      {{std::nullopt, PrintJobStatus{PrintJobState::pending, {}, "", ""}, processing,
        PrintJobStatus{PrintJobState::completed, {}, "", ""}},
       std::nullopt,
       {}},
      // Stopped, told once while it stays so and again when the reason
      // changes; restarted, it prints.
      {{processing, stopped, stopped, stoppedWhy, stoppedWhy, processing, PrintJobStatus{PrintJobState::completed, {}, "", ""}},
       std::nullopt,
       {"the print system stopped quality-2", "the print system stopped quality-2: Unable to open the device"}},
      // The job stopped, then its printer too: told again, as the printer's stop.
      {{stopped, stoppedQueue, stoppedQueue, PrintJobStatus{PrintJobState::completed, {}, "", ""}},
       std::nullopt,
       {"the print system stopped quality-2", "the print system stopped quality-2 [queue]"}},
      // Pending on a printer stopped by hand; enabled, it prints.
      {{PrintJobStatus{PrintJobState::pending, {"printer-stopped"}, "", "Out of ink"},
        PrintJobStatus{PrintJobState::pending, {"printer-stopped"}, "", "Out of ink"}, processing,
        PrintJobStatus{PrintJobState::completed, {}, "", ""}},
       std::nullopt,
       {"the print system stopped the printer holding quality-2: Out of ink [queue] [waits]"}},
            // Stopped, then cancelled by someone: that ends it unprinted.
      {{processing, stopped, PrintJobStatus{PrintJobState::canceled, {"job-canceled-by-user"}, "", ""}},
       "quality-2 was cancelled in the print system: job-canceled-by-user",
       {"the print system stopped quality-2"}},
  };
  for (const auto& c : cases) {
    ScriptedServer server;
    server.answers = c.answers;
    std::optional<PrintRequestEnd> end;
    std::vector<std::string> stops;
    followPrintRequest(
        "quality-2", nullptr, std::nullopt, [&](PrintRequestEnd e) { end = e; }, server.following(),
        [&](const PrintRequestStop& stop) {
          EXPECT_FALSE(end.has_value()) << "told stopped after its end";
          stops.push_back(stop.why + (stop.printerStopped ? " [queue]" : "") + (stop.jobStopped ? "" : " [waits]"));
        });
    ASSERT_TRUE(platform::runMainQueueUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->requestID, "quality-2");
    EXPECT_EQ(end->failure, c.failure);
    EXPECT_EQ(stops, c.stops);
    EXPECT_EQ(server.asked, static_cast<int>(c.answers.size()));
  }

  // A server that never answers is given up, and nothing is told.
  ScriptedServer silent;
  silent.answers = {std::nullopt};
  bool told = false;
  followPrintRequest("quality-3", nullptr, std::nullopt, [&](PrintRequestEnd) { told = true; }, silent.following());
  EXPECT_FALSE(platform::runMainQueueUntil([&] { return told || silent.asked > 3; }, 300ms));
  EXPECT_EQ(silent.asked, 3);
}

// A history that cannot take the failure (here a store without its tables)
// says so in the log, not on standard output; the window is still told.
TEST(PrintRequestFollowing, AFailureTheHistoryCannotTakeIsLogged) {
  const auto file = testsupport::temporaryHome() / "no-tables.sqlite";
  std::filesystem::remove(file);
  auto database = std::make_shared<shared::SorvaneDatabase>(file);
  ScriptedServer server;
  server.answers = {PrintJobStatus{PrintJobState::aborted, {}, "", ""}};
  std::optional<PrintRequestEnd> end;
  const std::string said = "| TRACE | - | [PrintQueue] markFailed failed for job 41: ";
  const long before = testsupport::sessionLogLinesWith(said);
  testing::internal::CaptureStdout();
  followPrintRequest("keep-9", database, 41, [&](PrintRequestEnd e) { end = e; }, server.following());
  const bool ended = platform::runMainQueueUntil([&] { return end.has_value(); });
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended);
  EXPECT_EQ(end->failure, "the print system aborted keep-9");
  EXPECT_EQ(testsupport::sessionLogLinesWith(said), before + 1);
  EXPECT_EQ(out, "");
}
