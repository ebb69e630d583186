/*
 * Turns the raw head and body of a request into the fields handlers read. FillHeadFields works
 * from URI and RawHeaders; FillParams then joins the query and a form-encoded body into one text,
 * and needs the QueryParams and ContentType that FillHeadFields sets. SplitFormParams stands apart
 * and decodes such a text into pairs at once.
 */
#include "platform/http/RequestFields.h"

#include "platform/core/StrUtils.h"

namespace zel::http {

namespace {

// The path and query of a target; an absolute target ("http://host/path") loses scheme and host.
std::string_view PathAndQuery(std::string_view target) {
  if (StartsText("http://", target) || StartsText("https://", target)) {
    size_t hostStart = target.find("//") + 2;
    size_t pathStart = target.find('/', hostStart);
    return pathStart == std::string_view::npos ? std::string_view("/") : target.substr(pathStart);
  }
  return target;
}

// Cookies are appended and the list is not cleared first, so a second FillHeadFields on the same
// request would double them.
void AddCookies(TIdHTTPRequestInfo& request) {
  for (const auto& [name, value] : request.RawHeaders) {
    if (!SameText(name, "Cookie")) continue;
    for (const std::string& piece : SplitString(value, ';'))
      if (auto cookie = ParseClientCookie(Trim(piece))) request.Cookies.push_back(std::move(*cookie));
  }
}

}  // namespace

void FillHeadFields(TIdHTTPRequestInfo& request) {
  std::string_view target = PathAndQuery(request.URI);
  // The split comes before decoding, so an escaped "?" stays in the path: "/a%3Fb?c=1" gives
  // Document "/a?b" and QueryParams "c=1".
  size_t question = target.find('?');
  // Nothing is collapsed or resolved here: the dispatcher checks dot segments and NUL bytes itself.
  request.Document = UrlDecode(target.substr(0, question), false);
  request.QueryParams = question == std::string_view::npos ? "" : std::string(target.substr(question + 1));
  request.Host = request.Header("Host");
  request.UserAgent = request.Header("User-Agent");
  request.AcceptEncoding = request.Header("Accept-Encoding");
  request.ContentType = request.Header("Content-Type");
  AddCookies(request);
}

void FillParams(TIdHTTPRequestInfo& request) {
  request.UnparsedParams = request.QueryParams;
  if (!request.PostBody.empty() && StartsText("application/x-www-form-urlencoded", request.ContentType)) {
    // Query "a=1" and body "b=2" become "a=1&b=2"; the query stands first, so its value wins a
    // lookup by name.
    if (!request.UnparsedParams.empty()) request.UnparsedParams += '&';
    request.UnparsedParams += request.PostBody;
  }
}

THeaderList SplitFormParams(std::string_view text) {
  THeaderList params;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first "=" divides: "a=b=c" is the name "a" with the value "b=c".
      size_t eq = piece.find('=');
      std::string_view name = piece.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      params.emplace_back(UrlDecode(name, true), UrlDecode(value, true));
    }
    start = end + 1;
  }
  return params;
}

}  // namespace zel::http
