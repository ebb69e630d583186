/*
 * Builds the disk name and the URL of a cache entry side by side, and decides which thread writes
 * a file. Caller text goes through RelativePath or DotExtension, and a session ID through
 * RequireSessionId, before it is joined to a folder; the relative path is then appended unchanged
 * to the disk folder but percent-encoded to the URL. The methods for new names make folders, not
 * files, so a caller next asks BeginCacheWrite, writes the file if told to, and calls
 * EndCacheWrite. The register of running writes is shared between threads under a lock that
 * belongs to the module.
 */
#include "server/zelGUICacheFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "platform/core/DateTime.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"

namespace zel {

namespace {

constexpr int kRandomLetters = 6;

ECacheName Refused(const std::string& what, const std::string& text) {
  return ECacheName("Cache " + what + " not allowed: \"" + text + "\"");
}

// A relative path below a cache folder, "/"-delimited, without empty or "." segments. Absolute
// paths and ".." segments are refused: the name must stay inside its folder.
std::string RelativePath(const std::string& text, const std::string& what) {
  // Delimiters are normalized first, so the checks for a leading "/" and for ".." see the same
  // segments that reach the disk.
  const std::string path = NormalizeDelimiters(text);
  if (!path.empty() && path[0] == kPathDelim) throw Refused(what, text);
  std::vector<std::string> kept;
  for (std::string& part : SplitString(path, kPathDelim)) {
    if (part == "..") throw Refused(what, text);
    // Dropping these segments turns "a//./b/" into "a/b". A text such as "." leaves nothing, so
    // callers must expect an empty result.
    if (!part.empty() && part != ".") kept.push_back(std::move(part));
  }
  return JoinStrings(kept, "/");
}

// "." + extension (a leading "." dropped); empty when there is none. An extension is never a path.
std::string DotExtension(const std::string& extension) {
  std::string ext = extension;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.find_first_of("/\\") != std::string::npos) throw Refused("extension", extension);
  // "png" and ".png" both give ".png", while "." alone gives nothing. Only the first dot is
  // dropped, so "tar.gz" stays whole.
  return ext.empty() ? std::string() : "." + ext;
}

// A relative path as it goes into a URL: every byte but letters, digits, "/" and the characters
// a path segment may hold as they are (-._~!$&'()*+,;=:@) percent-encoded, since a name may hold
// "#", "?", "%" or blanks.
std::string UrlOfRelative(std::string_view relative) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string url;
  url.reserve(relative.size());
  for (unsigned char c : relative) {
    // The test for ASCII comes first because isalnum depends on the locale and could accept a byte
    // above 0x7F, which must be encoded in a URL.
    if ((c < 0x80 && std::isalnum(c)) || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      // The high and low half of the byte each give one digit: "#" is 0x23 and becomes "%23". The
      // unsigned type of c keeps both indexes within 0 to 15.
      url += kDigits[c >> 4];
      url += kDigits[c & 15];
    }
  }
  return url;
}

// A relative folder with its trailing "/", or nothing.
std::string FolderPart(const std::string& relative) { return relative.empty() ? std::string() : relative + "/"; }

// Gives -1 when the file cannot be examined. A modification time in the future also gives a
// negative age, so callers must not read a negative result as proof that the file is missing.
int64_t FileAgeMs(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return -1;
  const auto written = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - written).count();
}

}  // namespace

bool IsSingleFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

TZelGUICacheFiles::TZelGUICacheFiles(TZelGUIServerModule& module) : FModule(module) {}

// The result has 6 letters and 15 digits, which need no encoding in a URL. Uniqueness is likely
// but not checked here; NewCacheFolder draws again when its name is taken.
std::string TZelGUICacheFiles::RandomName() {
  std::random_device source;
  std::uniform_int_distribution<int> letter(0, 25);
  std::string name;
  for (int i = 0; i < kRandomLetters; ++i) name += static_cast<char>('A' + letter(source));
  return name + FormatDateTime("yymmddhhnnsszzz", Now());
}

// ---------------------------------------------------------------- folders and URLs

std::string TZelGUICacheFiles::ModuleCacheUrl(const TZelCacheOwner& owner) const {
  const std::string base = owner.BaseURL.empty() ? std::string("/") : IncludeTrailingDelimiter(owner.BaseURL);
  // A tagged node's cache is reached through the node's segment, so the balancer routes it here.
  return base + NodeSegment(FModule.NodeTag()) + "cache/" + FModule.ModuleCacheName() + "/";
}

std::string TZelGUICacheFiles::ResourceCacheUrl(const TZelCacheOwner& owner) const {
  return ModuleCacheUrl(owner) + "res/";
}

std::string TZelGUICacheFiles::SessionCachePath(const TZelCacheOwner& owner) const {
  return FModule.ModuleCachePath() + RequireSessionId(owner) + "/";
}

std::string TZelGUICacheFiles::SessionCacheUrl(const TZelCacheOwner& owner) const {
  return ModuleCacheUrl(owner) + RequireSessionId(owner) + "/";
}

// The session's folder name: one plain segment, or the session's files would land elsewhere.
std::string TZelGUICacheFiles::RequireSessionId(const TZelCacheOwner& owner) const {
  if (!IsSingleFolderName(owner.SessionId)) throw Refused("session folder", owner.SessionId);
  return owner.SessionId;
}

// ---------------------------------------------------------------- new names

