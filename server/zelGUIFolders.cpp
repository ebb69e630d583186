#include "server/zelGUIFolders.h"

#include <sys/stat.h>
#include <unistd.h>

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
  if (r.size() > 1 && r.back() == kPathDelim) r.pop_back();
  return r;
}

std::string CombineFolder(std::string_view baseIn, std::string_view pathIn, bool trailingDelimiter) {
  std::string base = IncludeTrailingDelimiter(NormalizeDelimiters(baseIn));
  std::string path = NormalizeDelimiters(pathIn);
  std::string result;
  if (path.empty()) {
    result = base;
  } else if (path.rfind("./", 0) == 0) {
    result = base + path.substr(2);
  } else if (path.rfind("../", 0) == 0) {
    std::string folder = base;
    while (path.rfind("../", 0) == 0) {
      path.erase(0, 3);
      std::string trimmed = ExcludeTrailingDelimiter(folder);
      size_t cut = trimmed.rfind(kPathDelim);
      folder = cut == std::string::npos ? std::string() : trimmed.substr(0, cut + 1);
      if (folder.empty()) folder = "/";
    }
    result = folder + path;
  } else if (path[0] == kPathDelim) {
    result = path;
  } else {
    result = base + path;
  }
  return trailingDelimiter ? IncludeTrailingDelimiter(result) : ExcludeTrailingDelimiter(result);
}

std::string ExpandFileName(std::string_view absolutePath) {
  const bool trailing = !absolutePath.empty() && absolutePath.back() == kPathDelim;
  std::vector<std::string> kept;
  for (std::string& part : SplitString(absolutePath, kPathDelim)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string r = "/" + JoinStrings(kept, "/");
  if (trailing && r.size() > 1) r += kPathDelim;
  return r;
}

bool PathIsInside(std::string_view path, std::string_view folder) {
  std::string f = IncludeTrailingDelimiter(folder);
  return path.substr(0, f.size()) == f || IncludeTrailingDelimiter(path) == f;
}

const std::string& FrameworkInstallFolder() {
  static const std::string folder = [] {
    const char* env = std::getenv("ZELGUI_HOME");
    std::string value = (env && *env) ? env : ZEL_DEFAULT_HOME;
    return IncludeTrailingDelimiter(NormalizeDelimiters(value));
  }();
  return folder;
}

std::string ResolveFolderMacro(std::string_view settingIn, std::string_view tag, std::string_view folderName,
                               std::string_view installFolder) {
  std::string setting = NormalizeDelimiters(Trim(settingIn));
  if (StartsText(tag, setting)) return std::string(installFolder) + std::string(folderName);
  std::string tagged = std::string(tag) + kPathDelim;
  if (EndsText(tagged, setting)) {
    std::string before = setting.substr(0, setting.size() - tagged.size());
    if (!before.empty()) before = IncludeTrailingDelimiter(before);
    return before + std::string(folderName);
  }
  return setting;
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

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(ExcludeTrailingDelimiter(path), ec);
  return DirectoryExists(ExcludeTrailingDelimiter(path));
}

}  // namespace zel
