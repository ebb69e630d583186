// File uploads over HTTP to a real server: the body streams through the session's sink into the
// target folder while the upload dialog waits; malformed bodies and hostile names are answered
// with their error and leave no file; posts that are not a session's upload write nothing.
#include <gtest/gtest.h>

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
    const TestResponse shown = HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + go + "&Evt=click&_seq_=0&_S_ID=" + id_);
    ASSERT_NE(shown.body.find("Ext.form.field.File"), std::string::npos) << shown.body;
    ASSERT_NE(form_->Upload->FileField(), nullptr);
    field_ = JSName(form_->Upload->FileField()->JSComponent());
  }

  // Posts a body to the field's "upload" event as the dialog's form does.
  TestResponse Post(const std::string& body, const std::string& type = kType, const std::string& id = {}) {
    return HttpRequest(port_, "POST", "/HandleEvent?IsEvent=1&Obj=" + field_ + "&Evt=upload&_S_ID=" + (id.empty() ? id_ : id),
                       {{"Content-Type", type}}, body);
  }

  bool NoUploads() const { return !fs::exists(uploads_) || fs::is_empty(uploads_); }

  std::string uploads_, id_, field_;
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

}  // namespace
}  // namespace zel::test
