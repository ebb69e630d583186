// File uploads over HTTP to a real server: the body streams through the session's sink into the
// target folder while the upload dialog waits; malformed bodies and hostile names are answered
// with their error and leave no file; posts that are not a session's upload write nothing; no URL
// serves an uploaded file; a session's uploads are bounded on disk; a body refused from its head
// is answered before it is asked for; a session stays while an upload body arrives.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "controls/zelButton.h"
#include "controls/zelFileUpload.h"
#include "controls/zelStandardControls.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUICacheFiles.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

// The main form: "Go" runs the upload dialog into the folder "uploads" below the server root.
class TUploadServerForm : public TZelForm {
 public:
  explicit TUploadServerForm(TComponent* owner) : TZelForm(owner) {
    SetName("UploadServer");
    OnCreate = [this](TComponent*) { Build(); };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TUploadServerForm>("TUploadServerForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TZelFileUpload* Upload = nullptr;

 protected:
  bool LoadsDescription() const override { return false; }

 private:
  void Build() {
    Upload = &NewComponent<TZelFileUpload>(*this);
    Upload->SetTargetFolder("uploads");
    Upload->SetMaxAllowedSize(100000);
    auto& go = NewComponent<TZelButton>(*this);
    go.SetName("Go");
    go.SetParent(this);
    go.SetBounds(10, 10, 75, 25);
    go.SetOnClick([this](TComponent*) { Upload->Execute(); });
  }
};

std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }

// Polls until the condition holds (at most 15 s).
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 1500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

const std::string kBoundary = "----WebKitFormBoundary7MA4YWxkTrZu0gW";
const std::string kType = "multipart/form-data; boundary=" + kBoundary;

std::string FilePart(const std::string& name, const std::string& data) {
  return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n";
}
std::string FieldPart(const std::string& name, const std::string& value) {
  return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}
std::string End() { return "--" + kBoundary + "--\r\n"; }

std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UploadServerTest : public ServerFixture {
 protected:
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TUploadServerForm>();
  }

  void StartApp(const std::string& lines = "") {
    Start(lines);
    module_->SetSessionClass(NewZelGUISession);
    SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
      auto module = std::make_unique<TZelGUIMainModule>(session.Application());
      module->SetEnableSynchronousOperations(true);
      return module;
    });
    SetMainFormClass("TUploadServerForm");
    uploads_ = module_->ServerRootPath() + "uploads/";
  }

  // The first page, then "Go": the dialog waits; id_ and field_ name the session and its field.
  void OpenDialog() {
    TestResponse page = HttpGet(port_, "/");
    ASSERT_EQ(page.status, 200);
    std::string go;
    module_->SessionManager()->Sessions().ForEach([&](TIdExtSession& s) {
      auto* session = dynamic_cast<TZelGUISession*>(&s);
      if (!session || page.body.find(s.FSessionId) == std::string::npos) return;
      std::lock_guard lock(session->FLock);
      auto* main = dynamic_cast<TZelGUIMainModule*>(session->MainModule());
      form_ = main ? dynamic_cast<TUploadServerForm*>(main->MainFormInstance()) : nullptr;
      if (!form_) return;
      id_ = s.FSessionId;
      go = JSName(dynamic_cast<TZelControl*>(form_->FindComponent("Go"))->JSComponent());
    });
    ASSERT_FALSE(id_.empty());
    go_ = go;
    ShowDialog();
  }

  // "Go" again (the first time from OpenDialog): the dialog waits; field_ and dialog_ name it.
  void ShowDialog() {
    const TestResponse shown = Event(go_, "click");
    ASSERT_NE(shown.body.find("Ext.form.field.File"), std::string::npos) << shown.body;
    ASSERT_NE(form_->Upload->FileField(), nullptr);
    field_ = JSName(form_->Upload->FileField()->JSComponent());
    dialog_ = JSName(dynamic_cast<TZelBaseForm*>(form_->Upload->FileField()->Owner())->JSForm().Window());
  }

  // The dialog's window closes (after a success the browser closes it itself): Execute returns.
  void CloseDialog() { EXPECT_EQ(Event(dialog_, "beforeclose").status, 200); }

  TestResponse Event(const std::string& obj, const std::string& event) {
    return HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + obj + "&Evt=" + event +
                              "&_seq_=" + IntToHex(static_cast<uint64_t>(seq_++), 1) + "&_S_ID=" + id_);
  }

  // Posts a body to the field's "upload" event as the dialog's form does.
  TestResponse Post(const std::string& body, const std::string& type = kType, const std::string& id = {}) {
    return HttpRequest(port_, "POST", "/HandleEvent?IsEvent=1&Obj=" + field_ + "&Evt=upload&_S_ID=" + (id.empty() ? id_ : id),
                       {{"Content-Type", type}}, body);
  }

  bool NoUploads() const { return !fs::exists(uploads_) || fs::is_empty(uploads_); }

  // The upload's head as the dialog's form posts it, for a body of `length` bytes.
  std::string UploadHead(uint64_t length, const std::string& extra = "") const {
    return "POST /HandleEvent?IsEvent=1&Obj=" + field_ + "&Evt=upload&_S_ID=" + id_ +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + kType + "\r\nContent-Length: " +
           std::to_string(length) + "\r\n" + extra + "\r\n";
  }

  bool SessionListed() {
    bool listed = false;
    module_->SessionManager()->Sessions().ForEach([&](TIdExtSession& s) { listed |= s.FSessionId == id_; });
    return listed;
  }

  std::string uploads_, id_, field_, dialog_, go_;
  int seq_ = 0;
  TUploadServerForm* form_ = nullptr;
};

