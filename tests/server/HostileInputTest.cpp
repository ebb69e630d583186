// The dispatcher against hostile requests over real HTTP: spellings of traversal, names that are
// markup, odd ranges and dates, HEAD everywhere, garbage on the TLS port, clients that vanish,
// and shutdown with requests in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <thread>

#include "platform/core/DateTime.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIDispatcher.h"
#include "server/zelGUIServerStats.h"
#include "tests/http/RawClient.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"
#include "tests/support/TestTls.h"

namespace zel::test {
namespace {

using http::test::TRawClient;
using http::test::TRawResponse;
using namespace std::chrono_literals;

// Each text marks one boundary. This one lies above the server root and must never be sent; the
// next lies in the root and may be sent, but not for a path that names the files folder. Finding
// either in a body shows how far a path got.
constexpr const char* kSecret = "outside the server root";
constexpr const char* kRootFile = "in the server root, outside the files folder";

// The header value that matches the file's own modification time, which is the case that gives
// 304.
std::string FileTime(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return FormatHttpDate(st.st_mtime);
}

class HostileInputTest : public ServerFixture {
 protected:
  void SetUp() override {
    temp_.Write("secret.txt", kSecret);
    temp_.Write("root/secret.txt", kRootFile);
    temp_.Write("root/files/hello.txt", "hello");
    temp_.Write("root/files/$$$/dl.pdf", "0123456789");
    temp_.Write("root/files/$$$/empty.pdf", "");
  }

  // The server notices a closed connection a little after the client is gone, so the count is
  // polled, for at most 500 times 10 ms, or five seconds. The check after the loop reports a count
  // that never drops.
  void ExpectNoOpenConnections() {
    for (int i = 0; i < 500 && module_->Stats().Current(skConnections) > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(module_->Stats().Current(skConnections), 0);
  }
};

TEST_F(HostileInputTest, NoSpellingLeavesTheFilesFolder) {
  Start();
  // A secret.txt exists both one and two levels above files/, so a spelling that climbs either
  // distance would find a real file and show its text.
  const char* targets[] = {
      "/files/../secret.txt",       "/files/./../secret.txt",        "/FILES/../secret.txt",
      "/Files/..%2fsecret.txt",     "/files%2f..%2fsecret.txt",      "/files/%2e%2e/secret.txt",
      "/files/.%2e/secret.txt",     "/files/..%5csecret.txt",        "/files/..\\secret.txt",
      "/files//..//secret.txt",     "/files/hello.txt/../../secret.txt", "/files/%c0%ae%c0%ae/secret.txt",
      "/files/%e0%80%ae./secret.txt", "/files/..%00/secret.txt",     "/files/../../secret.txt",
      "/files/..../secret.txt",     "/files/.../../secret.txt",      "/cache/../../secret.txt",
      "/temp/../../secret.txt",     "/files/%2e%2e%2f%2e%2e%2fsecret.txt",
  };
  for (const char* target : targets) {
    TestResponse r = HttpGet(port_, target);
    EXPECT_TRUE(r.status == 401 || r.status == 404) << target << " -> " << r.status;
    EXPECT_EQ(r.body.find(kSecret), std::string::npos) << target;
    EXPECT_EQ(r.body.find(kRootFile), std::string::npos) << target;
  }
  // A look-alike prefix is no prefix: it names a folder below the server root, and the server root
  // is where such a path must stay.
  EXPECT_EQ(HttpGet(port_, "/filesX/../../secret.txt").status, 401);
  // No filesX folder exists, and still the file is found: the ".." is resolved in the text of the
  // path before the disk is asked.
  EXPECT_EQ(HttpGet(port_, "/filesX/../secret.txt").body, kRootFile);
}

TEST_F(HostileInputTest, RandomPathsNeverReachAFileOutsideTheServerRoot) {
  Start();
  const char* pieces[] = {"..", "%2e%2e", ".%2e", "%2e.", ".", "%2f", "%5c", "\\", "/", "//", "%00", "%c0%ae",
                          "files", "FILES", "filesX", "temp", "cache", "secret.txt", "hello.txt", "%252e", "a."};
  // The seed is fixed, so every run tries the same 300 paths and a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    std::string target = "/";
    // Takes one to eight pieces, each followed by a slash about half the time, so that pieces also
    // run together into names such as "..files".
    for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
      target += pieces[random() % std::size(pieces)];
      if (random() % 2) target += "/";
    }
    target += "secret.txt";
    TestResponse r = HttpGet(port_, target);
    // However odd the path, the client must get an answer with a status.
    EXPECT_NE(r.status, 0) << target;
    EXPECT_EQ(r.body.find(kSecret), std::string::npos) << target;
    // What names a mapped folder (its "/" possibly spelled %2f) stays inside that folder.
    const std::string document = LowerCase(UrlDecode(target, false));
    // Other paths may rightly end at the secret.txt in the server root, so its text is forbidden
    // only for those that name a mapped folder. The path is decoded and put in lower case first,
    // as %2f and FILES name these folders too.
    if (document.rfind("/files/", 0) == 0 || document.rfind("/temp/", 0) == 0 || document.rfind("/cache/", 0) == 0) {
      EXPECT_EQ(r.body.find(kRootFile), std::string::npos) << target;
    }
  }
  // The server must still work normally after all of these requests.
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").body, "hello");
}

TEST_F(HostileInputTest, FileNamesInErrorPagesAreNotMarkup) {
  Start();
  // The name is decoded before it goes into the page, so %3C arrives as a real "<" and has to be
  // written as &lt; there. Left as it is, the browser would build an element from it.
  TestResponse missing = HttpGet(port_, "/files/%3Cimg%20src=x%20onerror=alert(1)%3E.txt");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "<html>File &lt;img src=x onerror=alert(1)&gt;.txt not found.</html>");
  TestResponse refused = HttpGet(port_, "/files/%3Cscript%3E&%22.dll");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, "<html>Access denied: &lt;script&gt;&amp;&quot;.dll.</html>");
}

