/*
 * Works on folder names as text; apart from one environment variable, read once, nothing outside
 * the arguments matters. A root setting goes through ResolveFolderMacro first, and its result can
 * then be handed to CombineFolder, which leaves an absolute folder as it is.
 */
#include "server/zelGUIFolders.h"

#include <cstdlib>

#include "platform/core/StrUtils.h"

namespace zel {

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
    // With base "/srv/app/" and path "../../x" the folder shrinks to "/srv/", then to "/", and the
    // result is "/x". Further "../" steps stay at "/".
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
  // Text after the tag is dropped: "[ext]/old" gives the same folder as "[ext]".
  if (StartsText(tag, setting)) return std::string(installFolder) + std::string(folderName);
  std::string tagged = std::string(tag) + kPathDelim;
  // With tag "[zel]" and folderName "zel/", "/data/[zel]/" becomes "/data/zel/".
  if (EndsText(tagged, setting)) {
    std::string before = setting.substr(0, setting.size() - tagged.size());
    if (!before.empty()) before = IncludeTrailingDelimiter(before);
    return before + std::string(folderName);
  }
  return setting;
}

}  // namespace zel
