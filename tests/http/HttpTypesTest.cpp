// Request field derivation, response heads, cookies and content streams, without a network.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/http/HttpTypes.h"
#include "platform/http/RequestFields.h"
#include "platform/http/ResponseHead.h"

namespace zel::http {
namespace {

// Every parameter of a request, decoded.
THeaderList AllParams(const TIdHTTPRequestInfo& request) {
  THeaderList all;
  for (size_t i = 0; i < request.Params().Count(); ++i) all.push_back(request.Params().Decoded(i));
  return all;
}

// The first three strings are the input and the rest is what must come out. An empty contentType
// means that no such header is sent.
struct TargetCase {
  std::string uri, contentType, body;
  std::string document, query, unparsed;
  THeaderList params;
};

TEST(RequestFields, DocumentQueryAndParams) {
  // The path is percent-decoded, but a plus stays a plus and dot segments are kept, so "%2e%2e"
  // turns into a literal "..". The "%00" case gives its length, 4, because a plain literal would
  // end at the zero byte. Parameters are split before they are decoded: in "a=1&&b=x+y%26z&flag"
  // the empty piece vanishes, "%26" becomes an ampersand inside the value of b, and flag has an
  // empty value. A body joins the query only when its type is the form type, with or without a
  // charset; the JSON body is left out.
  const TargetCase cases[] = {
      {"/", "", "", "/", "", "", {}},
      {"/a%20b/c+d.js?x=1", "", "", "/a b/c+d.js", "x=1", "x=1", {{"x", "1"}}},
      {"/../etc/%2e%2e/passwd", "", "", "/../etc/../passwd", "", "", {}},
      {std::string("/a%00b"), "", "", std::string("/a\0b", 4), "", "", {}},
      {"/p?a=1&&b=x+y%26z&flag", "", "", "/p", "a=1&&b=x+y%26z&flag", "a=1&&b=x+y%26z&flag",
       {{"a", "1"}, {"b", "x y&z"}, {"flag", ""}}},
      {"/p?q=1", "application/x-www-form-urlencoded; charset=UTF-8", "n=%C3%A9", "/p", "q=1", "q=1&n=%C3%A9",
       {{"q", "1"}, {"n", "\xC3\xA9"}}},
      {"/p", "application/x-www-form-urlencoded", "a=b", "/p", "", "a=b", {{"a", "b"}}},
      {"/p?q=1", "application/json", "{\"a\":1}", "/p", "q=1", "q=1", {{"q", "1"}}},
      {"http://example.test:8077/x/y?z=2", "", "", "/x/y", "z=2", "z=2", {{"z", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    TIdHTTPRequestInfo request;
    request.URI = c.uri;
    if (!c.contentType.empty()) request.RawHeaders.emplace_back("Content-Type", c.contentType);
    FillHeadFields(request);
    // The body is set between the two calls: the head fields yield the query "q=1", and the
    // parameters then join it with the body to "q=1&n=%C3%A9".
    request.PostBody = c.body;
    FillParams(request);
    EXPECT_EQ(request.Document, c.document);
    EXPECT_EQ(request.QueryParams, c.query);
    EXPECT_EQ(request.UnparsedParams, c.unparsed);
    EXPECT_EQ(AllParams(request), c.params);
  }
}

// Parameters are indexed once, where they are read, and at most TRequestParams::kMaxCount of them:
// a body of tiny parameters costs its index, never a string per parameter beyond the bound.
TEST(RequestFields, ParametersAreBoundedAndReadInPlace) {
  TIdHTTPRequestInfo request;
  request.UnparsedParams = "a=1&b=x+y%26z&&flag&a=2&%5Fn%5F=v";
  // The name a occurs twice, and the first value wins over the later "2".
  EXPECT_EQ(request.Param("a"), "1");
  EXPECT_EQ(request.Param("b"), "x y&z");
  EXPECT_EQ(request.Param("flag"), "");
  // Names are decoded as well, so "%5Fn%5F" is found as "_n_".
  EXPECT_EQ(request.Param("_n_"), "v");
  EXPECT_EQ(request.Param("missing"), "");
  // Six pieces lie between the ampersands; the empty one is skipped and the repeated a counts
  // again, which makes five.
  EXPECT_EQ(request.Params().Count(), 5u);
  EXPECT_EQ(request.Params().Raw(1).Value, "x+y%26z");  // a view into the text, not a copy
  // "a=1&b=" is six characters long, so the raw value of b must start at offset 6 of the request's
  // own text.
  EXPECT_EQ(request.Params().Raw(1).Value.data(), request.UnparsedParams.data() + 6);
  EXPECT_FALSE(request.TooManyParams());

  // Replaced text is indexed again; so is a copy's own text.
  request.UnparsedParams = "c=3";
  EXPECT_EQ(request.Param("a"), "");
  EXPECT_EQ(request.Param("c"), "3");
  TIdHTTPRequestInfo copy = request;
  // Clearing the original shows that the copy's index does not point into the text it was copied
  // from.
  request.UnparsedParams.clear();
  EXPECT_EQ(copy.Param("c"), "3");

  const size_t limit = TRequestParams::kMaxCount;
  std::string many;
  for (size_t i = 0; i < limit; ++i) many += "a&";
  // The loop adds exactly as many parameters as the bound allows, so "last=1" is the first one too
  // many.
  request.UnparsedParams = many + "last=1";
  EXPECT_TRUE(request.TooManyParams());
  EXPECT_EQ(request.Params().Count(), limit);
  EXPECT_EQ(request.Param("last"), "");  // beyond the bound nothing is read
  request.UnparsedParams = many + "&&&";  // empty pieces do not count
  EXPECT_FALSE(request.TooManyParams());
  EXPECT_EQ(request.Params().Count(), limit);

  TRequestParams small("x=1&y=2&z=3", 2);
  EXPECT_TRUE(small.Exceeded());
  EXPECT_EQ(small.Count(), 2u);
  EXPECT_EQ(small.Find("y"), "2");
  // Find tells an absent name from an empty value by returning nullopt, whereas Param gives an
  // empty string for both.
  EXPECT_EQ(small.Find("z"), std::nullopt);
}

TEST(RequestFields, CookiesAndCommonHeaders) {
  TIdHTTPRequestInfo request;
  request.URI = "/";
  // The two Cookie headers differ in case and are read as one list in order. From the first come a
  // and b, trimmed; "=nameless" has no name and "junk" no equals sign, so both are dropped.
  // "c=x=y" is split at its first equals sign, giving the value "x=y".
  request.RawHeaders = {{"host", "h:1"},          {"Cookie", " a=1; b = two ;=nameless; junk"},
                        {"User-Agent", "UA"},     {"COOKIE", "c=x=y"},
                        {"accept-encoding", "gzip"}};
  FillHeadFields(request);
  ASSERT_EQ(request.Cookies.size(), 3u);
  EXPECT_EQ(request.Cookies[0].Name, "a");
  EXPECT_EQ(request.Cookies[1].Name, "b");
  EXPECT_EQ(request.Cookies[1].Value, "two");
  EXPECT_EQ(request.Cookies[2].Value, "x=y");
  EXPECT_EQ(request.Host, "h:1");
  EXPECT_EQ(request.UserAgent, "UA");
  EXPECT_EQ(request.AcceptEncoding, "gzip");
  // Header returns the first match as received, with its leading space; only the parsed cookies
  // are trimmed.
  EXPECT_EQ(request.Header("COOKIE"), " a=1; b = two ;=nameless; junk");
  EXPECT_EQ(request.Headers("cookie").size(), 2u);
}

TEST(Cookies, SetCookieText) {
  TIdHTTPCookie cookie{"id", "42", "example.test", "/app", std::time_t(784111777), true, true};
  EXPECT_EQ(cookie.SetCookieText(),
            "id=42; expires=Sun, 06 Nov 1994 08:49:37 GMT; path=/app; domain=example.test; secure; httponly");
  // Unset attributes leave no trace, but the equals sign stays even when the value is empty.
  EXPECT_EQ((TIdHTTPCookie{"s", "", "", "", std::nullopt, false, false}.SetCookieText()), "s=");
}

TEST(ResponseHead, WritesEveryField) {
  TIdHTTPResponseInfo r;
  r.ResponseNo = 206;
  r.ContentType = "text/plain";
  r.CharSet = "utf-8";
  r.ContentEncoding = "gzip";
  r.ContentDisposition = "attachment";
  r.CacheControl = "no-cache";
  r.Pragma = "no-cache";
  // Zero is a real time here and must be written as the start of 1970, not treated as unset.
  r.Expires = 0;
  r.LastModified = 784111777;
  r.ETag = "\"e\"";
  r.AcceptRanges = "bytes";
  // Both ends are inclusive: 2 to 5 is four bytes, matching the content length of 4 passed below.
  r.ContentRangeStart = 2;
  r.ContentRangeEnd = 5;
  r.ContentRangeInstanceLength = 10;
  r.Location = "/x";
  r.Cookies.push_back({"a", "b", "", "/", std::nullopt, false, true});
  r.CustomHeaders.emplace_back("X-One", "1");
  std::string head;
  // The date is handed in as text, which lets the whole head be compared exactly, including the
  // order of its fields.
  AppendResponseHead(head, r, {4, true, "zel", "DATE"});
  EXPECT_EQ(head,
            "HTTP/1.1 206 Partial Content\r\n"
            "Connection: keep-alive\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Length: 4\r\n"
            "Content-Encoding: gzip\r\n"
            "Content-Disposition: attachment\r\n"
            "Cache-Control: no-cache\r\n"
            "Pragma: no-cache\r\n"
            "Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
            "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
            "ETag: \"e\"\r\n"
            "Accept-Ranges: bytes\r\n"
            "Content-Range: bytes 2-5/10\r\n"
            "Location: /x\r\n"
            "Set-Cookie: a=b; path=/; httponly\r\n"
            "X-One: 1\r\n"
            "Server: zel\r\n"
            "Date: DATE\r\n\r\n");
}

TEST(ResponseHead, LineBreaksInHeaderTextCannotStartAHeader) {
  TIdHTTPResponseInfo r;
  r.ResponseText = "OK\r\nX-Evil: 1";
  r.ContentDisposition = "attachment\r\nSet-Cookie: a=b";
  TIdHTTPCookie cookie;
  cookie.Name = "n";
  cookie.Value = "v\r\n\r\n<script>";
  cookie.Path = "/";
  r.Cookies.push_back(cookie);
  r.CustomHeaders.push_back({"X-A\nX-B", "c\rd"});
  std::string head;
  AppendResponseHead(head, r, {0, false, "", "D"});
  // The injected words may remain inside the line; what must not happen is that they begin a new
  // one. Hence each search includes the line break.
  EXPECT_EQ(head.find("\r\nX-Evil"), std::string::npos) << head;
  EXPECT_EQ(head.find("\r\nSet-Cookie: a=b"), std::string::npos) << head;
  EXPECT_EQ(head.find("\r\n<script>"), std::string::npos) << head;
  // Only the line feed is searched for, since the name held a bare one without a carriage return.
  EXPECT_EQ(head.find("\nX-B"), std::string::npos) << head;
  // Each of the four line break characters became one space, so the value keeps its length.
  EXPECT_NE(head.find("Set-Cookie: n=v    <script>; path=/\r\n"), std::string::npos) << head;
}

TEST(ResponseHead, CharsetReasonAndBodylessStatus) {
  TIdHTTPResponseInfo r;
  // A charset already in the content type wins, and CharSet is not added as a second one.
  r.ContentType = "text/html; charset=iso-8859-1";
  r.CharSet = "utf-8";
  r.ResponseNo = 299;
  r.ResponseText = "Fine";
  std::string head;
  AppendResponseHead(head, r, {3, false, "", "D"});
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "HTTP/1.1 299 Fine");
  EXPECT_NE(head.find("Content-Type: text/html; charset=iso-8859-1\r\n"), std::string::npos);
  EXPECT_NE(head.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(head.find("Server:"), std::string::npos);

  TIdHTTPResponseInfo notModified;
  notModified.ResponseNo = 304;
  // AppendResponseHead adds to the string it is given, so the first head must go before the exact
  // comparison. A 304 then carries neither a content type nor a content length, not even a zero
  // one.
  head.clear();
  AppendResponseHead(head, notModified, {0, true, "", "D"});
  EXPECT_EQ(head, "HTTP/1.1 304 Not Modified\r\nConnection: keep-alive\r\nDate: D\r\n\r\n");
}

std::string ReadAll(TContentStream& stream) {
  std::string out;
  // The buffer is smaller than the test contents, so "hello" needs at least two reads and the
  // stream must keep its position between them. A read of 0 marks the end.
  char buffer[3];
  while (size_t n = stream.Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

TEST(ContentStreams, MemoryAndFileRanges) {
  TMemoryContentStream memory(std::string("hello"));
  EXPECT_EQ(memory.Size(), 5);
  EXPECT_EQ(ReadAll(memory), "hello");

  auto path = std::filesystem::temp_directory_path() / ("zel_http_stream_" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the digits are in the file before
  // it is opened for reading.
  std::ofstream(path) << "0123456789";
  struct Range { int64_t offset, length; std::string expected; };
  // A length of -1 reads to the end. Offset 7 with length 100 is cut to the three bytes left, and
  // offset 20, past the ten-byte file, gives an empty stream instead of an error.
  for (const Range& r : {Range{0, -1, "0123456789"}, Range{3, 4, "3456"}, Range{7, 100, "789"},
                         Range{20, -1, ""}}) {
    TFileContentStream file(path.string(), r.offset, r.length);
    EXPECT_EQ(file.Size(), static_cast<int64_t>(r.expected.size()));
    EXPECT_EQ(ReadAll(file), r.expected);
  }
  std::filesystem::remove(path);
  // The file is gone by now, and the constructor itself must report that, before any read.
  EXPECT_THROW(TFileContentStream(path.string()), std::runtime_error);
}

}  // namespace
}  // namespace zel::http
