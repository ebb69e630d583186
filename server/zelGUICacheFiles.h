// The cache tree's names: where a session's or the module's generated files go on disk, the URLs
// the browser reads them back through ("/cache/..."), fresh random names, and the register that
// lets only one thread at a time write a shared cache file.
//
// Layout (disk below the module cache folder, URLs below the owner's base URL + "cache/<module>/"):
//   res/             shared resources, one copy for all sessions
//   <session ID>/    a session's files
//   .../$z$z$z/      files sent with no-cache headers
//   <session ID>/$upload$/  files clients uploaded: never served, by any URL
//
// Names given by application code may carry user text: a sub-folder, file name or extension that
// would lead out of its cache folder is refused with ECacheName.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zel {

class TZelGUIServerModule;

// The session a cache name belongs to, as far as the cache tree cares.
struct TZelCacheOwner {
  std::string SessionId;
  std::string BaseURL = "/";  // the session's base URL
};

// A file in the cache tree: its full disk name and its URL.
struct TZelCacheFile {
  std::string FileName;
  std::string Url;
};

// A folder in the cache tree: its URL and its disk folder, both ending with "/".
struct TZelCacheFolder {
  std::string Url;
  std::string Folder;
};

class ECacheName : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// True when name is exactly one entry of its folder: not empty, no delimiter, not "." or "..".
// Session IDs name their cache folders and must pass this before anything is made or deleted.
bool IsSingleFolderName(const std::string& name);

class TZelGUICacheFiles {
 public:
  static constexpr const char* kNoCacheFolder = "$z$z$z";
  static constexpr const char* kUploadFolder = "$upload$";
  // A shared file older than this is used as it is, without waiting for writers.
  static constexpr int kSharedFileFreshMs = 5 * 60 * 1000;
  static constexpr int kWriterPollMs = 50;

  explicit TZelGUICacheFiles(TZelGUIServerModule& module);

  // Six random letters A-Z and the local time as "yymmddhhnnsszzz".
  static std::string RandomName();

  // --- Folders and URLs of the tree (all end with "/")
  std::string ModuleCacheUrl(const TZelCacheOwner& owner) const;
  std::string ResourceCacheUrl(const TZelCacheOwner& owner) const;
  std::string SessionCachePath(const TZelCacheOwner& owner) const;
  std::string SessionCacheUrl(const TZelCacheOwner& owner) const;

  // A new folder with a random name in the session cache (with subPath: that folder below it),
  // created on disk.
  TZelCacheFolder NewCacheFolder(const TZelCacheOwner& owner, const std::string& subPath = "");

  // A name for a new file: in the shared resources or the session cache, in its no-cache folder
  // when asked, in subFolder when given; fileName or a random name; "." + extension when given (a
  // leading "." of the extension is dropped). The file's folder is created; the file is not.
  TZelCacheFile NewCacheFileName(const TZelCacheOwner& owner, bool shared, const std::string& extension,
                                 bool noCache, const std::string& subFolder, const std::string& fileName);
  TZelCacheFile NewSessionFileName(const TZelCacheOwner& owner, const std::string& extension,
                                   const std::string& fileName, bool noCache, const std::string& subFolder);

  // A name for a file a client uploads: a random name with "." + extension in the session's upload
  // folder, which is made when missing, but only inside the session's existing folder: an upload
  // that outlives its session fails instead of making the erased folder again. No URL: uploads are
  // never served.
  std::string NewSessionUploadName(const TZelCacheOwner& owner, const std::string& extension);
  // Whether the file lies in an upload folder (a folder named kUploadFolder).
  static bool IsInUploadFolder(const std::string& file);

  // The URL of the session's cache file name.extension when it exists, else empty.
  std::string SessionCacheFileUrl(const TZelCacheOwner& owner, const std::string& name,
                                  const std::string& extension) const;

  // Whether the caller must write the file. A shared file is written by one thread at a time: the
  // others wait in 50 ms steps until it is done and then use it. A caller that got true calls
  // EndCacheWrite once the file is written (or has failed).
  bool BeginCacheWrite(const std::string& fileName, bool shared, bool force);
  void EndCacheWrite(const std::string& fileName, bool shared);

 private:
  std::string RequireSessionId(const TZelCacheOwner& owner) const;

  TZelGUIServerModule& FModule;
  std::vector<std::string> FWriting;  // shared files being written; guarded by the cache-file lock
};

}  // namespace zel
