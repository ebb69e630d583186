/*
 * Checks the pure functions beneath the server, with no module started and no request sent: how
 * folder settings become absolute paths, how a request is sorted into file or session and its
 * session ID found, and how browsers and file types are recognised. Most tests walk a table of
 * inputs and expected results and name the failing input in the message. The paths are handled as
 * text, so none of the folders named here has to exist.
 */
#include "server/zelGUIFolders.h"

#include <gtest/gtest.h>

#include "server/zelGUIDispatcher.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIMime.h"

namespace zel {
namespace {

// The result always uses forward slashes, and trailing decides whether it ends in one, whatever
// the input had. An absolute path replaces the base. Surplus ".." steps stop at the top: four of
// them from /app/bin/ still give /x/.
TEST(Folders, CombineFolder) {
  struct Case {
    const char *base, *path;
    bool trailing;
    const char* expected;
  } cases[] = {
      {"/app/bin/", "", true, "/app/bin/"},
      {"/app/bin", "files\\", true, "/app/bin/files/"},
      {"/app/bin/", "./files", true, "/app/bin/files/"},
      {"/app/bin/", "..\\web\\", true, "/app/web/"},
      {"/app/bin/", "../../x", false, "/x"},
      {"/app/bin/", "../../../../x/", true, "/x/"},
      {"/app/bin/", "/srv/data", true, "/srv/data/"},
      {"/app/bin/", "cache/", false, "/app/bin/cache"},
  };
  for (const auto& c : cases) EXPECT_EQ(CombineFolder(c.base, c.path, c.trailing), c.expected) << c.path;
}

// A macro at the start is placed below the install folder, one further inside keeps the path
// before it. Case, outer blanks and the kind of slash do not matter, and "ext" without brackets is
// an ordinary folder name.
TEST(Folders, FolderMacros) {
  const std::string install = "/opt/zelgui/";
  EXPECT_EQ(ResolveFolderMacro("[ext]\\", "[ext]", "ext-6.2.0.981/", install), "/opt/zelgui/ext-6.2.0.981/");
  EXPECT_EQ(ResolveFolderMacro("  [EXT]/ ", "[ext]", "ext-6.2.0.981/", install), "/opt/zelgui/ext-6.2.0.981/");
  EXPECT_EQ(ResolveFolderMacro("/libs/[ext]/", "[ext]", "ext-6.2.0.981/", install), "/libs/ext-6.2.0.981/");
  EXPECT_EQ(ResolveFolderMacro("D:\\libs\\[ext]\\", "[ext]", "ext-4.2.5.1763/", install), "D:/libs/ext-4.2.5.1763/");
  EXPECT_EQ(ResolveFolderMacro("/plain/ext/", "[ext]", "ext-6.2.0.981/", install), "/plain/ext/");
}

TEST(Folders, ExpandAndInside) {
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
  EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("/../../etc/passwd"), "/etc/passwd");
  EXPECT_TRUE(PathIsInside("/srv/files/a.txt", "/srv/files/"));
  // Comparing the bare text "/srv/files" would accept files2, so the match has to end at a folder
  // boundary.
  EXPECT_FALSE(PathIsInside("/srv/files2/a.txt", "/srv/files/"));
  EXPECT_FALSE(PathIsInside("/srv/a.txt", "/srv/files"));
}

TEST(Dispatcher, FileRequestPredicate) {
  EXPECT_TRUE(IsFileRequest("/ext-6.2.0.981/ext-all.js"));
  EXPECT_TRUE(IsFileRequest("/a.b"));
  EXPECT_FALSE(IsFileRequest("/"));
  EXPECT_FALSE(IsFileRequest("/server"));
  EXPECT_FALSE(IsFileRequest("/HandleEvent"));
  EXPECT_FALSE(IsFileRequest("/xyz/abc"));  // no dot
}

TEST(Dispatcher, SessionIdOfARequest) {
  // The ID is found as a plain parameter, inside the encoded _fp_ value, as raw text within
  // another value, and after the __EXECURL__ mark. Without one the result is empty.
  struct Case {
    std::string params;
    std::string id;
  } cases[] = {
      {"_S_ID=ABC&x=1", "ABC"},
      {"x=1&_fp_=a%3D1%26_S_ID%3DFP1%26b%3D2", "FP1"},
      {"x=1&y=_S_ID=RAW&z", "RAW"},
      {"__EXECURL__%2Fapp%3F_S_ID%3DEXEC&more=1", "EXEC"},
      {"x=1", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    http::TIdHTTPRequestInfo request;
    request.UnparsedParams = c.params;
    EXPECT_EQ(SessionIdOf(request), c.id) << c.params;
  }
}

TEST(Dispatcher, DeviceFlags) {
  // The sums show the shared parts: an iPhone gives 36 + 2 + 256 = 294, and an iPod adds 128 to
  // that. Android gives 4 with "Mobile" in the text and 8 without it.
  struct Case {
    const char* ua;
    int flags;
  } cases[] = {
      {"Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0", 1},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0) Mobile/15E148", 36 + 2 + 256},
      {"Mozilla/5.0 (iPad; CPU OS 17_0) Mobile/15E148", 72 + 2 + 256},
      {"Mozilla/5.0 (Linux; Android 14; Pixel 8) Chrome/120 Mobile Safari/537.36", 4 + 18},
      {"Mozilla/5.0 (Linux; Android 14; SM-X700) Chrome/120 Safari/537.36", 8 + 18},
      {"Mozilla/5.0 (iPod touch; CPU iPhone OS 12_0) Mobile/15E148", 36 + 128 + 2 + 256},
      {"Mozilla/5.0 (Windows Phone 10.0; Android 6.0.1) Edge/15", 4 + 18},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceFlags(c.ua), c.flags) << c.ua;
  EXPECT_FALSE(IsMobileDevice(DeviceFlags("Mozilla/5.0 (X11; Linux x86_64)")));
  EXPECT_TRUE(IsMobileDevice(DeviceFlags("Mozilla/5.0 (iPhone)")));
}

// Lookup ignores case and uses the extension of the last path part only, so the dot in
// "/dir.d/noext" does not count. Unknown types fall back to application/octet-stream.
TEST(Mime, TableKeepsListedEntries) {
  TZelMimeTable mime;
  EXPECT_EQ(mime.GetFileMIMEType("/x/ext-all.js"), "text/javascript");
  EXPECT_EQ(mime.GetFileMIMEType("a.CSS"), "text/css");
  EXPECT_EQ(mime.GetFileMIMEType("a.png"), "image/x-png");
  EXPECT_EQ(mime.GetFileMIMEType("a.json"), "application/json");
  EXPECT_EQ(mime.GetFileMIMEType("a.webm"), "video/webmedia");
  EXPECT_EQ(mime.GetFileMIMEType("font.pfb"), "application/octet-stream");
  EXPECT_EQ(mime.GetFileMIMEType("/dir.d/noext"), "application/octet-stream");
}

}  // namespace
}  // namespace zel