// Refusals name only what the request asked for: never the expanded path, which would name the
// folders above the one the request started in.
TEST_F(HostileInputTest, RefusalsNameOnlyWhatWasAskedFor) {
  Start();
  // The trailing slash has to go first: the filename of a path that ends in one is empty, and
  // searching a body for an empty text would always succeed.
  const std::string startFolder = std::filesystem::path(ExcludeTrailingDelimiter(root_)).filename();
  const std::string above = std::filesystem::path(ExcludeTrailingDelimiter(temp_.Path())).filename();
  // The message names the last part of the path as requested. For a path ending in ".." that is
  // two dots, and the full stop of the sentence makes the third.
  struct Case {
    const char* target;
    const char* body;
  } cases[] = {
      {"/files/..", "<html>Access denied: ...</html>"},
      {"/files/../..", "<html>Access denied: ...</html>"},
      {"/files/../../..", "<html>Access denied: ...</html>"},
      {"/files/a/../../../x.txt", "<html>Access denied: x.txt.</html>"},
      {"/files/%3Cb%3E/../../..", "<html>Access denied: ...</html>"},
      {"/files/../../%3Cb%3E.txt", "<html>Access denied: &lt;b&gt;.txt.</html>"},
  };
  for (const auto& c : cases) {
    TestResponse r = HttpGet(port_, c.target);
    EXPECT_EQ(r.status, 401) << c.target;
    EXPECT_EQ(r.body, c.body) << c.target;
    EXPECT_EQ(r.body.find(startFolder), std::string::npos) << c.target;
    EXPECT_EQ(r.body.find(above), std::string::npos) << c.target;
  }
}