std::string Refusal(const std::string& message) { return "{success:false, message:\"" + message + "\"}"; }

TEST_F(UploadServerTest, AFileStreamsIntoTheTargetFolderAndTheDialogHearsSuccess) {
  StartApp();
  OpenDialog();
  std::string data(90000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + i / 255);
  const TestResponse answer = Post(FilePart("C:\\fakepath\\photo #1?.bin", data) + FieldPart("after", "x") + End());
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "{success:true}");
  EXPECT_TRUE(Read(uploads_ + "photo #1?.bin") == data);
  EXPECT_EQ(form_->Upload->FileName(), "photo #1?.bin");
}

TEST_F(UploadServerTest, MalformedBodiesAreAnsweredWithTheirErrorAndLeaveNoFile) {
  StartApp();
  OpenDialog();
  const std::string ok = FilePart("ok.txt", "data");
  struct Case {
    const char* what;
    std::string type;
    std::string body;
    std::string error;
  } cases[] = {
      {"no boundary", "multipart/form-data", ok + End(), "Parse Error"},
      {"wrong boundary", "multipart/form-data; boundary=other", ok + End(), "BOF Mark not found."},
      {"missing end mark", kType, ok.substr(0, ok.size() - 2), "EOF Mark not found."},
      {"name with a Windows path", kType, FilePart("C:\\dir\\..", "data") + End(), "Invalid File Name"},
      {"name with a path", kType, FilePart("../../etc/", "data") + End(), "Please Select a File"},
      {"dot dot", kType, FilePart("..", "data") + End(), "Invalid File Name"},
      {"NUL", kType, FilePart(std::string("evil\0.txt", 9), "data") + End(), "Invalid File Name"},
      {"empty name", kType, FilePart("", "") + End(), "Please Select a File"},
      {"too big", kType, FilePart("big.bin", std::string(100001, 'x')) + End(),
       "File is bigger than maximum allowed size"},
  };
  for (const Case& c : cases) {
    const TestResponse answer = Post(c.body, c.type);
    EXPECT_EQ(answer.body, Refusal(c.error)) << c.what;
    EXPECT_TRUE(NoUploads()) << c.what;
  }
  // Two parts with the file first, and a path in its name: only the name is kept.
  EXPECT_EQ(Post(FilePart("/tmp/../first.txt", "1") + FieldPart("second", "2") + End()).body, "{success:true}");
  EXPECT_EQ(Read(uploads_ + "first.txt"), "1");
  EXPECT_FALSE(fs::exists(module_->ServerRootPath() + "../first.txt"));
}

