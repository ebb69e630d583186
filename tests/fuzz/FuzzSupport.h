// Helpers shared by the fuzz targets: a check that aborts with a message (libFuzzer and the replay
// program both report an abort as a fault), and the split of an input into text fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zel::fuzz {

// Prints the check and its detail (bytes outside printable ASCII as \xHH) and aborts.
[[noreturn]] inline void Fail(const char* what, std::string_view detail) {
  std::string shown;
  for (unsigned char c : detail) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    if (c >= 0x20 && c < 0x7f && c != '\\') shown += static_cast<char>(c);
    else shown += hex;
  }
  std::fprintf(stderr, "fuzz check failed: %s\n  detail: %s\n", what, shown.c_str());
  std::abort();
}

#define ZEL_FUZZ_CHECK(cond, detail) \
  do {                               \
    if (!(cond)) ::zel::fuzz::Fail(#cond, (detail)); \
  } while (0)

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input split at every `separator` byte; missing fields are empty. The seeds are text files
// with one field a line (or between "|" where a field may hold line breaks).
inline std::vector<std::string> Fields(std::string_view text, char separator, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() + 1 < count) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) break;
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  fields.emplace_back(start <= text.size() ? text.substr(start) : std::string_view());
  fields.resize(count);
  return fields;
}

}  // namespace zel::fuzz