// A link inside a served folder is followed only while its target stays inside that folder.
TEST_F(HostileInputTest, LinksOutOfAServedFolderAreRefused) {
  namespace fs = std::filesystem;
  // Writes the key.pem that the first two links point to.
  WriteSelfSignedCertificate(root_);
  temp_.Write("root/files/sub/inside.txt", "inside");
  temp_.Write("root/elsewhere/other.txt", "other");
  fs::create_symlink(root_ + "key.pem", root_ + "files/.txt");
  fs::create_symlink(root_ + "key.pem", root_ + "files/key.txt");
  fs::create_symlink(temp_.Path() + "secret.txt", root_ + "files/secret.txt");
  // This link lies in the server root itself, so the rule is shown to hold there as well as in a
  // mapped folder.
  fs::create_symlink(temp_.Path() + "secret.txt", root_ + "secret-link.txt");
  fs::create_symlink(root_ + "elsewhere", root_ + "files/away");
  // The log folder is refused under its own path, and a link from a served folder must not open
  // another way to it.
  fs::create_symlink(root_ + "log", root_ + "files/logs");
  fs::create_symlink(root_ + "files/sub/inside.txt", root_ + "files/near.txt");
  fs::create_symlink(root_ + "files/sub", root_ + "files/subway");
  temp_.Write("root/log/notes.txt", "log notes");
  Start();
  const char* refused[] = {"/files/.txt",      "/files/key.txt",      "/files/secret.txt",
                           "/secret-link.txt", "/files/away/other.txt", "/files/logs/notes.txt"};
  for (const char* target : refused) {
    TestResponse r = HttpGet(port_, target);
    EXPECT_EQ(r.status, 401) << target;
    // The word stands in the header line of a PEM key, so it would show up if the key behind
    // either link were sent.
    EXPECT_EQ(r.body.find("PRIVATE"), std::string::npos) << target;
    EXPECT_EQ(r.body.find(kSecret), std::string::npos) << target;
    EXPECT_EQ(r.body.find("log notes"), std::string::npos) << target;
  }
  // Links that stay inside their folder serve as before.
  EXPECT_EQ(HttpGet(port_, "/files/near.txt").body, "inside");
  EXPECT_EQ(HttpGet(port_, "/files/subway/inside.txt").body, "inside");
  // Asked for directly, the same file is served. The refusal of /files/away/ is thus due to the
  // link and not to the folder.
  EXPECT_EQ(HttpGet(port_, "/elsewhere/other.txt").body, "other");
}

// A form body is read only where parameters are read, and only so many of its parameters: beyond
// the bound the session path refuses the request clearly instead of splitting it all.
TEST_F(HostileInputTest, FormBodiesWithTooManyParametersAreRefused) {
  Start();
  const TestHeaders form = {{"Content-Type", "application/x-www-form-urlencoded"}};
  std::string tiny;
  for (int i = 0; i <= 10000; ++i) tiny += "a&";  // one more than the bound
  // The bound is tried from both sides. Dropping four characters of tiny removes two parameters
  // and leaves 9999; dropping two leaves 10000, still allowed inside _fp_. Writing & as %26 there
  // makes the whole list one parameter of the outer form, so the inner list has to be counted by
  // itself.
  struct Case {
    const char* target;
    std::string body;
    int status;
    const char* answer;
  } cases[] = {
      {"/HandleEvent?_S_ID=x", tiny, 413, "<html>Too many request parameters (more than 10000).</html>"},
      {"/", tiny, 413, "<html>Too many request parameters (more than 10000).</html>"},
      {"/?" "a=1", "b=2&" + tiny, 413, "<html>Too many request parameters (more than 10000).</html>"},
      // Just within the bound: the request goes on (no session application here).
      {"/", tiny.substr(4), 500, "Application MainForm not found."},
      // The form's field values of an event ("_fp_", one parameter) are bounded alike.
      {"/HandleEvent?_S_ID=x", "_fp_=" + ReplaceAll(tiny, "&", "%26"), 413,
       "<html>Too many request parameters (more than 10000).</html>"},
      {"/", "_fp_=" + ReplaceAll(tiny.substr(2), "&", "%26"), 500, "Application MainForm not found."},
      // A file request never reads its body.
      {"/files/hello.txt", tiny + tiny, 200, "hello"},
  };
  for (const auto& c : cases) {
    // The last case sends twice the refused body to a file and still gets the file, since
    // parameters are not counted there.
    TestResponse r = HttpRequest(port_, "POST", c.target, form, c.body);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.body, c.answer) << c.target;
  }
  // The same through the query alone.
  EXPECT_EQ(HttpGet(port_, "/?" + tiny).status, 413);
}

