/*
 * Unpacks a compressed HTTP body in memory with zlib. A body whose first bytes show neither a gzip
 * nor a zlib header comes back as it was sent.
 */
#include "bench/support/Inflate.h"

#include <zlib.h>

namespace zel::bench {

namespace {

bool LooksCompressed(std::string_view body) {
  if (body.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(body[0]), b1 = static_cast<unsigned char>(body[1]);
  const bool gzip = b0 == 0x1f && b1 == 0x8b;
  const bool zlib = (b0 & 0x0f) == 8 && ((b0 << 8) | b1) % 31 == 0;  // RFC 1950 header check
  return gzip || zlib;
}

}  // namespace

std::string DecodedBody(std::string_view body) {
  // A gzip body starts with 1f 8b; a zlib one may start with 78 9c, since 0x789c is 30876 = 31 *
  // 996.
  if (!LooksCompressed(body)) return std::string(body);
  z_stream s{};
  if (inflateInit2(&s, 15 + 32) != Z_OK) return {};  // +32: gzip or zlib header, detected
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  s.avail_in = static_cast<uInt>(body.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  // A stream cut short ends the loop as well: with no input left inflate returns Z_BUF_ERROR, and
  // the answer is then empty.
  while (rc == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof buffer;
    rc = inflate(&s, Z_NO_FLUSH);
    // Appends just what this round produced: 40000 unpacked bytes arrive as 16384, 16384 and 7232.
    out.append(buffer, sizeof buffer - s.avail_out);
  }
  inflateEnd(&s);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace zel::bench
