// The dispatcher over real HTTP: a server module started in a temporary folder on a free port.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/core/DateTime.h"
#include "server/zelGUIServerStats.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"
#include "tests/support/TestTls.h"

namespace zel::test {
namespace {

// The 31 given to inflateInit2 is 15, the largest window, plus 16, which makes zlib accept a gzip
// wrapper and nothing else. A body that is plain text or bare zlib data therefore fails to decode,
// and the caller's comparison fails with it.
std::string Gunzip(const std::string& in) {
  z_stream z{};
  inflateInit2(&z, 31);
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int rc;
  // Each round decodes at most one buffer and appends only the bytes written. Z_OK means there may
  // be more; both the end of the stream and an error leave the loop, so broken input yields what
  // was decoded up to there. The 5003 bytes of ext-all.js fit in one round.
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  return out;
}

// Gives the file's modification time, shifted by some seconds, in the form an HTTP header carries.
// The file must already exist.
std::string FileTimeHeader(const std::string& file, int offsetSeconds) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return FormatHttpDate(st.st_mtime + offsetSeconds);
}

class DispatcherTest : public ServerFixture {
 protected:
  // The temporary folder holds the server root as its "root" subfolder, the one root_ names, so
  // secret.txt lies one level above everything that may be served. The server is not started here:
  // each test calls Start itself and can add files or settings first.
  void SetUp() override {
    temp_.Write("secret.txt", "outside the server root");
    temp_.Write("root/files/hello.txt", "hello");
    temp_.Write("root/files/style.css", std::string(2000, 'a'));
    temp_.Write("root/files/pic.png", std::string(2000, 'p'));
    temp_.Write("root/files/font.pfb", "font");
    temp_.Write("root/files/lib.dll", "dll");
    temp_.Write("root/files/$$$/dl.pdf", "0123456789");
    temp_.Write("root/ext/ext-all.js", std::string(5000, 'x') + "Ext");
    temp_.Write("root/key.pem", "private key");
    temp_.Write("root/app.dfm", "object X: TX end");
    temp_.Write("root/tool.exe", "program");
    temp_.Write("root/page.html", "<html></html>");
  }

