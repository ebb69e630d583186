// What a load driver reads off a session's first page, as the client runtime does: the session ID
// its events carry and the base URL they go to.
#pragma once

#include <string>

namespace zel::bench {

// The session ID a first page carries in its script ("_S_ID=\"_S_ID=<id>\";"); empty when none.
inline std::string SessionIdOfPage(const std::string& page) {
  static const std::string kMarker = "_S_ID=\"_S_ID=";
  const size_t at = page.find(kMarker);
  if (at == std::string::npos) return {};
  const size_t from = at + kMarker.size();
  const size_t end = page.find('"', from);
  return end == std::string::npos ? std::string() : page.substr(from, end - from);
}

// The session's base URL: what a tagged node's page sets as the runtime's base, else "/".
inline std::string BaseUrlOfPage(const std::string& page) {
  static const std::string kMarker = "zelVars._baseURL=\"";
  const size_t at = page.find(kMarker);
  if (at == std::string::npos) return "/";
  const size_t from = at + kMarker.size();
  const size_t end = page.find('"', from);
  return end == std::string::npos ? std::string("/") : page.substr(from, end - from);
}

}  // namespace zel::bench