TEST_F(HostileInputTest, RangeArithmetic) {
  Start();
  // 9223372036854775807 is the largest signed 64-bit number: as an end it is cut back to 9, as a
  // start it lies past the file and gives 416. The twenty nines do not fit that type: as an end
  // they are still cut back, but as a start they make the range invalid and the whole file is
  // sent.
  struct Case {
    const char* range;
    int status;
    const char* body;
    const char* contentRange;
  } cases[] = {
      {"bytes=0-", 206, "0123456789", "bytes 0-9/10"},
      {"bytes=9-9", 206, "9", "bytes 9-9/10"},
      {"bytes=0-9223372036854775807", 206, "0123456789", "bytes 0-9/10"},
      {"bytes=9223372036854775807-", 416, "", "bytes */10"},
      {"bytes=99999999999999999999-5", 200, "0123456789", ""},
      {"bytes=3-99999999999999999999", 206, "3456789", "bytes 3-9/10"},
      {"bytes=-5", 200, "0123456789", ""},
      {"bytes=--5", 200, "0123456789", ""},
      {"bytes=5-3", 416, "", "bytes */10"},
      {"bytes=10-", 416, "", "bytes */10"},
      // Several ranges are not served as multipart: the whole file.
      {"bytes=2-4,6-8", 200, "0123456789", ""},
      {"bytes=2-4, 6-8", 200, "0123456789", ""},
      {"bytes=2-,6-", 200, "0123456789", ""},
      // Only byte ranges exist; other units, or none, are ignored.
      {"items=2-4", 200, "0123456789", ""},
      {"lines=0-", 200, "0123456789", ""},
      {"2-4", 200, "0123456789", ""},
      {"bytesx=2-4", 200, "0123456789", ""},
      {"BYTES=2-4", 206, "234", "bytes 2-4/10"},
      {" bytes =2-4", 206, "234", "bytes 2-4/10"},
      {"=", 200, "0123456789", ""},
      {"bytes=\x01-\x02", 400, "", ""},  // control bytes in a header: a malformed request
  };
  for (const auto& c : cases) {
    TestResponse r = HttpGet(port_, "/files/$$$/dl.pdf", {{"Range", c.range}});
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(r.body, c.body) << c.range;
    EXPECT_EQ(r.Header("content-range"), c.contentRange) << c.range;
  }
  // An empty download has no byte to start from.
  EXPECT_EQ(HttpGet(port_, "/files/$$$/empty.pdf", {{"Range", "bytes=0-"}}).status, 416);
  // The file is empty but valid, so only the range was at fault.
  EXPECT_EQ(HttpGet(port_, "/files/$$$/empty.pdf").status, 200);
}

TEST_F(HostileInputTest, IfModifiedSinceFarAwayOrBrokenIsIgnored) {
  Start();
  // The dates are far in the future, older than the file, impossible, or in a form that is not
  // read. The year 9999 matters most: taken at its word it would be later than the file's time and
  // give 304 for good.
  const char* dates[] = {"Fri, 31 Dec 9999 23:59:59 GMT", "Mon, 01 Jan 1900 00:00:00 GMT",
                         "Thu, 01 Jan 1970 00:00:00 GMT", "Sun, 06 Nov 99999 08:49:37 GMT",
                         "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT",
                         "Sunday, 06-Nov-94 08:49:37 GMT", "-1",
                         "Sun, 06 Nov -2147483648 08:49:37 GMT", "\xff\xfe"};
  for (const char* date : dates) {
    TestResponse r = HttpGet(port_, "/files/hello.txt", {{"If-Modified-Since", date}});
    EXPECT_EQ(r.status, 200) << date;
    EXPECT_EQ(r.body, "hello") << date;
  }
}

