// Names in the cache tree: disk paths and URLs of new files and folders, refused names that would
// leave the cache, and the rules that let one writer at a time produce a shared file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DateTime.h"
#include "server/zelGUICacheFiles.h"
#include "tests/server/ServerTestModule.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

// Six letters A-Z and fifteen digits.
bool IsRandomName(const std::string& s) {
  // The length is checked first, since the loop below would let a short string through: an empty
  // one would pass without a single test. 6 letters and 15 digits make 21.
  if (s.size() != 21) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (i < 6 ? (s[i] < 'A' || s[i] > 'Z') : (s[i] < '0' || s[i] > '9')) return false;
  return true;
}

class CacheFilesTest : public ServerFixture {
 protected:
  void SetUp() override {
    Start("  Enabled = False\n", false);
    cache_ = module_->ModuleCachePath();
    files_ = std::make_unique<TZelGUICacheFiles>(*module_);
  }

  // Binary mode hands the bytes over unchanged. A file that cannot be opened reads as an empty
  // string, so a comparison with expected content fails instead of throwing.
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Ends with a slash: the tests append names such as "SESSION1/" to it directly.
  std::string cache_;
  std::unique_ptr<TZelGUICacheFiles> files_;
  TZelCacheOwner owner_{"SESSION1", "/"};
};

TEST_F(CacheFilesTest, RandomNameIsSixLettersAndTheLocalTime) {
  const std::string a = TZelGUICacheFiles::RandomName();
  EXPECT_TRUE(IsRandomName(a)) << a;
  EXPECT_EQ(a.substr(6, 2), FormatDateTime("yy", Now()));
  // Only the letters are compared. The digits come from the clock and could differ by themselves,
  // which would hide letters that repeat.
  EXPECT_NE(a.substr(0, 6), TZelGUICacheFiles::RandomName().substr(0, 6));  // 1 in 26^6 to fail
}

TEST_F(CacheFilesTest, FolderUrls) {
  EXPECT_EQ(files_->ModuleCacheUrl(owner_), "/cache/zeltest_bin/");
  EXPECT_EQ(files_->ResourceCacheUrl(owner_), "/cache/zeltest_bin/res/");
  EXPECT_EQ(files_->SessionCacheUrl(owner_), "/cache/zeltest_bin/SESSION1/");
  EXPECT_EQ(files_->SessionCachePath(owner_), cache_ + "SESSION1/");
  // The owner's second value is put before "/cache" with exactly one slash between them: "/app"
  // gives "/app/cache/", while "/" and "" both give "/cache/".
  EXPECT_EQ(files_->SessionCacheUrl({"S2", "/app"}), "/app/cache/zeltest_bin/S2/");
  EXPECT_EQ(files_->SessionCacheUrl({"S2", ""}), "/cache/zeltest_bin/S2/");
}

// An upload's name lies in the session's upload folder, made only inside the session's folder:
// once that folder is gone (the session ended), nothing makes it again.
TEST_F(CacheFilesTest, UploadNamesLieInTheSessionsUploadFolderWhileItsFolderExists) {
  // The session's folder has to exist before the call, which adds only the upload folder to it.
  fs::create_directories(cache_ + "SESSION1");
  const std::string name = files_->NewSessionUploadName(owner_, ".html");
  const std::string folder = cache_ + "SESSION1/" + TZelGUICacheFiles::kUploadFolder + "/";
  // Searching backwards from position 0 can match only at the start, so this tests that the name
  // begins with the folder.
  EXPECT_EQ(name.rfind(folder, 0), 0u) << name;
  EXPECT_TRUE(IsRandomName(name.substr(folder.size(), 21))) << name;
  EXPECT_EQ(name.substr(folder.size() + 21), ".html");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(TZelGUICacheFiles::IsInUploadFolder(name));
  EXPECT_FALSE(TZelGUICacheFiles::IsInUploadFolder(cache_ + "SESSION1/page.html"));

  fs::remove_all(cache_ + "SESSION1");
  EXPECT_THROW(files_->NewSessionUploadName(owner_, "txt"), std::runtime_error);
  EXPECT_FALSE(fs::exists(cache_ + "SESSION1"));
}

