// Requests built in memory for the session tests.
#pragma once

#include <string>
#include <utility>

#include "platform/http/HttpTypes.h"

namespace zel::test {

// Without headers and params this is a bare GET. Parameters belong in params, "a=1&b=2" for
// example, because document is stored as given and not split at "?".
inline http::TIdHTTPRequestInfo MakeRequest(std::string document, http::THeaderList headers = {},
                                            std::string params = {}) {
  http::TIdHTTPRequestInfo request;
  request.Command = "GET";
  request.Document = std::move(document);
  request.RawHeaders = std::move(headers);
  request.UnparsedParams = std::move(params);
  return request;
}

}  // namespace zel::test
