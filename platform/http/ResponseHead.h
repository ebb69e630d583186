// Turns the fields of a TIdHTTPResponseInfo into the status line and headers of an HTTP/1.1 answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/HttpTypes.h"

namespace zel::http {

// The standard reason phrase of a status code ("OK", "Not Found"); "Unknown" for others.
std::string_view StandardReason(int status);

// 1xx, 204 and 304 answers never carry a body.
bool StatusAllowsBody(int status);

struct TResponseHeadInfo {
  int64_t BodyLength = 0;      // the value of Content-Length
  bool KeepAlive = true;
  std::string_view ServerSoftware;
  std::string_view Date;       // preformatted HTTP date
};

// Appends the head (ending with the empty line) to `out`.
void AppendResponseHead(std::string& out, const TIdHTTPResponseInfo& response, const TResponseHeadInfo& info);

// A complete short answer without body, for refusals made before any handler runs.
std::string PlainStatusResponse(int status, std::string_view serverSoftware);

}  // namespace zel::http
