// The MIME table: file extension -> content type. Extensions it lacks answer
// "application/octet-stream", which the dispatcher refuses to serve.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace zel {

class TZelMimeTable {
 public:
  TZelMimeTable();  // the built-in table plus the server's own additions

  // ext with or without the leading ".", any case.
  void Add(std::string_view ext, std::string_view type);
  std::string GetFileMIMEType(std::string_view fileName) const;

  static constexpr const char* kDefaultType = "application/octet-stream";

 private:
  std::unordered_map<std::string, std::string> types_;  // lower-case extension with "."
};

}  // namespace zel