TEST_F(UploadServerTest, AnOversizedBodyIsRefusedWhileItArrives) {
  StartApp("  ServerLimits.MaxUploadSize = 200000\n");
  OpenDialog();
  // Beyond the component's limit: refused once that many bytes have come (the rest is read past
  // or left unread).
  EXPECT_EQ(Post(FilePart("big.bin", std::string(3 << 19, 'x')) + End()).body,
            Refusal("File is bigger than maximum allowed size"));
  // Beyond the server's limit (the component has none): refused from the declared length.
  form_->Upload->SetMaxAllowedSize(0);
  EXPECT_EQ(Post(FilePart("huge.bin", std::string(300000, 'x')) + End()).body,
            Refusal("File is bigger than maximum allowed size"));
  EXPECT_TRUE(NoUploads());
  // The session goes on.
  EXPECT_EQ(Post(FilePart("fine.bin", "ok") + End()).body, "{success:true}");
}

TEST_F(UploadServerTest, PostsThatAreNotASessionsUploadWriteNothing) {
  StartApp();
  OpenDialog();
  const std::string body = FilePart("stray.txt", "data") + End();
  // An unknown session, another event, an object that takes no uploads.
  HttpRequest(port_, "POST", "/HandleEvent?IsEvent=1&Obj=" + field_ + "&Evt=upload&_S_ID=NOSUCHSESSION",
              {{"Content-Type", kType}}, body);
  HttpRequest(port_, "POST", "/HandleEvent?IsEvent=1&Obj=" + field_ + "&Evt=click&_S_ID=" + id_,
              {{"Content-Type", kType}}, body);
  HttpRequest(port_, "POST", "/HandleEvent?IsEvent=1&Obj=" + JSName(form_->JSComponent()) + "&Evt=upload&_S_ID=" + id_,
              {{"Content-Type", kType}}, body);
  EXPECT_TRUE(NoUploads());
  const std::string cache = module_->ModuleCachePath();
  for (const auto& entry : fs::recursive_directory_iterator(cache))
    EXPECT_FALSE(entry.is_regular_file() && entry.path().filename() == "stray.txt") << entry.path();
}

TEST_F(UploadServerTest, NoUrlServesAnUploadedFileWhileTheSessionsOtherCacheFilesAreServed) {
  StartApp();
  OpenDialog();
  form_->Upload->SetTargetFolder("");  // the session's cache
  const std::string cacheRoot = module_->CacheRootPath();
  // Active content of every kind a browser would run on this site, and a name without extension.
  const struct {
    const char* name;
    const char* data;
  } files[] = {
      {"page.html", "<html><script>alert(document.cookie)</script></html>"},
      {"image.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>"},
      {"code.js", "alert(document.cookie)"},
      {"plain", "<html><script>alert(document.cookie)</script></html>"},
  };
  for (size_t i = 0; i < std::size(files); ++i) {
    if (i > 0) {
      CloseDialog();
      ShowDialog();
    }
    ASSERT_EQ(Post(FilePart(files[i].name, files[i].data) + End()).body, "{success:true}") << files[i].name;
    const std::string written = form_->Upload->TempFileName();
    ASSERT_EQ(Read(written), files[i].data);
    ASSERT_EQ(written.rfind(cacheRoot, 0), 0u) << written;
    const std::string url = "/cache/" + written.substr(cacheRoot.size());
    // Any spelling, from its own session or none.
    for (const std::string& target : {url, "/." + url, "/cache/../" + url.substr(1), url + "?_S_ID=" + id_}) {
      const TestResponse answer = HttpGet(port_, target);
      EXPECT_NE(answer.status, 200) << target;
      EXPECT_EQ(answer.body.find(files[i].data), std::string::npos) << target;
    }
  }
  // What the application and the server write into the session's cache is served as before.
  const std::string sessionCache = module_->ModuleCachePath() + id_ + "/";
  { std::ofstream(sessionCache + "report.html") << "<html>report</html>"; }
  const std::string sessionUrl = "/cache/" + sessionCache.substr(cacheRoot.size());
  const TestResponse report = HttpGet(port_, sessionUrl + "report.html");
  EXPECT_EQ(report.status, 200);
  EXPECT_EQ(report.body, "<html>report</html>");
  EXPECT_EQ(HttpGet(port_, sessionUrl + "favicon.ico").status, 200);
}

