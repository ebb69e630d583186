// The static file server as a client reaches it: the request target (percent-decoded by the HTTP
// layer), Range, If-Modified-Since and Accept-Encoding, through the dispatcher's file path of a
// server module in a temporary folder. Whatever the input, nothing outside the mapped folders, none
// of the server's private files and no file a client uploaded is served, and a partial answer lies
// within its file.
// Input lines: request target, Range, If-Modified-Since, Accept-Encoding.
#include <filesystem>
#include <fstream>

#include "platform/http/RequestFields.h"
#include "server/zelGUIDispatcher.h"
#include "server/zelGUIServer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/TempFolder.h"

using namespace zel;

namespace {

// Every file a request must never reach holds this word; the files it may reach do not.
constexpr std::string_view kSecret = "SECRET";

class TFuzzServerModule : public TZelGUIServerModule {
 public:
  explicit TFuzzServerModule(std::string startFolder) : startFolder_(std::move(startFolder)) {}

 protected:
  void FirstInitHook() override {
    SetServerModule(this);
    SetStartFolder(startFolder_);
    SetModuleName("zelfuzz.bin");
  }
  std::string StoredDescription() const override {
    return "object ZelServerModule: TZelServerModule\n"
           "  Port = 0\n"
           "  Enabled = False\n"
           "  ServerLogger.Enabled = False\n"
           "  ExtRoot = '" + startFolder_ + "ext/'\n"
           "end\n";
  }

 private:
  std::string startFolder_;
};

struct Server {
  test::TempFolder temp;
  std::string root = temp.Path() + "root/";
  std::unique_ptr<TFuzzServerModule> module;

  Server() {
    temp.Write("SECRET.txt", "outside the server root: SECRET");
    temp.Write("root/files/hello.txt", "hello");
    temp.Write("root/files/style.css", std::string(300, 'a'));
    temp.Write("root/files/sub/page.html", "<html>page</html>");
    temp.Write("root/files/$$$/dl.pdf", "0123456789");
    temp.Write("root/ext/ext-all.js", std::string(500, 'x'));
    temp.Write("root/key.pem", "private key SECRET");
    temp.Write("root/cert.pem", "certificate SECRET");
    temp.Write("root/app.dfm", "object X: TX SECRET end");
    temp.Write("root/settings.ini", "SECRET=1");
    temp.Write("root/tool.exe", "program SECRET");
    temp.Write("root/files/lib.dll", "library SECRET");
    temp.Write("root/log/old.log", "log SECRET");
    temp.Write("root/page.html", "<html></html>");
    module = std::make_unique<TFuzzServerModule>(root);
    module->Start({});
    // Start-up empties the module cache: a client's upload (never served) and an application's
    // cache file (served) go in afterwards.
    temp.Write("root/cache/zelfuzz_bin/S1/$upload$/up.html", "<script>uploaded SECRET</script>");
    temp.Write("root/cache/zelfuzz_bin/S1/report.html", "<html>report</html>");
  }
};

std::string ReadBody(http::TContentStream& stream) {
  std::string body;
  char buffer[4096];
  while (size_t n = stream.Read(buffer, sizeof buffer)) body.append(buffer, n);
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Server server;
  const auto f = fuzz::Fields(fuzz::AsText(data, size), '\n', 4);

  http::TIdHTTPRequestInfo request;
  request.Command = "GET";
  request.URI = f[0];
  request.RemoteIP = "127.0.0.1";
  request.RawHeaders = {{"Range", f[1]}, {"If-Modified-Since", f[2]}, {"Accept-Encoding", f[3]}};
  http::FillHeadFields(request);
  http::FillParams(request);
  if (!IsFileRequest(request.Document)) return 0;

  http::TIdHTTPResponseInfo response;
  server.module->Dispatcher().HandleFileRequest(request, response);
  const std::string what = f[0] + " | " + f[1];
  ZEL_FUZZ_CHECK(response.ContentText.find(server.temp.Path()) == std::string::npos, what);
  if (!response.ContentStream) return 0;
  ZEL_FUZZ_CHECK(response.ResponseNo == 200 || response.ResponseNo == 206, what);
  const std::string body = ReadBody(*response.ContentStream);
  ZEL_FUZZ_CHECK(response.ContentLength == static_cast<int64_t>(body.size()), what);
  if (response.ContentEncoding.empty()) ZEL_FUZZ_CHECK(body.find(kSecret) == std::string::npos, what);
  if (response.ResponseNo == 206) {
    ZEL_FUZZ_CHECK(response.ContentRangeStart >= 0 && response.ContentRangeStart <= response.ContentRangeEnd &&
                       response.ContentRangeEnd < response.ContentRangeInstanceLength &&
                       response.ContentLength == response.ContentRangeEnd - response.ContentRangeStart + 1,
                   what);
  }
  return 0;
}
