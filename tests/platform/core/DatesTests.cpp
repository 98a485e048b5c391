/*
 * Checks date formatting, ISO 8601 text and clock helpers against fixed expected values. The
 * shared `sample` instant carries microseconds, which show where a fraction is cut. Where local
 * time matters, a scoped override sets TZ for the whole process, so the results don't depend on
 * the machine's own zone.
 */
#include "platform/core/Dates.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/core/Clock.hpp"
#include "platform/core/Error.hpp"

using namespace std::chrono;

namespace {

// Sets TZ for one test and puts the old value back.
class TimeZoneOverride {
 public:
  explicit TimeZoneOverride(const char* zone) {
    // Copied at once, because setenv may overwrite or free the text that getenv points to.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZoneOverride() {
    // A TZ that was unset is unset again, since an empty value is not the same thing to the C
    // library.
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// 2024-03-05 13:07:09.123456 UTC
const platform::Date sample = sys_days(2024y / March / 5) + 13h + 7min + 9s + 123456us;

}  // namespace

TEST(Dates, PatternsInUtcAndLocalTime) {
  // The zone is spelled out as a POSIX rule: one hour ahead of UTC, two from the last Sunday of
  // March to the last of October. So 5 March gives +01:00 and 1 July +02:00.
  TimeZoneOverride zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* pattern;
    platform::TimeZone zone;
    const char* text;
  };
  const Case cases[] = {
      {"yyyy-MM-dd HH:mm:ss.SSS ZZZZZ", platform::TimeZone::local, "2024-03-05 14:07:09.123 +01:00"},
      {"yyyy-MM-dd HH:mm:ss.SSS ZZZZZ", platform::TimeZone::utc, "2024-03-05 13:07:09.123 Z"},
      {"yyyy-MM-dd", platform::TimeZone::local, "2024-03-05"},
      {"yyyy-MM-dd_HH-mm-ss", platform::TimeZone::local, "2024-03-05_14-07-09"},
      {"yyyy-MM-dd'T'HH:mm:ssXXXXX", platform::TimeZone::utc, "2024-03-05T13:07:09Z"},
      {"d MMM yy, h:mm a Z", platform::TimeZone::local, "5 Mar 24, 2:07 PM +0100"},
      {"EEEE 'o''clock' ''", platform::TimeZone::utc, "Tuesday o'clock '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(platform::formatDate(sample, c.pattern, c.zone), c.text);
  }
  // Summer time shifts the offset.
  EXPECT_EQ(platform::formatLogTimestamp(sys_days(2024y / July / 1) + 12h), "2024-07-01 14:00:00.000 +02:00");
  EXPECT_THROW(platform::formatDate(sample, "yyyy-QQ"), platform::Error);
}

TEST(Dates, FractionsTruncateAndTimesBefore1970Work) {
  // This instant is -1 ms from the epoch; rounding toward zero would move it into 1970.
  EXPECT_EQ(platform::formatDate(sys_days(1969y / December / 31) + 23h + 59min + 59s + 999ms, "yyyy-MM-dd HH:mm:ss.SSS",
                                 platform::TimeZone::utc),
            "1969-12-31 23:59:59.999");
  EXPECT_EQ(platform::formatISO8601(sample, true), "2024-03-05T13:07:09.123Z");
}

TEST(Dates, Iso8601ParsesWhatItWritesAndRejectsTheRest) {
  // The default form drops the fraction, so the round trip gives back whole seconds only.
  EXPECT_EQ(platform::parseISO8601(platform::formatISO8601(sample)), floor<seconds>(sample));
  // 14:07 at +01:00 and 08:07 at -05:00 are both 13:07 UTC; the offset may come with or without
  // its colon.
  EXPECT_EQ(platform::parseISO8601("2024-03-05T14:07:09.123456+01:00"), sample);
  EXPECT_EQ(platform::parseISO8601("2024-03-05T08:07:09.123456-0500"), sample);
  // Among these are a missing zone, 30 February, hour 24, a point without digits, and text before
  // or after the date.
  for (const char* bad : {"", "2024-03-05", "2024-03-05T13:07:09", "2024-02-30T00:00:00Z", "2024-03-05T24:00:00Z",
                          "2024-03-05T13:07:09Zjunk", "2024-03-05T13:07:09.Z", " 2024-03-05T13:07:09Z"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(platform::parseISO8601(bad), std::nullopt);
  }
}

TEST(Dates, SecondsSince1970AndManualClock) {
  EXPECT_DOUBLE_EQ(platform::secondsSince1970(sys_days(1970y / January / 2) + 500ms), 86400.5);
  // Half a second is exact in binary, so the two instants can be compared with ==.
  EXPECT_EQ(platform::dateFromSecondsSince1970(86400.5), sys_days(1970y / January / 2) + 500ms);
  platform::ManualClock clock(sample);
  clock.advance(2s);
  EXPECT_EQ(clock.now(), sample + 2s);
  EXPECT_LE(platform::Clock::system().now() - system_clock::now(), 1s);
}
