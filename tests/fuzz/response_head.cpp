// Response heads: text that may come from the client or the application (reason phrase, content
// type, disposition, location, cookies, custom headers) never breaks the head's framing. The head
// is the status line and one "Name: value" line per header, each ending CR LF, and ends at its
// only empty line. Input: fields separated by "|" (a field may hold line breaks).
#include <charconv>

#include "platform/http/ResponseHead.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto f = fuzz::Fields(fuzz::AsText(data, size), '|', 12);
  http::TIdHTTPResponseInfo response;
  int status = 200;
  std::from_chars(f[0].data(), f[0].data() + f[0].size(), status);
  response.ResponseNo = status;
  response.ResponseText = f[1];
  response.ContentType = f[2];
  response.CharSet = f[3];
  response.ContentDisposition = f[4];
  response.Location = f[5];
  response.ETag = f[6];
  response.CacheControl = f[7];
  response.Cookies.push_back({f[8], f[9], "", "/", std::nullopt, false, true});
  response.CustomHeaders.push_back({f[10], f[11]});
  response.ContentRangeStart = static_cast<int64_t>(size) - 5;
  response.ContentRangeEnd = static_cast<int64_t>(size);
  response.ContentRangeInstanceLength = static_cast<int64_t>(size) * 2 - 7;
  response.Expires = static_cast<std::time_t>(size) * 86400 * 365;

  std::string head;
  http::AppendResponseHead(head, response, {static_cast<int64_t>(size), size % 2 == 0, "zelGUI", "Thu, 01 Jan 2026 00:00:00 GMT"});
  const std::string_view h = head;
  ZEL_FUZZ_CHECK(h.size() >= 4 && h.substr(h.size() - 4) == "\r\n\r\n", h);
  ZEL_FUZZ_CHECK(h.find("\r\n\r\n") == h.size() - 4, h);
  ZEL_FUZZ_CHECK(h.substr(0, 9) == "HTTP/1.1 ", h);
  size_t start = 0;
  int lines = 0;
  while (start < h.size() - 2) {
    const size_t end = h.find("\r\n", start);
    const std::string_view line = h.substr(start, end - start);
    ZEL_FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, h);
    for (char c : line) ZEL_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\t', h);
    if (lines++ > 0) ZEL_FUZZ_CHECK(line.find(": ") != std::string_view::npos, h);
    start = end + 2;
  }
  (void)http::PlainStatusResponse(status, f[1]);
  (void)http::ParseClientCookie(f[9]);
  return 0;
}
