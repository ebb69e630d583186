/*
 * Converts between day-count date-times, calendar fields, the system clock and HTTP date text. Two
 * integer routines, DaysFromCivil and its inverse CivilFromDays, do the calendar work on days
 * counted from 1970, and kEpochOffsetDays shifts that count to the 1899 base. Encoding, decoding
 * and ParseHttpDate rest on them, and FormatDateTime takes its fields from DecodeDateTime. Local
 * time comes from the C library's time zone rules, while the HTTP functions work in GMT
 * throughout.
 */
#include "platform/core/DateTime.h"

#include <cmath>
#include <cstdio>

#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its year and shifts no later month.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down first to get the floor: year
  // -1 belongs to era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year from 1 March; 153 days per five months reproduces the 31/30 pattern. For 1
  // April the month index is 1, and (153 + 2) / 5 gives 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 days make 400 years; 719468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months run from 0 for March to 11 for February here, hence the shift back below and the extra
  // year for January and February.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kEpochOffsetDays = 25569;  // 1899-12-30 to 1970-01-01

// Fixed English names, because HTTP dates must not follow the process locale; MonthIndex reads the
// same table.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

int MonthIndex(std::string_view name) {
  for (int i = 0; i < 12; ++i)
    if (SameText(name, kMonths[i])) return i + 1;
  return 0;
}

}  // namespace

TDateTime EncodeDateTime(const DateTimeParts& p) {
  int64_t days = DaysFromCivil(p.year, p.month, p.day) + kEpochOffsetDays;
  double ms = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.msec;
  // The time of day is added even to negative days: 06:00 on 1899-12-29 is -1 + 0.25 = -0.75.
  return static_cast<double>(days) + ms / kMSecsPerDay;
}

DateTimeParts DecodeDateTime(TDateTime t) {
  DateTimeParts p;
  // Rounds to whole milliseconds before splitting, so a binary fraction just under a second does
  // not show as the second before.
  int64_t totalMs = static_cast<int64_t>(std::llround(t * kMSecsPerDay));
  int64_t days = totalMs / 86400000;
  int64_t msOfDay = totalMs % 86400000;
  // Brings the remainder into 0..86399999. For -0.75 the split gives day 0 and -64800000 ms, which
  // becomes day -1 and 21600000 ms, 06:00 again.
  if (msOfDay < 0) {
    msOfDay += 86400000;
    --days;
  }
  CivilFromDays(days - kEpochOffsetDays, p.year, p.month, p.day);
  p.hour = static_cast<int>(msOfDay / 3600000);
  p.minute = static_cast<int>(msOfDay / 60000 % 60);
  p.second = static_cast<int>(msOfDay / 1000 % 60);
  p.msec = static_cast<int>(msOfDay % 1000);
  return p;
}

TDateTime ToLocalDateTime(std::chrono::system_clock::time_point tp) {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
  // Rounds down before 1970 as well: -1 ms belongs to second -1, not second 0.
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  // tm_gmtoff is the offset in seconds east of UTC in force at that moment, daylight saving
  // included.
  const int64_t localMs = ms + static_cast<int64_t>(local.tm_gmtoff) * 1000;
  return static_cast<double>(kEpochOffsetDays) + static_cast<double>(localMs) / kMSecsPerDay;
}

std::chrono::system_clock::time_point FromLocalDateTime(TDateTime t) {
  DateTimeParts p = DecodeDateTime(t);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // A negative value lets mktime decide whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  std::time_t secs = mktime(&tm);
  return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(p.msec);
}

int64_t TickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TDateTime Now() { return ToLocalDateTime(std::chrono::system_clock::now()); }

int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  return static_cast<int64_t>(std::llround((b - a) * kMSecsPerDay));
}

std::string FormatDateTime(std::string_view pattern, TDateTime t) {
  const DateTimeParts p = DecodeDateTime(t);
  std::string r;
  size_t i = 0;
  // Matching is case-sensitive, and yyyy must be tried before yy, or 2024 would come out as 2424.
  auto at = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
  while (i < pattern.size()) {
    if (pattern[i] == '"') {
      size_t end = pattern.find('"', i + 1);
      // An unclosed quote runs to the end of the pattern.
      if (end == std::string_view::npos) end = pattern.size();
      r.append(pattern.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (at("yyyy")) { r += Pad(p.year, 4); i += 4; }
    else if (at("yy")) { r += Pad(p.year % 100, 2); i += 2; }
    else if (at("mm")) { r += Pad(p.month, 2); i += 2; }
    else if (at("dd")) { r += Pad(p.day, 2); i += 2; }
    else if (at("hh")) { r += Pad(p.hour, 2); i += 2; }
    else if (at("nn")) { r += Pad(p.minute, 2); i += 2; }
    else if (at("ss")) { r += Pad(p.second, 2); i += 2; }
    else if (at("zzz")) { r += Pad(p.msec, 3); i += 3; }
    else { r += pattern[i]; ++i; }
  }
  return r;
}

std::string FormatHttpDate(std::time_t t) {
  std::tm g{};
  gmtime_r(&t, &g);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[g.tm_wday], g.tm_mday,
                kMonths[g.tm_mon], g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec);
  return buf;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  std::string s = Trim(text);
  if (s.size() > 64) return std::nullopt;
  char wk[16] = {}, mon[4] = {}, tz[8] = {};
  // %n stores how much text was read but is not counted in sscanf's result; comparing it with the
  // length refuses trailing text.
  int d = 0, y = 0, hh = 0, mm = 0, ss = 0, used = 0;
  bool ok = false;
  // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
  if (std::sscanf(s.c_str(), "%15[A-Za-z], %2d %3s %4d %2d:%2d:%2d %7s%n", wk, &d, mon, &y, &hh, &mm, &ss,
                  tz, &used) == 8 && used == static_cast<int>(s.size()) && SameText(tz, "GMT")) {
    ok = true;
  } else if (std::sscanf(s.c_str(), "%15[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d %7s%n", wk, &d, mon, &y, &hh, &mm,
                         &ss, tz, &used) == 8 && used == static_cast<int>(s.size()) && SameText(tz, "GMT")) {
    // Two-digit years split at 70: 69 becomes 2069 and 94 becomes 1994.
    y += y < 70 ? 2000 : 1900;  // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
    ok = true;
  } else if (std::sscanf(s.c_str(), "%3s %3s %2d %2d:%2d:%2d %4d%n", wk, mon, &d, &hh, &mm, &ss, &y, &used) == 7 &&
             used == static_cast<int>(s.size())) {
    ok = true;  // asctime: Sun Nov  6 08:49:37 1994
  }
  const int m = MonthIndex(mon);
  // Second 60 is let through for leap seconds and counts as the first second of the next minute. A
  // month name not in the table arrives as 0.
  if (!ok || m == 0 || d < 1 || d > 31 || y < 1900 || y > 9999 || hh > 23 || mm > 59 || ss > 60 ||
      hh < 0 || mm < 0 || ss < 0)
    return std::nullopt;
  const int64_t days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  // For 06 Nov 1994 08:49:37, 9075 days and 31777 seconds give 784111777.
  return static_cast<std::time_t>(days * 86400 + hh * 3600 + mm * 60 + ss);
}

}  // namespace zel
