// Unpacks an answer the server compressed because the driver accepted gzip or deflate, so that a
// load driver can check it as the browser would read it.
#pragma once

#include <string>
#include <string_view>

namespace zel::bench {

// The body as sent when it is not compressed; else the gzip (magic bytes 1f 8b) or zlib stream
// unpacked. Empty when the stream is broken.
std::string DecodedBody(std::string_view body);

}  // namespace zel::bench
