// Derives the convenience fields of a request (Document, parameters, cookies, common headers) from
// what arrived on the wire: Command, URI and RawHeaders first, PostBody once the body is in.
#pragma once

#include <string_view>

#include "platform/http/HttpTypes.h"

namespace zel::http {

// Fills Document, QueryParams, Host, UserAgent, AcceptEncoding, ContentType and Cookies.
void FillHeadFields(TIdHTTPRequestInfo& request);

// Fills UnparsedParams from the query and, for a form-encoded body, from PostBody. Nothing is split
// here: parameters are indexed where they are read (TIdHTTPRequestInfo::Params).
void FillParams(TIdHTTPRequestInfo& request);

// Splits "a=1&b=2" at "&" into form-decoded names and values ("+" is a blank).
THeaderList SplitFormParams(std::string_view text);

}  // namespace zel::http
