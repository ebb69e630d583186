// Path decoding and the inside-folder check the static file server relies on: an expanded path has
// no dot segments or doubled delimiters and expands to itself, and "inside" agrees with a
// segment-by-segment comparison. Input lines: a folder, then a request path below it.
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zel;

namespace {

std::vector<std::string> Segments(std::string_view expanded) {
  std::vector<std::string> parts;
  for (std::string& part : SplitString(expanded, '/'))
    if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

void CheckExpanded(const std::string& expanded, std::string_view from) {
  ZEL_FUZZ_CHECK(!expanded.empty() && expanded[0] == '/', from);
  ZEL_FUZZ_CHECK(expanded.find("//") == std::string::npos, from);
  for (const std::string& part : Segments(expanded)) ZEL_FUZZ_CHECK(part != "." && part != "..", from);
  ZEL_FUZZ_CHECK(ExpandFileName(expanded) == expanded, from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto f = fuzz::Fields(fuzz::AsText(data, size), '\n', 2);
  const std::string folder = IncludeTrailingDelimiter(ExpandFileName("/" + NormalizeDelimiters(f[0])));
  CheckExpanded(folder, f[0]);
  const std::string path = ExpandFileName(folder + NormalizeDelimiters(f[1]));
  CheckExpanded(path, f[1]);
  ZEL_FUZZ_CHECK(NormalizeDelimiters(f[1]).find('\\') == std::string::npos, f[1]);

  const std::vector<std::string> folderParts = Segments(folder), pathParts = Segments(path);
  bool prefix = folderParts.size() <= pathParts.size();
  for (size_t i = 0; prefix && i < folderParts.size(); ++i) prefix = folderParts[i] == pathParts[i];
  ZEL_FUZZ_CHECK(PathIsInside(path, folder) == prefix, folder + " | " + path);
  // A path without ".." segments never leaves its folder.
  bool climbs = false;
  for (const std::string& part : SplitString(NormalizeDelimiters(f[1]), '/')) climbs = climbs || part == "..";
  if (!climbs) ZEL_FUZZ_CHECK(PathIsInside(path, folder), folder + " | " + path);

  const std::string ext = ExtractFileExt(path);
  ZEL_FUZZ_CHECK(ext.empty() || (ext[0] == '.' && ext.find('/') == std::string::npos), path);
  (void)IsPrivateFileExtension(ext);
  return 0;
}
