/*
 * Converts between time points and text without the process locale. The fixed-format functions
 * supply a pattern to formatDate, which breaks the date down into calendar fields once and then
 * walks the pattern letter by letter. parseISO8601 goes the other way with a cursor that moves
 * left to right, and it accepts a text only if all of it is used up. The real clock is defined
 * here too.
 */
#include "platform/core/Dates.hpp"

#include <ctime>

#include "platform/core/Clock.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Numbers.hpp"

namespace platform {
namespace {

// A date split for formatting; offsetSeconds is east of UTC and stays 0 for UTC.
struct Parts {
  std::tm fields{};
  long nanoseconds = 0;
  long offsetSeconds = 0;
};

Parts breakDown(Date date, TimeZone zone) {
  using namespace std::chrono;
  const auto sinceEpoch = date.time_since_epoch();
  // Rounding down rather than toward zero keeps the fraction non-negative before 1970: -0.25 s
  // becomes second -1 plus 750,000,000 ns.
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  Parts parts;
  parts.nanoseconds = static_cast<long>(duration_cast<nanoseconds>(sinceEpoch - wholeSeconds).count());
  const std::time_t t = static_cast<std::time_t>(wholeSeconds.count());
  if (zone == TimeZone::utc) {
    ::gmtime_r(&t, &parts.fields);
  } else {
    ::localtime_r(&t, &parts.fields);
    parts.offsetSeconds = parts.fields.tm_gmtoff;
  }
  return parts;
}

// Width is a minimum for the digits and leaves out the sign: -5 at width 2 gives "-05", and longer
// numbers are not cut.
std::string padded(long value, std::size_t width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  while (digits.size() < width) digits.insert(digits.begin(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Takes the sign off first so that division works on a positive number: -19800 gives 5 hours and
// 30 minutes, thus "-05:30". Leftover seconds are dropped.
std::string offsetText(long offsetSeconds, bool colon, bool zForZero) {
  if (offsetSeconds == 0 && zForZero) return "Z";
  const char sign = offsetSeconds < 0 ? '-' : '+';
  const long magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  const long hours = magnitude / 3600;
  const long minutes = (magnitude % 3600) / 60;
  return std::string(1, sign) + padded(hours, 2) + (colon ? ":" : "") + padded(minutes, 2);
}

// Indexed by tm_mon and tm_wday, which count from 0 with January and Sunday first, so the order
// must stay.
const char* const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

const Clock& Clock::system() {
  struct SystemClock : Clock {
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  };
  // Created on the first call and shared afterwards; it has no state, so callers may keep the
  // reference.
  static const SystemClock clock;
  return clock;
}

std::string formatDate(Date date, std::string_view pattern, TimeZone zone) {
  const Parts parts = breakDown(date, zone);
  const std::tm& tm = parts.fields;
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // '' is a quote, inside quoted text or outside it.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      // Copies quoted text up to the closing quote, with a doubled quote standing for one. If no
      // closing quote comes, the rest of the pattern is literal.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != '\'') {
          out += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    if (!isLetter(c)) {
      out += c;
      ++i;
      continue;
    }
    // The number of equal letters in a row selects the form, so "MM" and "MMM" are handled as one
    // unit each.
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    switch (c) {
      case 'y': {
        const long year = tm.tm_year + 1900L;
        // Two letters keep the last two digits, so 2005 gives "05"; other lengths are only a
        // minimum width.
        out += run == 2 ? padded(year % 100, 2) : padded(year, run);
        break;
      }
      case 'M':
        if (run >= 4) out += monthNames[tm.tm_mon];
        else if (run == 3) out += std::string(monthNames[tm.tm_mon]).substr(0, 3);
        else out += padded(tm.tm_mon + 1, run);
        break;
      case 'E': out += run >= 4 ? std::string(dayNames[tm.tm_wday]) : std::string(dayNames[tm.tm_wday]).substr(0, 3); break;
      case 'd': out += padded(tm.tm_mday, run); break;
      case 'H': out += padded(tm.tm_hour, run); break;
      // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
      case 'h': out += padded(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, run); break;
      case 'a': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
      case 'm': out += padded(tm.tm_min, run); break;
      case 's': out += padded(tm.tm_sec, run); break;
      case 'S': {
        // Truncated, as date formatters do.
        std::string fraction = padded(parts.nanoseconds, 9);
        // The fraction has nine digits, leading zeros included, so cutting it is correct:
        // 45,600,000 ns is "045600000" and "SSS" gives "045". Runs beyond nine are filled with
        // zeros.
        if (run <= 9) fraction.resize(run);
        else fraction.append(run - 9, '0');
        out += fraction;
        break;
      }
      case 'Z':
        if (run >= 5) out += offsetText(parts.offsetSeconds, true, true);
        else out += offsetText(parts.offsetSeconds, false, false);
        break;
      // One or two letters leave out the colon; "Z" is used at offset 0 for each length.
      case 'X': out += offsetText(parts.offsetSeconds, run >= 3, true); break;
      default: throw Error("The date pattern “" + std::string(pattern) + "” uses the unknown letter " + c + ".");
    }
    i += run;
  }
  return out;
}

std::string formatLogTimestamp(Date date, TimeZone zone) {
  return formatDate(date, "yyyy-MM-dd HH:mm:ss.SSS ZZZZZ", zone);
}

std::string formatISO8601(Date date, bool fractionalSeconds) {
  return formatDate(date, fractionalSeconds ? "yyyy-MM-dd'T'HH:mm:ss.SSSXXXXX" : "yyyy-MM-dd'T'HH:mm:ssXXXXX",
                    TimeZone::utc);
}

std::optional<Date> parseISO8601(std::string_view text) {
  using namespace std::chrono;
  std::size_t pos = 0;
  // Reads exactly the given count of digits and moves the cursor only on success. Signs and spaces
  // are refused.
  auto number = [&](std::size_t digits) -> std::optional<int> {
    if (pos + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const char c = text[pos + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos += digits;
    return value;
  };
  // Consumes the character if it is next and otherwise leaves the cursor alone, so alternatives
  // can be tried in turn.
  auto expect = [&](char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  };
  const auto year = number(4);
  if (!year || !expect('-')) return std::nullopt;
  const auto month = number(2);
  if (!month || !expect('-')) return std::nullopt;
  const auto day = number(2);
  if (!day || !(expect('T') || expect('t'))) return std::nullopt;
  const auto hour = number(2);
  if (!hour || !expect(':')) return std::nullopt;
  const auto minute = number(2);
  if (!minute || !expect(':')) return std::nullopt;
  const auto second = number(2);
  if (!second) return std::nullopt;
  long long fractionNanos = 0;
  if (expect('.')) {
    std::size_t digits = 0;
    // Weight of the first fraction digit in nanoseconds: ".5" adds 500,000,000. After nine digits
    // the scale reaches 0, so further digits are read but add nothing.
    long long scale = 100000000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (scale > 0) fractionNanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  long offset = 0;
  // The zone letter is consumed by the test itself and leaves the offset at 0.
  if (expect('Z') || expect('z')) {
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    const auto hours = number(2);
    if (!hours) return std::nullopt;
    // The colon is optional, so the result is ignored on purpose.
    expect(':');
    const auto minutes = number(2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" gives -19800.
    offset = sign * (*hours * 3600L + *minutes * 60L);
  } else {
    return std::nullopt;
  }
  // Trailing characters make the whole text invalid.
  if (pos != text.size()) return std::nullopt;
  const year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                           std::chrono::day(static_cast<unsigned>(*day))};
  // Checks the day against its month and year, so February 30 is refused. Second 60 is let through
  // for leap seconds and rolls over into the next minute below.
  if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  // Subtracting the offset turns local time into UTC: 14:07 at +01:00 is 13:07.
  const auto local = sys_days(ymd) + hours(*hour) + minutes(*minute) + seconds(*second) - seconds(offset);
  return Date(duration_cast<system_clock::duration>(local.time_since_epoch() + nanoseconds(fractionNanos)));
}

std::string formatDay(Date date, TimeZone zone) { return formatDate(date, "yyyy-MM-dd", zone); }

std::string formatFileTimestamp(Date date, TimeZone zone) { return formatDate(date, "yyyy-MM-dd_HH-mm-ss", zone); }

double secondsSince1970(Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

Date dateFromSecondsSince1970(double seconds) {
  // The cast truncates toward zero at the clock's resolution.
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace platform