  // The Ext folder is a small stand-in inside the server root.
  void Start(const std::string& lines = "", bool listening = true) {
    // The extra lines are appended as they are to the module's description, so each needs its own
    // indentation and line end. Pass listening as false when the module is expected to come up
    // without a listener.
    ServerFixture::Start("  ExtRoot = '" + root_ + "ext/'\n" + lines, listening);
  }
};

TEST_F(DispatcherTest, ServesExtFilesCompressedWithLongCaching) {
  Start();
  // The URL names a versioned folder while the file lies in root/ext/, so this also shows that the
  // prefix is mapped to ExtRoot and not looked up below the server root.
  TestResponse r = HttpGet(port_, "/ext-6.2.0.981/ext-all.js", {{"Accept-Encoding", "gzip, deflate"}});
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(r.Header("content-encoding"), "gzip");
  EXPECT_EQ(Gunzip(r.body), std::string(5000, 'x') + "Ext");
  auto expires = ParseHttpDate(r.Header("expires"));
  ASSERT_TRUE(expires.has_value());
  // Thirty days are 2,592,000 seconds. The minute of tolerance covers the time between the
  // server's reading of the clock and this one.
  EXPECT_NEAR(double(*expires - std::time(nullptr)), 30 * 86400.0, 60.0);
  EXPECT_FALSE(r.Header("last-modified").empty());

  // The same file again comes out byte for byte the same (from the compressed-file cache).
  TestResponse again = HttpGet(port_, "/EXT-6.2.0.981/ext-all.js", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(again.body, r.body);

  // Without Accept-Encoding the client gets the file itself: 5000 times 'x' plus the three letters
  // of "Ext" make 5003 bytes.
  TestResponse plain = HttpGet(port_, "/ext-6.2.0.981/ext-all.js");
  EXPECT_EQ(plain.Header("content-encoding"), "");
  EXPECT_EQ(plain.body.size(), 5003u);
}

TEST_F(DispatcherTest, CompressesTextFilesOnly) {
  Start();
  TestResponse css = HttpGet(port_, "/files/style.css", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(css.Header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(css.Header("content-encoding"), "gzip");
  // 2000 equal bytes would shrink as well as the style sheet does, so the missing encoding shows
  // that the type decides and not the size or content.
  TestResponse png = HttpGet(port_, "/files/pic.png", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.Header("content-type"), "image/x-png");
  EXPECT_EQ(png.Header("content-encoding"), "");
  EXPECT_EQ(png.body, std::string(2000, 'p'));
}

TEST_F(DispatcherTest, IfModifiedSince) {
  Start();
  const std::string file = root_ + "files/hello.txt";
  // A date equal to the file's time or later gives 304, an earlier one gives the file. The offsets
  // are whole seconds, the finest step an HTTP date can express. A date that cannot be parsed
  // counts as no date.
  struct Case {
    std::string header;
    int status;
  } cases[] = {
      {FileTimeHeader(file, 0), 304},
      {FileTimeHeader(file, 1), 304},
      {FileTimeHeader(file, -3), 200},
      {"garbage", 200},
      {"", 200},
  };
  for (const auto& c : cases) {
    TestHeaders headers;
    // The empty case sends no header at all, which is different from sending one with an empty
    // value.
    if (!c.header.empty()) headers.push_back({"If-Modified-Since", c.header});
    TestResponse r = HttpGet(port_, "/files/hello.txt", headers);
    EXPECT_EQ(r.status, c.status) << c.header;
    if (c.status == 200) {
      EXPECT_EQ(r.body, "hello");
    }
  }
}

TEST_F(DispatcherTest, RefusalsAndMissingFiles) {
  Start();
  struct Case {
    const char* target;
    int status;
    // Null where only the status is checked.
    const char* body;
  } cases[] = {
      {"/files/nothere.txt", 404, "<html>File nothere.txt not found.</html>"},
      {"/files/font.pfb", 401, "<html>Access denied: font.pfb.</html>"},
      {"/files/lib.dll", 401, "<html>Access denied: lib.dll.</html>"},
      {"/tool.exe", 401, "<html>Access denied: tool.exe.</html>"},
      {"/key.pem", 401, nullptr},
      {"/app.dfm", 401, nullptr},
      {"/page.html", 200, "<html></html>"},
  };
  for (const auto& c : cases) {
    TestResponse r = HttpGet(port_, c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    if (c.body) {
      EXPECT_EQ(r.body, c.body) << c.target;
    }
  }
  // The log folder is never served: it names session IDs.
  TestResponse log = HttpGet(port_, "/log/A" + FormatDateTime("yyyy-mm-dd", Now()) + ".log");
  EXPECT_EQ(log.status, 401);
  // This line comes from the request for font.pfb in the table above, so the log has to be read
  // after the loop.
  EXPECT_NE(ReadLogs(root_).find("[HandleFileRequest[127.0.0.1]]:Access denied: font.pfb."), std::string::npos);
}

TEST_F(DispatcherTest, TraversalNeverLeavesTheMappedFolder) {
  Start();
  // The spellings cover plain dots, percent-encoded dots and slashes, backslashes, doubled
  // slashes, a NUL byte, overlong UTF-8 and double encoding. In the last, %252e decodes once to
  // the text %2e; a second decoding would turn it into a dot.
  const char* targets[] = {
      "/files/../../secret.txt",         "/files/%2e%2e/%2e%2e/secret.txt", "/files/..%2f..%2fsecret.txt",
      "/files/..%5c..%5csecret.txt",     "/files/..\\..\\secret.txt",       "//..//..//secret.txt",
      "/files/%00/../hello.txt",         "/files/%c0%ae%c0%ae/secret.txt",  "/ext-6.2.0.981/../../secret.txt",
      "/files/%252e%252e/secret.txt",    "/..%2fsecret.txt",
  };
  for (const char* target : targets) {
    TestResponse r = HttpGet(port_, target);
    // Which refusal a spelling gets depends on where it is stopped, so any of the three will do.
    // The check on the body below is the one that proves nothing leaked.
    EXPECT_TRUE(r.status == 401 || r.status == 404 || r.status == 400) << target << " -> " << r.status;
    EXPECT_EQ(r.body.find("outside the server root"), std::string::npos) << target;
  }
}

TEST_F(DispatcherTest, BackslashIsADelimiter) {
  Start();
  // A second hello.txt with other content makes a wrong mapping visible: the first request must
  // find the one in files/, and the second must be refused although the path it resolves to exists
  // in the server root.
  temp_.Write("root/hello.txt", "the server root's file");
  EXPECT_EQ(HttpGet(port_, "/files\\hello.txt").body, "hello");
  EXPECT_EQ(HttpGet(port_, "/files\\..\\hello.txt").status, 401);  // leaves /files/
}

TEST_F(DispatcherTest, DownloadsAnswerRangesWithoutCaching) {
  Start();
  // The $$$ folder in the path is what turns a file into a download: the same server sends other
  // files without these headers being asked for in any setting.
  TestResponse full = HttpGet(port_, "/files/$$$/dl.pdf");
  EXPECT_EQ(full.status, 200);
  EXPECT_EQ(full.body, "0123456789");
  EXPECT_EQ(full.Header("content-disposition"), "attachment");
  EXPECT_EQ(full.Header("accept-ranges"), "bytes");
  EXPECT_EQ(full.Header("pragma"), "no-cache");
  EXPECT_EQ(full.Header("cache-control"), "max-age=0, no-cache, no-store, must-revalidate, proxy-revalidate");
  // The pattern has six fields of two digits and one of three, 15 in all, and the two quotes make
  // 17.
  EXPECT_EQ(full.Header("etag").size(), 17u);  // quotes around ddmmyyhhnnsszzz

  // Both ends of a range count, so 2-5 is four bytes. The file's last byte is number 9: an end of
  // 100 is cut back to it, while a start of 20 lies past it and gives 416. A range that cannot be
  // parsed is ignored and the whole file is sent. A null contentRange is not checked.
  struct Case {
    const char* range;
    int status;
    const char* body;
    const char* contentRange;
  } cases[] = {
      {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"bytes=abc", 200, "0123456789", ""},
      {"bytes=20-30", 416, "", nullptr},
  };
  for (const auto& c : cases) {
    TestResponse r = HttpGet(port_, "/files/$$$/dl.pdf", {{"Range", c.range}});
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(r.body, c.body) << c.range;
    if (c.contentRange) {
      EXPECT_EQ(r.Header("content-range"), c.contentRange) << c.range;
    }
  }
}

TEST_F(DispatcherTest, SessionPathWithoutASessionClass) {
  Start();
  // Only "/" (and the monitor's path) would create a session; without a session class none can be.
  const struct {
    // None of these paths contains a dot, so they are session requests and not file requests.
    const char* target;
    const char* body;
  } cases[] = {
      {"/", "Application MainForm not found."},
      {"/SERVER", "Application MainForm not found."},
      {"/xyz", "Invalid session or session Timeout."},
      {"/HandleEvent?_S_ID=ABC&IsEvent=1", "Invalid session or session Timeout."},
  };
  for (const auto& c : cases) {
    TestResponse r = HttpGet(port_, c.target);
    EXPECT_EQ(r.status, 500) << c.target;
    // The status is 500 throughout, so only the text tells a missing main form from an unknown
    // session.
    EXPECT_EQ(r.body, c.body) << c.target;
  }
}

TEST_F(DispatcherTest, MonitorPathFollowsAllowWebMonitor) {
  Start("  AllowWebMonitor = False\n");
  // With the monitor off, its path is like any other unknown one and gets the answer "/xyz" gets
  // above, not the one about the main form.
  EXPECT_EQ(HttpGet(port_, "/server").body, "Invalid session or session Timeout.");
}

TEST_F(DispatcherTest, BlockedAddressesAreRefused) {
  // The test client connects from 127.0.0.1. It stands second in the list, so a check of the first
  // entry alone would let it through.
  Start("  BlockedIPList.Strings = (\n    '10.1.1.1'\n    '127.0.0.1')\n");
  TestResponse r = HttpGet(port_, "/xyz");
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.body, "<html>Access denied 127.0.0.1.</html>");
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").status, 200);  // files are not session requests
}

TEST_F(DispatcherTest, UrlPathIsStripped) {
  Start("  UrlPath = 'app'\n");
  // The prefix is optional: the same file is found with it and without it.
  EXPECT_EQ(HttpGet(port_, "/app/files/hello.txt").body, "hello");
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").body, "hello");
}

TEST_F(DispatcherTest, StartAndShutdownAreLogged) {
  // Three files are to be counted as deleted, a.png, b.png and c.png. The .keep file is neither
  // counted nor removed, and the sub folder goes along with its contents.
  temp_.Write("root/cache/zeltest_bin/a.png", "1");
  temp_.Write("root/cache/zeltest_bin/sub/b.png", "2");
  temp_.Write("root/cache/zeltest_bin/sub/c.png", "3");
  temp_.Write("root/cache/zeltest_bin/.keep", "");
  Start();
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "files"));
  // SetUp makes neither temp nor res, so they exist only because the start created them.
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "temp"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "cache/zeltest_bin/res"));
  // The log is read after this call, since its last three expected lines are written during the
  // shutdown.
  module_->Shutdown();
  const std::string log = ReadLogs(root_);
  const std::string lines[] = {"[TZelGUIServerModule]:Server First Init.\r\n",
                         "]:Erasing Cache Folder...\r\n",
                         "]:Cache Folder Erased. <3> Files deleted.\r\n",
                         "]:Starting HTTP Server...\r\n",
                         "]:HTTP Server Started. Port: " + std::to_string(port_) + "\r\n",
                         "]:Shutting Down Server.\r\n",
                         "]:HTTP Server Stopped.\r\n",
                         "]:Server Shutdown Completed.\r\n"};
  // Each search begins where the previous line was found, which checks the order as well as the
  // presence. A line that is missing leaves the position alone, so the lines after it are still
  // checked.
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
    if (found != std::string::npos) at = found;
  }
  EXPECT_TRUE(std::filesystem::exists(root_ + "cache/zeltest_bin/.keep"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "cache/zeltest_bin/sub"));
}

