// HTTP dates as clients send them (If-Modified-Since): any text parses or is refused, and a date
// that parses is written and read back to the same moment.
#include <cstring>

#include "platform/core/DateTime.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  // Any moment is written; one in the years 1900 to 9999 reads back.
  if (size >= sizeof(std::time_t)) {
    std::time_t any;
    std::memcpy(&any, data, sizeof any);
    const std::string written = FormatHttpDate(any);
    std::tm g{};
    if (gmtime_r(&any, &g) && g.tm_year >= 0 && g.tm_year <= 9999 - 1900) {
      const std::optional<std::time_t> back = ParseHttpDate(written);
      ZEL_FUZZ_CHECK(back && *back == any, written);
    }
  }
  const std::optional<std::time_t> t = ParseHttpDate(text);
  if (!t) return 0;
  const std::string written = FormatHttpDate(*t);
  const std::optional<std::time_t> again = ParseHttpDate(written);
  ZEL_FUZZ_CHECK(again && *again == *t, std::string(text) + " -> " + written);
  return 0;
}
