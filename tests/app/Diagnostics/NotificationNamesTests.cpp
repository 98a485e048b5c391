/*
 * Checks the notification-name constants by posting through the process-wide notification center
 * and looking at which observers ran. One test goes through a table of names, the other sends a
 * payload from a worker thread. The observers write to locals by reference, so each token is
 * declared after the locals it writes to and is destroyed before them.
 */
#include "VelinorApp/Diagnostics/NotificationNames.hpp"

#include "platform/core/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace names = app::NotificationNames;

TEST(NotificationNames, EachNameReachesItsObserversExactly) {
  // The texts are spelled out again here, so a changed constant fails even where poster and
  // observer share it.
  const std::pair<const char*, const char*> table[] = {
      {names::didUpdateCorrectionCurve, "com.Ferrowind.didUpdateCorrectionCurve"},
      {names::updatedColorInkArrays, "com.Ferrowind.updatedColorInkArrays"},
      {names::updatedV2ManualCurveControl, "com.Ferrowind.updatedV2ManualCurveControl"},
      {names::cacheManualCurvePoints, "com.Ferrowind.cacheManualCurvePoints"},
      {names::patchSampleUpdated, "patchSampleUpdated"},
      {names::calibrationEscapePressed, "calibrationEscapePressed"},
      {names::eyedropperSampleTaken, "eyedropperSampleTaken"},
      {names::eyedropperLiveReadout, "eyedropperLiveReadout"},
      {names::perspectiveCornerClicked, "perspectiveCornerClicked"},
      {names::deSkewEscapePressed, "deSkewEscapePressed"},
  };
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const auto& [name, text] : table) {
    SCOPED_TRACE(text);
    EXPECT_STREQ(name, text);
    int first = 0;
    int second = 0;
    int wrongCase = 0;
    auto a = center.addObserver(name, [&](const platform::Notification&) { ++first; });
    auto b = center.addObserver(text, [&](const platform::Notification&) { ++second; });
    // Only the case of the first letter changes: "patchSampleUpdated" becomes
    // "PatchSampleUpdated". A match that ignored case would raise wrongCase.
    std::string flipped = text;
    flipped[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(flipped[0])) ? std::tolower(flipped[0])
                                                                                         : std::toupper(flipped[0]));
    auto c = center.addObserver(flipped, [&](const platform::Notification&) { ++wrongCase; });
    center.post(name);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(wrongCase, 0);
  }
}

TEST(NotificationNames, ACurveUpdateReachesEveryOpenWindowAndNoClosedOne) {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::vector<double> negativeWindow;
  std::vector<double> preview;
  int closedWindowCalls = 0;
  auto negative = center.addObserver(names::didUpdateCorrectionCurve, [&](const platform::Notification& n) {
    // any_cast throws unless the payload is exactly a std::vector<double>, so the posting side has
    // to name that type.
    negativeWindow = std::any_cast<std::vector<double>>(n.object);
  });
  auto previewToken = center.addObserver(names::didUpdateCorrectionCurve, [&](const platform::Notification& n) {
    preview = std::any_cast<std::vector<double>>(n.object);
  });
  {
    // The token dies at the end of this block, before the post, and that has to end its
    // registration.
    auto closed = center.addObserver(names::didUpdateCorrectionCurve,
                                     [&](const platform::Notification&) { ++closedWindowCalls; });
  }
  // Posted from a worker: the names are plain constants, nothing to race on.
  std::thread([&] { center.post(names::didUpdateCorrectionCurve, std::vector<double>{0, 50, 100}); }).join();
  // No event loop runs between join and these checks, so delivery must be finished when post
  // returns.
  EXPECT_EQ(negativeWindow, (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(preview, (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(closedWindowCalls, 0);
}
