/*
 * Checks conversions between calendar fields, day-count values, system clock times, format
 * patterns and HTTP date text. A TDateTime counts days from 30 December 1899 as a floating-point
 * number, so 1 January 1970 is 25569.
 */
#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(DateTime, EncodeDecodeRoundTrip) {
  DateTimeParts p{2026, 12, 15, 9, 5, 7, 123};
  TDateTime t = EncodeDateTime(p);
  DateTimeParts q = DecodeDateTime(t);
  EXPECT_EQ(q.year, 2026);
  EXPECT_EQ(q.month, 12);
  EXPECT_EQ(q.day, 15);
  EXPECT_EQ(q.hour, 9);
  EXPECT_EQ(q.minute, 5);
  EXPECT_EQ(q.second, 7);
  EXPECT_EQ(q.msec, 123);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1970, 1, 1}), 25569.0);
}

TEST(DateTime, Format) {
  TDateTime t = EncodeDateTime({2026, 3, 4, 23, 59, 58, 7});
  EXPECT_EQ(FormatDateTime("hh:nn:ss ", t), "23:59:58 ");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd.\"log\"", t), "2026-03-04.log");
  // In these patterns nn is minutes and mm the month; zzz pads 7 ms to 007.
  EXPECT_EQ(FormatDateTime("ddmmyyhhnnsszzz", t), "040326235958007");
}

TEST(DateTime, LocalConversionRoundTrip) {
  auto now = std::chrono::system_clock::now();
  TDateTime local = ToLocalDateTime(now);
  auto back = FromLocalDateTime(local);
  auto diff = std::chrono::duration_cast<std::chrono::milliseconds>(back - now).count();
  // Fractions of a millisecond may be lost on the way, hence a tolerance of 1.
  EXPECT_LE(std::abs(diff), 1);
}

TEST(DateTime, HttpDates) {
  EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  // All three header forms name the same second, and the two-digit year 94 must become 1994.
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994"}) {
    auto t = ParseHttpDate(text);
    ASSERT_TRUE(t.has_value()) << text;
    EXPECT_EQ(*t, 784111777) << text;
  }
  // Unknown months, days or hours out of range and trailing text give no value at all, not a
  // partly parsed date.
  for (const char* bad : {"", "garbage", "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT",
                          "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT trailing"}) {
    EXPECT_FALSE(ParseHttpDate(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace zel
