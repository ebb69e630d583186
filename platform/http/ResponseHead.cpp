/*
 * Writes the status line and headers of a response as text appended to a caller's string.
 * AppendResponseHead takes the application's fields from the response object and the connection's
 * facts (body length, keep-alive, server name, date) from a separate info object. Header names,
 * values and the reason phrase pass through AppendHeaderText, which keeps each on its own line.
 * PlainStatusResponse uses the same path to build an answer that has no body.
 */
#include "platform/http/ResponseHead.h"

#include <ctime>

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

namespace zel::http {

std::string_view StandardReason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // A code without an entry still gets a phrase, as in "HTTP/1.1 299 Unknown", unless
    // ResponseText is set.
    default: return "Unknown";
  }
}

// 1xx, 204 and 304 responses end with their head in HTTP, so a length or body announced for them
// would confuse the client's framing.
bool StatusAllowsBody(int status) { return status >= 200 && status != 204 && status != 304; }

namespace {

// Header text may come from the application or the client (a cookie value, a file name): line
// breaks and other control characters become spaces, so no text can start a header of its own.
void AppendHeaderText(std::string& out, std::string_view text) {
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, compare
  // below 0x20 and turn into spaces. Each control character becomes one space, so "a\r\nb" is sent
  // as "a", two spaces, "b"; tabs are kept.
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f' ? ' ' : c;
}

void AddHeader(std::string& out, std::string_view name, std::string_view value) {
  AppendHeaderText(out, name);
  out.append(": ");
  AppendHeaderText(out, value);
  out.append("\r\n");
}

// An empty field means "not set": the header is left out rather than sent without a value.
void AddIfSet(std::string& out, std::string_view name, const std::string& value) {
  if (!value.empty()) AddHeader(out, name, value);
}

std::string ContentTypeValue(const TIdHTTPResponseInfo& response, bool hasBody) {
  std::string type = response.ContentType;
  if (type.empty() && hasBody) type = "text/html";  // the historic default for an untyped body
  // "text/html" with CharSet "utf-8" becomes "text/html; charset=utf-8"; a type that already names
  // a charset is left as it is. With no type and no body the result stays empty, and AddIfSet then
  // drops the header.
  if (!type.empty() && !response.CharSet.empty() && !ContainsText(type, "charset="))
    type += "; charset=" + response.CharSet;
  return type;
}

// "bytes 2-5/10"; for an unsatisfiable range (no start) "bytes */10", the size to ask within.
std::string ContentRangeValue(const TIdHTTPResponseInfo& response) {
  std::string units = response.ContentRangeUnits.empty() ? "bytes" : response.ContentRangeUnits;
  std::string instance = response.ContentRangeInstanceLength >= 0
                             ? std::to_string(response.ContentRangeInstanceLength)
                             : std::string("*");
  if (response.ContentRangeStart < 0) return units + " */" + instance;
  return units + " " + std::to_string(response.ContentRangeStart) + "-" +
         std::to_string(response.ContentRangeEnd) + "/" + instance;
}

}  // namespace

void AppendResponseHead(std::string& out, const TIdHTTPResponseInfo& response, const TResponseHeadInfo& info) {
  out.append("HTTP/1.1 ").append(std::to_string(response.ResponseNo)).append(" ");
  AppendHeaderText(out, response.ResponseText.empty() ? StandardReason(response.ResponseNo)
                                                      : std::string_view(response.ResponseText));
  out.append("\r\n");
  AddHeader(out, "Connection", info.KeepAlive ? "keep-alive" : "close");
  bool allowsBody = StatusAllowsBody(response.ResponseNo);
  AddIfSet(out, "Content-Type", ContentTypeValue(response, allowsBody && info.BodyLength > 0));
  // Written even when the length is 0, since on a connection kept alive the client needs it to
  // know where the response ends. The number is info.BodyLength; response.ContentLength is not
  // read here.
  if (allowsBody) AddHeader(out, "Content-Length", std::to_string(info.BodyLength));
  AddIfSet(out, "Content-Encoding", response.ContentEncoding);
  AddIfSet(out, "Content-Disposition", response.ContentDisposition);
  AddIfSet(out, "Cache-Control", response.CacheControl);
  AddIfSet(out, "Pragma", response.Pragma);
  if (response.Expires) AddHeader(out, "Expires", FormatHttpDate(*response.Expires));
  if (response.LastModified) AddHeader(out, "Last-Modified", FormatHttpDate(*response.LastModified));
  AddIfSet(out, "ETag", response.ETag);
  AddIfSet(out, "Accept-Ranges", response.AcceptRanges);
  const bool unsatisfiable = response.ResponseNo == 416 && response.ContentRangeInstanceLength >= 0;
  if (response.ContentRangeStart >= 0 || unsatisfiable) AddHeader(out, "Content-Range", ContentRangeValue(response));
  AddIfSet(out, "Location", response.Location);
  for (const TIdHTTPCookie& cookie : response.Cookies) AddHeader(out, "Set-Cookie", cookie.SetCookieText());
  // Custom headers are added as they come, without a check against those above: a name already
  // written, such as "Cache-Control", would appear twice.
  for (const auto& [name, value] : response.CustomHeaders) AddHeader(out, name, value);
  if (!info.ServerSoftware.empty()) AddHeader(out, "Server", info.ServerSoftware);
  AddHeader(out, "Date", info.Date);
  // The empty line ends the head; body bytes must follow directly after it.
  out.append("\r\n");
}

std::string PlainStatusResponse(int status, std::string_view serverSoftware) {
  TIdHTTPResponseInfo response;
  response.ResponseNo = status;
  std::string date = FormatHttpDate(std::time(nullptr));
  std::string out;
  // Length 0 and no keep-alive: the head is the whole answer and says "Connection: close". Status
  // 400, for example, starts with "HTTP/1.1 400 Bad Request" and carries "Content-Length: 0" but
  // no Content-Type.
  AppendResponseHead(out, response, {0, false, serverSoftware, date});
  return out;
}

}  // namespace zel::http
