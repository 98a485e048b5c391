#pragma once
// Date text in fixed patterns, never through the process locale. Patterns use
// the date-format letters: yyyy yy MM M dd d HH H hh h mm m ss s, S... for
// fractions, a for AM/PM, ZZZZZ and XXXXX ("Z" at offset 0, else "+01:00"),
// Z ZZ ZZZ ("+0100"), and 'quoted' literal text. The local time zone is the
// process's (TZ honoured).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Date = std::chrono::system_clock::time_point;

enum class TimeZone { local, utc };

// Throws platform::Error on a pattern letter it does not know.
std::string formatDate(Date date, std::string_view pattern, TimeZone zone = TimeZone::local);

// "yyyy-MM-dd HH:mm:ss.SSS ZZZZZ"
std::string formatLogTimestamp(Date date, TimeZone zone = TimeZone::local);
// ISO 8601 in UTC with "Z": "2024-03-05T13:07:09Z", with ".123" when asked.
std::string formatISO8601(Date date, bool fractionalSeconds = false);
// Reads "yyyy-MM-ddTHH:mm:ss" with optional fraction and "Z" or "+hh:mm" /
// "+hhmm"; nothing for anything else.
std::optional<Date> parseISO8601(std::string_view text);
// "yyyy-MM-dd"
std::string formatDay(Date date, TimeZone zone = TimeZone::local);
// "yyyy-MM-dd_HH-mm-ss", for file and folder names.
std::string formatFileTimestamp(Date date, TimeZone zone = TimeZone::local);

// Seconds since 1970-01-01 00:00 UTC, and back.
double secondsSince1970(Date date);
Date dateFromSecondsSince1970(double seconds);

}  // namespace platform