TEST_F(DispatcherTest, DisabledServerStartsOnSetActive) {
  Start("  Enabled = False\n", false);
  EXPECT_FALSE(module_->IsActive());
  EXPECT_EQ(ReadLogs(root_).find("HTTP Server Started."), std::string::npos);
  module_->SetActive(true);
  ASSERT_TRUE(module_->IsActive());
  // The fixture's port dates from a start without a listener, so it has to be read again before a
  // request can be sent.
  port_ = module_->ListeningPort();
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").body, "hello");
}

// One request is held inside the hook while a second thread pauses the server, which keeps the
// pause unfinished long enough to send another request and see it turned away with 503. Only then
// is the first let go, and it must still get its full answer.
TEST_F(DispatcherTest, PauseAnswers503UntilResumed) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // Atomic because the test polls it without taking the mutex, unlike release, which is only
  // touched under m.
  std::atomic<bool> inHook{false};
  Start("  HTTPServerOptions.KeepAlive = True\n");
  // The hook refers to locals of this test, so both threads are joined before the test returns.
  module_->OnHTTPCommand = [&](http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                               bool& handled) {
    if (request.Document != "/slow") return;
    inHook = true;
    std::unique_lock lock(m);
    // The condition is checked before sleeping too, so a release that comes early is not missed.
    cv.wait(lock, [&] { return release; });
    response.ContentText = "slow done";
    handled = true;
  };
  std::thread slow([&] { EXPECT_EQ(HttpGet(port_, "/slow").body, "slow done"); });
  while (!inHook) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Runs on its own thread so that this one is free to send a request while the pause is under
  // way.
  std::thread pause([&] { module_->SetActive(false); });
  while (!module_->ShuttingDown()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").status, 503);
  {
    // Setting the flag under the mutex keeps it from falling between the hook's check and its
    // sleep, where the notification would be lost.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  slow.join();
  pause.join();
  EXPECT_FALSE(module_->IsActive());
  module_->SetActive(true);
  port_ = module_->ListeningPort();
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").body, "hello");
}

TEST_F(DispatcherTest, DocumentHookSeesDecodedParameters) {
  Start();
  std::string seenDocument;
  std::vector<std::string> seenParams;
  module_->OnHTTPDocument = [&](const std::string& document, const std::vector<std::string>& params,
                                http::TIdHTTPRequestInfo&, http::TIdHTTPResponseInfo& response, bool& handled) {
    seenDocument = document;
    seenParams = params;
    response.ContentText = "ok";
    handled = true;
  };
  // The path loses its outer slashes. In the parameters %20 becomes a space, a plus stays a plus,
  // the invalid %zz is kept as written, the encoded zero-width space disappears and the semicolon
  // does not separate parameters.
  TestResponse r = HttpGet(port_, "/api/items/?a=1%202&b=x+y&c=%zz&d=%E2%80%8Bz;e");
  EXPECT_EQ(r.body, "ok");
  EXPECT_EQ(seenDocument, "api/items");
  EXPECT_EQ(seenParams, (std::vector<std::string>{"a=1 2", "b=x+y", "c=%zz", "d=z;e"}));

  // The message of an exception thrown by the hook becomes the body of the 500 answer.
  module_->OnHTTPDocument = [](const std::string&, const std::vector<std::string>&, http::TIdHTTPRequestInfo&,
                               http::TIdHTTPResponseInfo&, bool&) { throw std::runtime_error("hook failed"); };
  TestResponse failed = HttpGet(port_, "/anything");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "hook failed");
}

