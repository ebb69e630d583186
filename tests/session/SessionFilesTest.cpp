// Files a session serves from the program's folder (here: the test binary's folder), and the ones
// it refuses as if they were missing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/DateTime.h"
#include "platform/core/Paths.h"
#include "session/ExtHTTPServer.h"
#include "session/SessionMime.h"
#include "tests/session/SessionTestRequest.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using test::MakeRequest;

// Overrides nothing, so the tests see how the base itself serves files.
class TPlainSession : public TIdExtSession {};

// Test files below the program's folder, one level above it, and in its log folder; removed again.
class SessionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps the names of test processes running at the same time apart, since they
    // share the program's folder.
    const std::string tag = std::to_string(::getpid());
    dirName = "sessionfiles-" + tag;
    dir = ExecutableFolder() + dirName + "/";
    fs::create_directories(dir + "sub");
    Write(dir + "a.gif", "GIF89a");
    Write(dir + "Page.HTM", "<html></html>");
    Write(dir + "notes.unknownext", "?");
    Write(dir + "README", "plain");
    Write(dir + "key.pem", "secret");
    Write(dir + "run.txt", "#!/bin/sh");
    // The execute bit is added to a .txt file, so its refusal cannot be put down to the file's
    // extension.
    fs::permissions(dir + "run.txt", fs::perms::owner_exec, fs::perm_options::add);

    outsideName = "sessionfiles-outside-" + tag + ".txt";
    outside = ExecutableFolder() + "../" + outsideName;
    Write(outside, "outside");

    logDir = ExecutableFolder() + "log/";
    // True only when the folder did not exist before; TearDown then knows whether it may remove
    // it.
    madeLogDir = fs::create_directories(logDir);
    logName = "sessionfiles-" + tag + ".txt";
    Write(logDir + logName, "log line");
  }
  void TearDown() override {
    // With an error code the removals do not throw on a file system error, so one that fails does
    // not keep the later ones from running.
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove(outside, ec);
    fs::remove(logDir + logName, ec);
    // remove deletes a folder only when it is empty, so logs written there by others meanwhile
    // survive.
    if (madeLogDir) fs::remove(logDir, ec);
  }
  static void Write(const std::string& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::time_t ModifiedTime(const std::string& file) {
    // Zeroed, so a file that cannot be read gives the time 0 instead of an undefined one.
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mtime;
  }

  // Serves document with the given headers through the whole request skeleton.
  http::TIdHTTPResponseInfo Serve(const std::string& document, http::THeaderList headers = {}) {
    // The session ends with this function, so the callers check a response, stream included, that
    // has outlived it.
    TPlainSession session;
    auto request = MakeRequest(document, std::move(headers));
    http::TIdHTTPResponseInfo response;
    session.HandleRequest(request, response);
    return response;
  }

  std::string dirName, dir, outsideName, outside, logDir, logName;
  bool madeLogDir = false;
};

