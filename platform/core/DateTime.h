// Date-times as the rest of the system counts them: local time as days since 1899-12-30, the
// fraction being the time of day. HTTP dates (always GMT) are read and written here too.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

using TDateTime = double;

constexpr double kMSecsPerDay = 86400000.0;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};

TDateTime Now();  // local time
// Milliseconds of a monotonic clock, for measuring durations (never goes back with the wall clock).
int64_t TickMs();
TDateTime EncodeDateTime(const DateTimeParts& p);
DateTimeParts DecodeDateTime(TDateTime t);

// Conversions between the system clock and local date-times.
TDateTime ToLocalDateTime(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point FromLocalDateTime(TDateTime t);

// Milliseconds between two date-times (b - a).
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

// Formats with the tokens yyyy, yy, mm (month), dd, hh, nn (minutes), ss, zzz; text in double quotes
// is copied as it stands; any other character is copied.
std::string FormatDateTime(std::string_view pattern, TDateTime t);

// RFC 7231 IMF-fixdate, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t t);
// Accepts IMF-fixdate, RFC 850 and asctime forms; nothing for anything else.
std::optional<std::time_t> ParseHttpDate(std::string_view s);

}  // namespace zel
