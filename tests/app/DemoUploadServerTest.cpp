// The delivered application's "File Upload" over HTTP against a real server: the file a browser
// posts lands in the session's cache, the message names it relative to the server root (never a
// folder of the server), and no URL serves it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/MainModule.h"
#include "controls/zelFileUpload.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUISession.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"

namespace zel::test {
namespace {

std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }

class DemoUploadServerTest : public ServerFixture {
 protected:
  void SetUp() override {
    RegisterApplicationClasses();
    // "/demo=all": the upload button sits in a hidden panel, whose controls take no event otherwise.
    module_ = std::make_unique<TTestServerModule>(root_, Description("  Port = 0\n"));
    module_->Start({"/demo=all"});
    port_ = module_->ListeningPort();
    ASSERT_NE(port_, 0);
    module_->SetSessionClass(NewZelGUISession);
  }

  TestResponse Event(const std::string& obj, const std::string& event) {
    return HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + obj + "&Evt=" + event +
                              "&_seq_=" + IntToHex(static_cast<uint64_t>(seq_++), 1) + "&_S_ID=" + id_);
  }

  std::string id_;
  int seq_ = 0;
};

TEST_F(DemoUploadServerTest, TheMessageNamesTheUploadedFileRelativeToTheServerRoot) {
  const TestResponse page = HttpGet(port_, "/");
  ASSERT_EQ(page.status, 200);
  std::string button;
  TZelFileUpload* upload = nullptr;
  module_->SessionManager()->Sessions().ForEach([&](TIdExtSession& s) {
    auto* session = dynamic_cast<TZelGUISession*>(&s);
    auto* main = session ? dynamic_cast<TZelGUIMainModule*>(session->MainModule()) : nullptr;
    TZelBaseForm* form = main ? main->MainFormInstance() : nullptr;
    if (!form) return;
    id_ = s.FSessionId;
    button = JSName(dynamic_cast<TZelControl*>(form->FindComponent("ZelButton7"))->JSComponent());
    upload = dynamic_cast<TZelFileUpload*>(form->FindComponent("ZelFileUpload1"));
  });
  ASSERT_NE(upload, nullptr);
  ASSERT_NE(Event(button, "click").body.find("Ext.form.field.File"), std::string::npos);
  ASSERT_NE(upload->FileField(), nullptr);
  const std::string field = JSName(upload->FileField()->JSComponent());
  const std::string dialog = JSName(dynamic_cast<TZelBaseForm*>(upload->FileField()->Owner())->JSForm().Window());

  const std::string data = "<html><script>alert(1)</script></html>";
  const std::string body = "--zz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"report 1.html\"\r\n"
                           "Content-Type: text/html\r\n\r\n" + data + "\r\n--zz--\r\n";
  EXPECT_EQ(HttpRequest(port_, "POST", "/HandleEvent?IsEvent=1&Obj=" + field + "&Evt=upload&_S_ID=" + id_,
                        {{"Content-Type", "multipart/form-data; boundary=zz"}}, body)
                .body,
            "{success:true}");
  // The browser closes the dialog after the answer: the handler's message follows.
  const std::string shown = Event(dialog, "beforeclose").body;
  ASSERT_NE(shown.find("Filename: report 1.html"), std::string::npos) << shown;
  const std::string head = "Temporary file is located under:";
  const size_t at = shown.find(head);
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string named = shown.substr(at + head.size(), shown.find('"', at) - at - head.size());
  EXPECT_EQ(named.rfind("cache/", 0), 0u) << named;
  EXPECT_EQ(shown.find(root_), std::string::npos) << shown;
  std::ifstream in(root_ + named, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
  EXPECT_NE(HttpGet(port_, "/" + named).status, 200);
}

}  // namespace
}  // namespace zel::test