TEST_F(CacheFilesTest, NewCacheFileNamePathsAndUrls) {
  struct Case {
    bool shared;
    std::string extension;
    bool noCache;
    std::string subFolder, fileName;
    std::string expected;  // below the module cache on disk and below its URL
  };
  // An extension gets a dot unless it has one, and an empty one adds nothing. noCache puts
  // "$z$z$z/" before the subfolder. Backslashes become slashes, "." and empty parts drop out, and
  // the file name may bring folders of its own: "./one//two" with "dir/f" and "txt" gives
  // "one/two/dir/f.txt".
  const std::vector<Case> cases = {
      {true, "png", false, "", "logo", "res/logo.png"},
      {true, ".css", true, "theme", "t", "res/$z$z$z/theme/t.css"},
      {false, ".js", true, "", "x", "SESSION1/$z$z$z/x.js"},
      {false, "", false, "img/icons/", "a", "SESSION1/img/icons/a"},
      {false, "txt", false, "sub\\deep\\", "f", "SESSION1/sub/deep/f.txt"},
      {false, "txt", false, "./one//two", "dir/f", "SESSION1/one/two/dir/f.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const TZelCacheFile file = files_->NewCacheFileName(owner_, c.shared, c.extension, c.noCache, c.subFolder, c.fileName);
    EXPECT_EQ(file.FileName, cache_ + c.expected);
    EXPECT_EQ(file.Url, "/cache/zeltest_bin/" + c.expected);
    // The call makes the folders but not the file, so the caller can open the name for writing at
    // once.
    EXPECT_TRUE(fs::is_directory(fs::path(file.FileName).parent_path()));
    EXPECT_FALSE(fs::exists(file.FileName));
  }
}

TEST_F(CacheFilesTest, UrlsCarryNamesPercentEncoded) {
  // An uploaded file's name may hold "#", "?", "%" and blanks: as they stand they would end or
  // change the URL.
  const TZelCacheFile file = files_->NewCacheFileName(owner_, false, "t#x", false, "a b", "r?%1");
  EXPECT_EQ(file.FileName, cache_ + "SESSION1/a b/r?%1.t#x");
  // The slash between folder and file stays, and each name is encoded once: the blank becomes %20,
  // "?" becomes %3F, "#" becomes %23, and the "%" of "%1" becomes %25, giving "%251".
  EXPECT_EQ(file.Url, "/cache/zeltest_bin/SESSION1/a%20b/r%3F%251.t%23x");
  // The file must exist before the next call, because SessionCacheFileUrl answers an empty string
  // for a missing one.
  std::ofstream(file.FileName) << "x";
  EXPECT_EQ(files_->SessionCacheFileUrl(owner_, "a b/r?%1", "t#x"), file.Url);
}

TEST_F(CacheFilesTest, NewSessionFileNameDrawsARandomNameWhenNoneIsGiven) {
  const TZelCacheFile file = files_->NewSessionFileName({"S9", "/app/"}, "bin", "", true, "up");
  const std::string folder = cache_ + "S9/$z$z$z/up/";
  // Stops the test on a mismatch, as the substr below relies on this prefix and throws if the name
  // is shorter than the folder.
  ASSERT_EQ(file.FileName.substr(0, folder.size()), folder);
  const std::string name = file.FileName.substr(folder.size());
  // The suffix is tested first, so the name has at least the 4 characters of ".bin" when 4 is
  // subtracted from its unsigned size.
  EXPECT_TRUE(name.ends_with(".bin") && IsRandomName(name.substr(0, name.size() - 4))) << name;
  EXPECT_EQ(file.Url, "/app/cache/zeltest_bin/" + file.FileName.substr(cache_.size()));
}

TEST_F(CacheFilesTest, NamesThatLeaveTheCacheAreRefused) {
  struct Case {
    std::string sessionId, extension, subFolder, fileName;
  };
  // Each of the four parts is tried as the way out. The limit is the session's own folder, not
  // just the cache: "a/../../f" would end up beside SESSION1, still in the module's cache, and is
  // refused. So are "./", which names no file, and an empty session ID.
  const std::vector<Case> cases = {
      {"SESSION1", "", "../x", "f"},        {"SESSION1", "", "/etc", "f"},
      {"SESSION1", "", "a/../../..", "f"},  {"SESSION1", "", "..\\..\\x", "f"},
      {"SESSION1", "", "", "../../f"},      {"SESSION1", "", "", "a/../../f"},
      {"SESSION1", "", "", "/tmp/f"},       {"SESSION1", "", "", "..\\f"},
      {"SESSION1", "", "", "./"},           {"SESSION1", "png/../../x", "", "f"},
      {"SESSION1", "\\x", "", "f"},         {"..", "", "", "f"},
      {"S/../..", "", "", "f"},             {"", "", "", "f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sessionId + " | " + c.extension + " | " + c.subFolder + " | " + c.fileName);
    EXPECT_THROW(files_->NewCacheFileName({c.sessionId, "/"}, false, c.extension, false, c.subFolder, c.fileName),
                 ECacheName);
  }
  EXPECT_THROW(files_->NewCacheFolder(owner_, "../../x"), ECacheName);
  EXPECT_THROW(files_->SessionCacheFileUrl(owner_, "../res/x", "png"), ECacheName);
  // Refusal must come before any folder is made. From SESSION1, "..\..\x" would lead to
  // root/cache/x.
  EXPECT_FALSE(fs::exists(temp_.Path() + "root/cache/x"));
  EXPECT_FALSE(fs::exists(temp_.Path() + "root/x"));
}

TEST_F(CacheFilesTest, NewCacheFolderCreatesAFreshFolder) {
  const std::string sessionUrl = "/cache/zeltest_bin/SESSION1/";
  const TZelCacheFolder a = files_->NewCacheFolder(owner_);
  const TZelCacheFolder b = files_->NewCacheFolder(owner_, "a\\b");
  ASSERT_EQ(a.Url.substr(0, sessionUrl.size()), sessionUrl);
  // Cutting off the session's URL and the final slash leaves just the random folder name.
  EXPECT_TRUE(a.Url.ends_with("/") && IsRandomName(a.Url.substr(sessionUrl.size(), a.Url.size() - sessionUrl.size() - 1)))
      << a.Url;
  EXPECT_EQ(a.Folder, cache_ + a.Url.substr(std::string("/cache/zeltest_bin/").size()));
  EXPECT_TRUE(fs::is_directory(a.Folder));
  // Random names have equal length, so this part of b's path ends with its own random folder,
  // which must differ from a's.
  EXPECT_NE(a.Folder, b.Folder.substr(0, a.Folder.size()));
  EXPECT_EQ(b.Url.substr(b.Url.size() - 4), "a/b/");
  EXPECT_EQ(b.Folder.substr(b.Folder.size() - 4), "a/b/");
  EXPECT_TRUE(fs::is_directory(b.Folder));
}

TEST_F(CacheFilesTest, SessionCacheFileUrlOnlyForExistingFiles) {
  temp_.Write("root/cache/zeltest_bin/SESSION1/pic.png", "x");
  EXPECT_EQ(files_->SessionCacheFileUrl(owner_, "pic", "png"), "/cache/zeltest_bin/SESSION1/pic.png");
  // A missing file gives an empty URL and no exception, unlike a name that leaves the session's
  // folder.
  EXPECT_EQ(files_->SessionCacheFileUrl(owner_, "pic", "gif"), "");
  EXPECT_EQ(files_->SessionCacheFileUrl({"OTHER", "/"}, "pic", "png"), "");
}

TEST_F(CacheFilesTest, UnsharedFilesAreWrittenWhenForcedOrMissing) {
  const std::string present = temp_.Write("root/cache/zeltest_bin/SESSION1/p.png", "x");
  const std::string missing = cache_ + "SESSION1/m.png";
  EXPECT_FALSE(files_->BeginCacheWrite(present, false, false));
  // Forcing wins over the file being there, but only for unshared files; a shared one that exists
  // is left alone even when forced.
  EXPECT_TRUE(files_->BeginCacheWrite(present, false, true));
  EXPECT_TRUE(files_->BeginCacheWrite(missing, false, false));
  EXPECT_TRUE(files_->BeginCacheWrite(missing, false, false));  // no register for unshared files
}

TEST_F(CacheFilesTest, SharedFileThatExistsIsNotWrittenAgain) {
  const std::string fresh = temp_.Write("root/cache/zeltest_bin/res/fresh.png", "x");
  EXPECT_FALSE(files_->BeginCacheWrite(fresh, true, true));
}

// An old shared file is used without the lock: the call returns while another thread holds it.
TEST_F(CacheFilesTest, OldSharedFileIsUsedWithoutTakingTheLock) {
  const std::string old = temp_.Write("root/cache/zeltest_bin/res/old.png", "x");
  const time_t tenMinutesAgo = std::time(nullptr) - 600;
  const utimbuf times{tenMinutesAgo, tenMinutesAgo};
  ASSERT_EQ(::utime(old.c_str(), &times), 0);

  std::lock_guard held(module_->CacheFileLock());
  // The async policy guarantees a second thread. A deferred call would run inside get(), on the
  // very thread that holds the lock.
  auto result = std::async(std::launch::async, [&] { return files_->BeginCacheWrite(old, true, false); });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(result.get());
}

// Two threads need the same shared files at once: for each file exactly one writes it, and the
// other gets false only once the file is complete.
TEST_F(CacheFilesTest, ConcurrentWritersOfASharedFile) {
  constexpr int kFiles = 10;
  const std::string content(4096, 'z');
  std::atomic<int> writes{0};
  std::atomic<int> incompleteSeen{0};

  auto worker = [&](int) {
    // Both threads take the files in the same order, so they meet at the same names.
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = cache_ + "res/shared" + std::to_string(i) + ".png";
      if (files_->BeginCacheWrite(name, true, false)) {
        ++writes;
        {
          // The inner block closes the stream before EndCacheWrite is called. Otherwise the other
          // thread could be let in while the end of the content is still in the buffer.
          std::ofstream out(name, std::ios::binary);
          // The flush puts 100 of the 4096 bytes on disk before the pause, so a thread that took
          // the file's mere presence for completion would read a short file and be counted.
          out << content.substr(0, 100) << std::flush;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a slow writer
          out << content.substr(100);
        }
        files_->EndCacheWrite(name, true);
      } else if (ReadFile(name) != content) {
        ++incompleteSeen;
      }
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  // Of the 20 calls, 10 must return true. More would mean a file written twice, fewer a file
  // nobody wrote.
  EXPECT_EQ(writes.load(), kFiles);
  EXPECT_EQ(incompleteSeen.load(), 0);
}

}  // namespace
}  // namespace zel::test
