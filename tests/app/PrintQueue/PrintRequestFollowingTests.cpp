#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/core/DispatchQueue.hpp"

using namespace app;
using namespace std::chrono_literals;
using platform::PrintJobState;
using platform::PrintJobStatus;

TEST(PrintRequestFollowing, OnlyAnAbortedCancelledOrStoppedJobIsAFailure) {
  const struct {
    PrintJobStatus status;
    std::optional<std::string> failure;
  } cases[] = {
      {{PrintJobState::completed, {}, ""}, std::nullopt},
      {{PrintJobState::processing, {"job-printing"}, ""}, std::nullopt},
      {{PrintJobState::held, {"job-hold-until-specified"}, ""}, std::nullopt},
      {{PrintJobState::aborted, {"aborted-by-system"}, "Unable to connect"},
       "the print system aborted keep-4: Unable to connect"},
      {{PrintJobState::aborted, {}, ""}, "the print system aborted keep-4"},
      {{PrintJobState::canceled, {"job-canceled-by-user"}, ""},
       "keep-4 was cancelled in the print system: job-canceled-by-user"},
      // A stopped job keeps "job-printing", which says nothing of why.
      {{PrintJobState::stopped, {"job-printing"}, ""}, "the print system stopped keep-4"},
      {{PrintJobState::stopped, {"job-printing", "job-stopped"}, ""}, "the print system stopped keep-4: job-stopped"},
      {{PrintJobState::stopped, {}, "Printer on fire"}, "the print system stopped keep-4: Printer on fire"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(requestFailure(c.status, "keep-4"), c.failure) << static_cast<int>(c.status.state);
  EXPECT_EQ(requestFailure(std::nullopt, "keep-4"), std::nullopt);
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
  const struct {
    std::deque<std::optional<PrintJobStatus>> answers;
    std::optional<std::string> failure;
  } cases[] = {
      // A passing silence, then the job prints.
      {{std::nullopt, PrintJobStatus{PrintJobState::pending, {}, ""}, PrintJobStatus{PrintJobState::processing, {}, ""},
        PrintJobStatus{PrintJobState::completed, {}, ""}},
       std::nullopt},
      {{PrintJobStatus{PrintJobState::processing, {}, ""},
        PrintJobStatus{PrintJobState::stopped, {"job-printing"}, ""}},
       "the print system stopped quality-2"},
  };
  for (const auto& c : cases) {
    ScriptedServer server;
    server.answers = c.answers;
    std::optional<PrintRequestEnd> end;
    followPrintRequest("quality-2", nullptr, std::nullopt, [&](PrintRequestEnd e) { end = e; }, server.following());
    ASSERT_TRUE(platform::runMainQueueUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->requestID, "quality-2");
    EXPECT_EQ(end->failure, c.failure);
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