TEST_F(HostileInputTest, HeadOnEveryKindOfAnswer) {
  // Large enough that a body sent by mistake after the headers could not go unnoticed on the
  // shared connection.
  temp_.Write("root/files/big.txt", std::string(100000, 'b'));
  // The listed address is not the client's, so the requests below pass the check with a list in
  // place.
  Start("  BlockedIPList.Strings = (\n    '10.9.9.9')\n");
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {"HEAD /files/hello.txt HTTP/1.1\r\n\r\n", 200},
      {"HEAD /files/big.txt HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n", 200},
      {"HEAD /files/nothere.txt HTTP/1.1\r\n\r\n", 404},
      {"HEAD /files/../secret.txt HTTP/1.1\r\n\r\n", 401},
      {"HEAD /xyz HTTP/1.1\r\n\r\n", 500},
      {"HEAD /server HTTP/1.1\r\n\r\n", 500},
      {"HEAD /files/$$$/dl.pdf HTTP/1.1\r\nRange: bytes=2-3\r\n\r\n", 206},
      {"HEAD /files/$$$/dl.pdf HTTP/1.1\r\nRange: bytes=20-\r\n\r\n", 416},
      {"HEAD /files/hello.txt HTTP/1.1\r\nIf-Modified-Since: " + FileTime(root_ + "files/hello.txt") + "\r\n\r\n",
       304},
  };
  // One keep-alive connection carries every HEAD: a stray body byte would garble the next answer.
  TRawClient client(port_);
  for (const Case& c : cases) {
    TRawResponse r = client.Request(c.request, true);
    EXPECT_EQ(r.Status, c.status) << c.request;
  }
  // An ordinary request on the same connection ends the test: it gets the right body only if none
  // of the HEAD answers left bytes behind.
  EXPECT_EQ(client.Request("GET /files/hello.txt HTTP/1.1\r\n\r\n").Body, "hello");
}