TEST_F(SessionFilesTest, FilesAreServedWithTheirLengthTimeAndTableType) {
  // Beyond plain names this covers an upper-case extension, an unlisted one, none at all, and a
  // ".." that stays inside the folder.
  const struct {
    std::string file;
    const char* type;
  } cases[] = {{"a.gif", "image/gif"},
               {"Page.HTM", "text/html"},
               {"notes.unknownext", "text/html"},
               {"README", "text/html"},
               {"sub/../a.gif", "image/gif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto response = Serve("/" + dirName + "/" + c.file);
    EXPECT_EQ(response.ResponseNo, 200);
    ASSERT_NE(response.ContentStream, nullptr);
    // Resolves "sub/../a.gif" to the file itself, so that size and time are compared with a.gif,
    // whose 6 bytes give a length of 6.
    const std::string file = ExpandFileName(dir + c.file);
    EXPECT_EQ(response.ContentLength, static_cast<int64_t>(fs::file_size(file)));
    EXPECT_EQ(response.ContentStream->Size(), response.ContentLength);
    EXPECT_EQ(response.LastModified, ModifiedTime(file));
    EXPECT_EQ(response.ContentType, c.type);
    // The file travels as the stream; the text stays empty.
    EXPECT_EQ(response.ContentText, "");
  }
}

// Every refusal looks like a missing file: 404 and the not-found alert, never the file.
TEST_F(SessionFilesTest, MissingAndRefusedFilesAre404WithTheNotFoundAlert) {
  const std::string rel = "/" + dirName + "/";
  // Apart from "missing", the targets really exist, so the 404 comes from a refusal. From the test
  // folder the first ".." leads to the program's folder and the second to the one above, where the
  // outside file lies. The NUL is built as a std::string because a literal would end at it; the
  // part before it names the existing a.gif.
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"missing", rel + "missing.txt"},
      {"outside through ..", rel + "../../" + outsideName},
      {"outside through \\..", rel + "..\\..\\" + outsideName},
      {"a folder", rel + "sub"},
      {"the program folder", "/."},
      {"an executable file", rel + "run.txt"},
      {"the program itself", "/" + ExecutableName()},
      {"the log folder", "/log/" + logName},
      {"a private key", rel + "key.pem"},
      {"a NUL in the name", rel + "a.gif" + std::string(1, '\0') + ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = Serve(c.document);
    EXPECT_EQ(response.ResponseNo, 404);
    EXPECT_EQ(response.ContentStream, nullptr);
    EXPECT_TRUE(response.ContentText.starts_with("alert(\"Method: '")) << response.ContentText;
  }
}

TEST_F(SessionFilesTest, AnUnchangedFileIs304AndNothingIsSent) {
  const std::string document = "/" + dirName + "/a.gif";
  // Whole seconds, the same precision as an HTTP date, so the header built from it matches the
  // file's time exactly.
  const std::time_t modified = ModifiedTime(dir + "a.gif");

  auto same = Serve(document, {{"If-Modified-Since", FormatHttpDate(modified)}});
  EXPECT_EQ(same.ResponseNo, 304);
  EXPECT_EQ(same.ContentStream, nullptr);
  // A 304 reaches the client without the not-found alert or any other text.
  EXPECT_EQ(same.ContentText, "");

  // A date one second older than the file means that it has changed since, and an unreadable date
  // counts as no condition; both send the file. The header name is in lower case here, to show
  // that its spelling does not matter.
  for (const std::string& since : {FormatHttpDate(modified - 1), std::string("not a date")}) {
    SCOPED_TRACE(since);
    auto changed = Serve(document, {{"if-modified-since", since}});
    EXPECT_EQ(changed.ResponseNo, 200);
    EXPECT_NE(changed.ContentStream, nullptr);
  }
}

TEST(SessionMimeTest, TypesComeFromTheSessionsTableIgnoringCase) {
  // Names with an unlisted extension or nothing after the dot fall back to text/html. In
  // "dir.js/file" the dot belongs to the folder, so it does not make the file a script.
  const struct {
    const char* file;
    const char* type;
  } cases[] = {{"x.gif", "image/gif"},         {"x.JPG", "image/jpeg"},       {"x.jpeg", "image/jpeg"},
               {"x.htm", "text/html"},         {"x.xml", "text/xml"},         {"x.css", "text/css"},
               {"x.js", "text/javascript"},    {"x.txt", "text/plain"},       {"x.png", "image/x-png"},
               {"x.xls", "application/excel"}, {"x.rtf", "text/richtext"},    {"x.bmp", "image/x-ms-bmp"},
               {"x.pdf", "application/pdf"},   {"x.ZIP", "application/zip"},  {"x.tiff", "image/tiff"},
               {"x.c++", "text/plain"},        {"x.sgi-lpr", "application/x-sgi-lpr"},
               {"x.iv", "graphics/x-inventor"}, {"x.json", "text/html"},      {"dir.js/file", "text/html"},
               {"x.", "text/html"}};
  for (const auto& c : cases) EXPECT_EQ(SessionContentType(c.file), c.type) << c.file;
}

}  // namespace
}  // namespace zel