TEST_F(DispatcherTest, CommandLinePort) {
  // The module is built here and not by the fixture's Start, because the test passes its own
  // command line.
  module_ = std::make_unique<TTestServerModule>(root_, Description("  Port = 0\n"));
  // A port that is no number leaves the described 0 in place. Parameter names are found whatever
  // their case: /Mode is read back as "mode".
  module_->Start({"/PORT=abc", "/Mode=desktop", "ignored"});
  EXPECT_EQ(module_->GetPort(), 0);
  EXPECT_EQ(module_->CommandLineParam("mode"), "desktop");
  EXPECT_FALSE(module_->ServiceMode());
}

TEST_F(DispatcherTest, CountsTraffic) {
  Start();
  HttpGet(port_, "/files/hello.txt");
  // Only a lower bound is known: the body of hello.txt has 5 bytes, and the headers come on top.
  EXPECT_GE(module_->Stats().BytesSent(), 5);
  EXPECT_GT(module_->Stats().BytesReceived(), 0);
}

TEST_F(DispatcherTest, ServesOverTlsWithTheServerRootsCertificate) {
  // The certificate has to be in place before the start, because the listener needs it to come up.
  WriteSelfSignedCertificate(root_);
  Start("  SSL.Enabled = True\n  SSL.SSLOptions.KeyFile = 'key-secret.pem'\n  SSL.SSLPassword = 'secret'\n");
  EXPECT_EQ(TlsGet(port_, "/files/hello.txt"), "hello");
  // The very key and certificate the server is running with lie in its root, yet asking for them
  // is refused like any other .pem file.
  EXPECT_EQ(TlsGet(port_, "/key-secret.pem"), "<html>Access denied: key-secret.pem.</html>");
  EXPECT_EQ(TlsGet(port_, "/cert.pem"), "<html>Access denied: cert.pem.</html>");
}

TEST_F(DispatcherTest, MissingCertificateIsReportedAndLeavesNoListener) {
  // No certificate is written here, so the listener cannot come up and the start is told not to
  // expect one.
  Start("  SSL.Enabled = True\n", false);
  EXPECT_EQ(module_->ListeningPort(), 0);
  // The reason follows this tag in the log. Its text is not compared, only that something was
  // reported.
  EXPECT_NE(ReadLogs(root_).find("[InitWebServer]:"), std::string::npos);
  EXPECT_EQ(ReadLogs(root_).find("HTTP Server Started."), std::string::npos);
}

}  // namespace
}  // namespace zel::test
