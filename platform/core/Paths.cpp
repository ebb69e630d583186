/*
 * Path helpers of two kinds: some work purely on the text, such as ExpandFileName and
 * PathIsInside, and others ask the file system, such as RealPath and ForceDirectories. The text
 * functions do not see symbolic links, so a containment check that must account for links needs
 * RealPath's result as its input.
 */
#include "platform/core/Paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/core/StrUtils.h"

namespace zel {

std::string NormalizeDelimiters(std::string_view path) {
  std::string r(path);
  for (char& c : r)
    if (c == '\\') c = kPathDelim;
  return r;
}

std::string IncludeTrailingDelimiter(std::string_view path) {
  std::string r(path);
  if (r.empty() || r.back() != kPathDelim) r += kPathDelim;
  return r;
}

std::string ExcludeTrailingDelimiter(std::string_view path) {
  std::string r(path);
  // The root "/" keeps its delimiter, since removing it would leave an empty path.
  if (r.size() > 1 && r.back() == kPathDelim) r.pop_back();
  return r;
}

std::string ExpandFileName(std::string_view absolutePath) {
  const bool trailing = !absolutePath.empty() && absolutePath.back() == kPathDelim;
  std::vector<std::string> kept;
  for (std::string& part : SplitString(absolutePath, kPathDelim)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With nothing left to remove, ".." is dropped. "/a//b/../c/" keeps a, then b, loses b, adds
      // c and ends as "/a/c/".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string r = "/" + JoinStrings(kept, "/");
  if (trailing && r.size() > 1) r += kPathDelim;
  return r;
}

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string r(resolved);
  // realpath allocated the buffer with malloc, so it must be released with free.
  std::free(resolved);
  return r;
}

bool PathIsInside(std::string_view path, std::string_view folder) {
  // The delimiter keeps "/srv/website" from counting as inside "/srv/web"; the second comparison
  // admits the folder itself written without one.
  std::string f = IncludeTrailingDelimiter(folder);
  return path.substr(0, f.size()) == f || IncludeTrailingDelimiter(path) == f;
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return IncludeTrailingDelimiter(std::filesystem::current_path().string());
  return IncludeTrailingDelimiter(exe.parent_path().string());
}

std::string ExecutableName() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("zelgui-server") : exe.filename().string();
}

std::string ExtractFileExt(std::string_view path) {
  const size_t dot = path.rfind('.');
  const size_t delim = path.rfind(kPathDelim);
  // A dot before the last delimiter belongs to a folder name: "/a.d/file" has no extension. A name
  // such as ".ini" is all extension.
  if (dot == std::string_view::npos || (delim != std::string_view::npos && dot < delim)) return {};
  return std::string(path.substr(dot));
}

bool IsPrivateFileExtension(std::string_view ext) {
  static const char* const kPrivate[] = {".pem", ".key", ".crt", ".p12", ".pfx", ".dfm",
                                         ".ini", ".conf", ".cfg", ".log"};
  for (const char* p : kPrivate)
    if (SameText(ext, p)) return true;
  return false;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Tries the folder itself first and walks up only when its parent is missing: a new folder in an
// existing one (every new session's) costs one system call.
bool ForceDirectories(const std::string& path) {
  const std::string folder = ExcludeTrailingDelimiter(path);
  if (folder.empty()) return false;
  // EEXIST is a success when a folder is there, which also covers another thread creating it
  // first.
  auto made = [&folder] { return ::mkdir(folder.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(folder)); };
  if (made()) return true;
  // Only ENOENT points to a missing parent; creating parents would not help with other errors.
  if (errno != ENOENT) return false;
  const size_t slash = folder.find_last_of(kPathDelim);
  if (slash == std::string::npos || slash == 0) return false;
  return ForceDirectories(folder.substr(0, slash)) && made();
}

}  // namespace zel