TEST_F(UploadServerTest, TheFilesOfASessionsUploadsAreBoundedTogether) {
  StartApp("  ServerLimits.MaxSessionUploadBytes = 150000\n");
  OpenDialog();
  form_->Upload->SetMaxAllowedSize(0);
  const std::string full = Refusal("Session upload limit reached");
  EXPECT_EQ(Post(FilePart("one.bin", std::string(150001, 'x')) + End()).body, full);
  EXPECT_TRUE(NoUploads());
  EXPECT_EQ(Post(FilePart("one.bin", std::string(100000, 'x')) + End()).body, "{success:true}");
  CloseDialog();
  // The received file still counts: the next dialog has 50000 bytes left.
  ShowDialog();
  EXPECT_EQ(Post(FilePart("two.bin", std::string(60000, 'x')) + End()).body, full);
  EXPECT_EQ(Post(FilePart("two.bin", std::string(50000, 'x')) + End()).body, "{success:true}");
  EXPECT_EQ(fs::file_size(uploads_ + "one.bin") + fs::file_size(uploads_ + "two.bin"), 150000u);
}

TEST_F(UploadServerTest, ABodyRefusedByItsDeclaredLengthIsAnsweredBeforeItIsAskedFor) {
  StartApp("  ServerLimits.MaxUploadSize = 200000\n");
  OpenDialog();
  // The client waits for "100 Continue" before it sends a byte of the body.
  const std::string answer = SendRaw(port_, UploadHead(10'000'000'000ull, "Expect: 100-continue\r\n"), 5000);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
  EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
  EXPECT_NE(answer.find(Refusal("File is bigger than maximum allowed size")), std::string::npos) << answer;
  EXPECT_TRUE(NoUploads());
  // The dialog still takes a file.
  EXPECT_EQ(Post(FilePart("fine.bin", "ok") + End()).body, "{success:true}");
}

TEST_F(UploadServerTest, ASessionStaysWhileItsUploadBodyArrivesAndItsFolderGoesWithIt) {
  StartApp("  SessionTimeout = 1500\n");
  OpenDialog();
  form_->Upload->SetTargetFolder("");  // the session's cache: written once the part's head is in
  const std::string body = FilePart("slow.txt", "slow data") + End();
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port_});
  asio::write(socket, asio::buffer(UploadHead(body.size(), "Connection: close\r\n") + body.substr(0, 10)));
  // Longer than the session's time-out: the purge passes while the body arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  module_->SessionManager()->Sessions().PurgeSessions(false);
  EXPECT_TRUE(SessionListed());
  asio::write(socket, asio::buffer(body.substr(10)));
  boost::asio::streambuf received;
  boost::system::error_code ec;
  asio::read(socket, received, ec);  // the answer closes the connection
  const std::string answer(asio::buffers_begin(received.data()), asio::buffers_end(received.data()));
  EXPECT_NE(answer.find("{success:true}"), std::string::npos) << answer;

  // Once the session has timed out, its folder goes and nothing makes it again.
  const std::string folder = module_->ModuleCachePath() + id_;
  ASSERT_TRUE(Eventually([&] {
    module_->SessionManager()->Sessions().PurgeSessions(false);
    return !SessionListed() && !fs::exists(folder);
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace zel::test