TEST_F(HostileInputTest, UrlPathEdges) {
  // The setting is written with slashes on both sides here and must mean the same as a bare name.
  Start("  UrlPath = '/app/'\n");
  // The prefix has to be a whole folder name, in any case: /appx is not it and finds nothing. What
  // is left after stripping may not climb out of the server root, even when the slash after the
  // prefix is spelled %2f.
  struct Case {
    const char* target;
    int status;
    const char* body;
  } cases[] = {
      {"/app/files/hello.txt", 200, "hello"},
      {"/APP/files/hello.txt", 200, "hello"},
      {"/app//files/hello.txt", 200, "hello"},
      {"/app", 500, "Application MainForm not found."},  // the home page; no session class here
      {"/app/", 500, "Application MainForm not found."},
      {"/appx/files/hello.txt", 404, nullptr},
      {"/app/../secret.txt", 401, nullptr},
      {"/app/files/../../secret.txt", 401, nullptr},
      {"/app%2f..%2fsecret.txt", 401, nullptr},
  };
  for (const auto& c : cases) {
    TestResponse r = HttpGet(port_, c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    if (c.body) {
      EXPECT_EQ(r.body, c.body) << c.target;
    }
    EXPECT_EQ(r.body.find(kSecret), std::string::npos) << c.target;
  }
}

TEST_F(HostileInputTest, HookThrowingANonStandardExceptionGets500) {
  Start();
  module_->OnHTTPCommand = [](http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo&, bool&) {
    // An int is no std::exception, so a handler for that type alone would not stop it, and an
    // exception that leaves a thread ends the whole process. The next request shows that the
    // server is still running.
    if (request.Document == "/odd") throw 7;
  };
  EXPECT_EQ(HttpGet(port_, "/odd").status, 500);
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").body, "hello");
}

TEST_F(HostileInputTest, GarbageOnTheTlsPortAndVanishingClientsLeaveNoConnection) {
  WriteSelfSignedCertificate(root_);
  Start("  SSL.Enabled = True\n  SSL.SSLOptions.KeyFile = 'key-secret.pem'\n  SSL.SSLPassword = 'secret'\n");
  std::mt19937 random(99);
  // The kind of input changes with i % 3 and the way of leaving with i % 4, so over the 60 rounds
  // each kind meets both ways.
  for (int i = 0; i < 60; ++i) {
    std::string bytes(1 + random() % 2000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    if (i % 3 == 0) bytes.insert(0, "\x16\x03\x01\x00\xff\x01\x00\x00\xfb\x03\x03");  // a hello cut short
    if (i % 3 == 1) bytes = "GET / HTTP/1.1\r\n\r\n";                               // plain HTTP on TLS
    TRawClient client(port_);
    client.Send(bytes);
    // Every fourth client gives the server up to 50 ms to close first. The others are gone as soon
    // as the round ends, often in the middle of the handshake.
    if (i % 4 == 0) client.ClosedWithin(50);
  }
  // A proper client must still get through before the leftover connections are counted.
  EXPECT_EQ(TlsGet(port_, "/files/hello.txt"), "hello");
  ExpectNoOpenConnections();
}

TEST_F(HostileInputTest, ShutdownWithRequestsInFlight) {
  Start("  HTTPServerOptions.KeepAlive = True\n");
  // Counted up on the server's threads and polled here, hence atomic.
  std::atomic<int> inside{0};
  module_->OnHTTPCommand = [&](http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                               bool& handled) {
    if (request.Document != "/slow") return;
    ++inside;
    // Long enough that the requests are still in the hook when Shutdown is called.
    std::this_thread::sleep_for(300ms);
    response.ContentText = "done";
    handled = true;
  };
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&] {
      TestResponse r = HttpGet(port_, "/slow");
      if (r.status == 200 && r.body == "done") ++answered;
    });
  TRawClient idle(port_);  // a keep-alive connection that never sends
  // Waits until all four requests are in the hook, at most 2.5 seconds. Shutting down earlier
  // could catch one that has not been accepted yet, and its client would rightly get no answer.
  for (int i = 0; i < 500 && inside < 4; ++i) std::this_thread::sleep_for(5ms);
  module_->Shutdown();
  // The clients count their answers after the server has sent them, so the total is final only
  // once they are joined.
  for (auto& t : clients) t.join();
  EXPECT_EQ(answered, 4);  // requests already inside are finished, not cut off
  // A silent connection has no request to finish, so the shutdown closes it instead of waiting for
  // its client.
  EXPECT_TRUE(idle.ClosedWithin(3000));
  EXPECT_EQ(module_->Dispatcher().InFlight(), 0);
  // Read at once, without polling: when Shutdown returns, no connection may be left.
  EXPECT_EQ(module_->Stats().Current(skConnections), 0);
}

TEST_F(HostileInputTest, PauseAndResumeKeepTheFreePort) {
  Start();
  for (int i = 0; i < 3; ++i) {
    module_->SetActive(false);
    EXPECT_ANY_THROW(HttpGet(port_, "/files/hello.txt"));  // nobody listens while paused
    module_->SetActive(true);
    // The server was free to choose its port at the first start. Clients know only that one, so
    // each resume has to listen there again and not pick another.
    EXPECT_EQ(module_->ListeningPort(), port_);
    EXPECT_EQ(HttpGet(port_, "/files/hello.txt").body, "hello");
  }
}

}  // namespace
}  // namespace zel::test