TZelCacheFolder TZelGUICacheFiles::NewCacheFolder(const TZelCacheOwner& owner, const std::string& subPath) {
  // The sub-path is checked before anything is made, so a refused one leaves no folder behind.
  const std::string sub = FolderPart(RelativePath(subPath, "sub-path"));
  const std::string sessionPath = SessionCachePath(owner);
  // The result is not looked at: if the session folder could not be made, the mkdir below fails
  // with something other than EEXIST and throws.
  ForceDirectories(sessionPath);
  std::string name;
  // mkdir fails on an existing folder, so two threads can never draw the same one.
  for (;;) {
    name = RandomName();
    if (::mkdir((sessionPath + name).c_str(), 0777) == 0) break;
    // Only a name already taken is worth another draw. Any other error, such as a full disk, would
    // repeat and keep the loop running forever.
    if (errno != EEXIST)
      throw std::runtime_error("Cannot create cache folder \"" + sessionPath + name + "\": " + std::strerror(errno));
  }
  TZelCacheFolder result{SessionCacheUrl(owner) + name + "/" + UrlOfRelative(sub), sessionPath + name + "/" + sub};
  if (!sub.empty() && !ForceDirectories(result.Folder))
    throw std::runtime_error("Cannot create cache folder \"" + result.Folder + "\"");
  return result;
}

TZelCacheFile TZelGUICacheFiles::NewCacheFileName(const TZelCacheOwner& owner, bool shared,
                                                  const std::string& extension, bool noCache,
                                                  const std::string& subFolder, const std::string& fileName) {
  // The session ID is looked at only for files that are not shared, so a shared name can be made
  // for an owner whose SessionId is empty.
  std::string folder = shared ? FModule.ResourceCachePath() : SessionCachePath(owner);
  std::string url = shared ? ResourceCacheUrl(owner) : SessionCacheUrl(owner);
  std::string relative = noCache ? std::string(kNoCacheFolder) + "/" : std::string();
  relative += FolderPart(RelativePath(subFolder, "sub-folder"));

  std::string name = RandomName();
  // A blank file name keeps the random one. One that shrinks to nothing, such as "./", is refused,
  // since only the extension would be left as the name.
  if (!Trim(fileName).empty()) {
    name = RelativePath(fileName, "file name");
    if (name.empty()) throw Refused("file name", fileName);
  }
  // With noCache, sub-folder "img", file name "a/b" and extension "png" this gives
  // "$z$z$z/img/a/b.png".
  relative += name + DotExtension(extension);

  const std::string file = folder + relative;
  // Cut at the last delimiter of the full name, because the file name may itself contain folders:
  // in the example above, "a" has to be made too.
  const std::string fileFolder = file.substr(0, file.rfind(kPathDelim) + 1);
  if (!DirectoryExists(fileFolder) && !ForceDirectories(fileFolder))
    throw std::runtime_error("Cannot create cache folder \"" + fileFolder + "\"");
  return {file, url + UrlOfRelative(relative)};
}

TZelCacheFile TZelGUICacheFiles::NewSessionFileName(const TZelCacheOwner& owner, const std::string& extension,
                                                    const std::string& fileName, bool noCache,
                                                    const std::string& subFolder) {
  return NewCacheFileName(owner, false, extension, noCache, subFolder, fileName);
}

std::string TZelGUICacheFiles::NewSessionUploadName(const TZelCacheOwner& owner, const std::string& extension) {
  const std::string folder = SessionCachePath(owner) + kUploadFolder + "/";
  // mkdir makes one level only and fails with ENOENT when the session's folder is gone. EEXIST is
  // the normal case from the second upload on.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
    throw std::runtime_error("Cannot create cache folder \"" + folder + "\": " + std::strerror(errno));
  return folder + RandomName() + DotExtension(extension);
}

bool TZelGUICacheFiles::IsInUploadFolder(const std::string& file) {
  // Compares text only, so the file need not exist. The name must stand between two delimiters: a
  // path that ends in the folder's name without "/" does not match.
  return file.find(std::string("/") + kUploadFolder + "/") != std::string::npos;
}

std::string TZelGUICacheFiles::SessionCacheFileUrl(const TZelCacheOwner& owner, const std::string& name,
                                                   const std::string& extension) const {
  const std::string relative = RelativePath(name, "file name") + DotExtension(extension);
  // The disk is asked for the plain name; encoding is applied only to the URL returned.
  if (relative.empty() || !FileExists(SessionCachePath(owner) + relative)) return {};
  return SessionCacheUrl(owner) + UrlOfRelative(relative);
}

// ---------------------------------------------------------------- writers of shared files

bool TZelGUICacheFiles::BeginCacheWrite(const std::string& fileName, bool shared, bool force) {
  // Files that are not shared are never registered, and force counts only for them.
  if (!shared) return force || !FileExists(fileName);
  // An old shared file is finished: nobody writes it any more, so no lock is needed.
  const int64_t age = FileAgeMs(fileName);
  // A missing file has age -1 and goes on to the register, as does one up to 300000 ms old, which
  // may still be in the making.
  if (age > kSharedFileFreshMs) return false;

  std::unique_lock lock(FModule.CacheFileLock());
  while (std::find(FWriting.begin(), FWriting.end(), fileName) != FWriting.end()) {
    // The lock is given up while sleeping, because the writer needs it in EndCacheWrite; holding
    // it would leave both threads stuck.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWriterPollMs));
    lock.lock();
  }
  // Checked under the same lock as the entry below, so two threads cannot both become the writer.
  // If the awaited writer failed and left no file, this thread takes over.
  if (FileExists(fileName)) return false;
  FWriting.push_back(fileName);
  return true;
}

// Must follow every true answer for a shared file, also after a failed write, or threads waiting
// for that name poll forever. Calling it before the file is complete would let them use a partial
// one.
void TZelGUICacheFiles::EndCacheWrite(const std::string& fileName, bool shared) {
  if (!shared) return;
  std::lock_guard lock(FModule.CacheFileLock());
  auto it = std::find(FWriting.begin(), FWriting.end(), fileName);
  if (it != FWriting.end()) FWriting.erase(it);
}

}  // namespace zel
