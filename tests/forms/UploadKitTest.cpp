// The file upload component in a session driven by the test kit: Execute's dialog, a real
// multipart body posted to its "upload" event, OnCompleted with the file, Cancel, the numbering of
// names in a target folder and the size limit as the browser sees them; one file per dialog, taken
// only while it is open; files the application never received removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/zelButton.h"
#include "controls/zelFileUpload.h"
#include "controls/zelStandardControls.h"
#include "session/UploadSpace.h"
#include "forms/zelGUIMainModule.h"
#include "forms/zelGUITestKit.h"
#include "platform/components/ClassBuilder.h"
#include "tests/jsmodel/NodeCheck.h"
#include "tests/support/TempFolder.h"

void ZelRegisterDescriptions_forms_upload_test();

namespace zel {
namespace {

namespace fs = std::filesystem;

std::string gLog;  // what the handlers saw, in order

constexpr const char* kType = "multipart/form-data; boundary=\"--kit\"";

std::string Body(const std::string& name, const std::string& data) {
  return "----kit\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: text/plain\r\n\r\n" + data + "\r\n----kit--\r\n";
}

// The main form: "Go" runs the upload dialog and notes what Execute returned and the names.
class TUploadForm : public TZelForm {
 public:
  explicit TUploadForm(TComponent* owner) : TZelForm(owner) {
    SetName("UploadForm");
    OnCreate = [this](TComponent*) { Build(); };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TUploadForm>("TUploadForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TZelFileUpload* Upload = nullptr;
  bool AskAfter = false;  // the handler asks a question once Execute has returned

 protected:
  bool LoadsDescription() const override { return false; }

 private:
  void Build() {
    SetBounds(0, 0, 400, 300);
    Upload = &NewComponent<TZelFileUpload>(*this);
    Upload->SetName("ZelFileUpload1");
    Upload->OnCompleted = [](TComponent* sender, std::istream& stream) {
      gLog += "completed:" + std::string(std::istreambuf_iterator<char>(stream), {}) + ";";
    };
    auto& go = NewComponent<TZelButton>(*this);
    go.SetName("Go");
    go.SetParent(this);
    go.SetBounds(10, 10, 75, 25);
    go.SetOnClick([this](TComponent*) {
      const bool ok = Upload->Execute();
      gLog += std::string(ok ? "true" : "false") + ":" + Upload->FileName() + ";";
      if (AskAfter) ShowMessage("after");
    });
  }
};

// A form read from its stored description (tests/forms/descriptions/UploadDescForm.zfm).
class TUploadDescForm : public TZelForm {
 public:
  explicit TUploadDescForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TUploadDescForm>("TUploadDescForm", TZelForm::StaticClassInfo())
                                       .Method("ZelFileUpload1Completed", &TUploadDescForm::ZelFileUpload1Completed)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void ZelFileUpload1Completed(TComponent*, std::istream&) {}
};

std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UploadKitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TUploadForm>();
    RegisterClass<TUploadDescForm>();
    ZelRegisterDescriptions_forms_upload_test();
  }
  void SetUp() override {
    gLog.clear();
    auto module = std::make_unique<TZelGUIMainModule>();
    module->SetEnableSynchronousOperations(true);
    s_ = std::make_unique<TZelTestSession>("TUploadForm", std::move(module));
    upload_ = dynamic_cast<TUploadForm*>(s_->MainForm())->Upload;
    upload_->SetTargetFolder(temp_.Path());
  }
  void TearDown() override { s_.reset(); }

  // Go, post the body to the dialog's field, then the dialog closes itself as the browser's
  // "actioncomplete" makes it (or the user cancels after a refusal). The field's answer.
  std::string UploadThroughDialog(const std::string& name, const std::string& data) {
    s_->Fire("Go", "click");
    EXPECT_TRUE(s_->HandlerWaiting());
    TZelUploadField* field = upload_->FileField();
    EXPECT_NE(field, nullptr);
    if (!field) return {};
    const std::string answer = s_->Post(*field, "upload", kType, Body(name, data));
    if (answer.rfind("{success:true}", 0) == 0)
      s_->CloseTool(*s_->TopWindow());
    else
      s_->Press("CancelButton");
    return answer;
  }

  test::TempFolder temp_;
  std::unique_ptr<TZelTestSession> s_;
  TZelFileUpload* upload_ = nullptr;
};

TEST_F(UploadKitTest, TheDialogShowsTheFieldFilterButtonsAndSubmitOptions) {
  upload_->SetFilter(" *.txt;*.csv ");
  upload_->SetTitle("Send it");
  upload_->Messages().SetBrowseText("Pick...");
  const std::string script = s_->Fire("Go", "click");
  test::ExpectValidJS(script);
  EXPECT_TRUE(s_->HandlerWaiting());
  for (const char* part : {"Ext.form.field.File", "accept:\".txt;.csv\"", "buttonText:\"Pick...\"",
                           "waitMsgTarget:true", "Evt=upload", "waitMsg:\"Uploading...\"", "getForm().submit(",
                           "actioncomplete", "\"Send it\"", ".modal=true"})
    EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
}

TEST_F(UploadKitTest, AnUploadedFileReachesOnCompletedAndExecuteReturnsTrue) {
  const std::string answer = UploadThroughDialog("C:\\docs\\notes.txt", "hello file");
  EXPECT_EQ(answer.rfind("{success:true}", 0), 0u) << answer;
  EXPECT_FALSE(s_->HandlerWaiting());
  EXPECT_EQ(gLog, "completed:hello file;true:notes.txt;");
  EXPECT_EQ(upload_->TempFileName(), temp_.Path() + "notes.txt");
  EXPECT_EQ(Read(upload_->TempFileName()), "hello file");
}

TEST_F(UploadKitTest, CancelReturnsFalseWithoutOnCompleted) {
  s_->Fire("Go", "click");
  s_->Press("CancelButton");
  EXPECT_FALSE(s_->HandlerWaiting());
  EXPECT_EQ(gLog, "false:;");
}

TEST_F(UploadKitTest, ClashingNamesAreNumberedAndReported) {
  UploadThroughDialog("name.ext", "1");
  UploadThroughDialog("name.ext", "2");
  UploadThroughDialog("name.ext", "3");
  EXPECT_EQ(gLog, "completed:1;true:name.ext;completed:2;true:name1.ext;completed:3;true:name2.ext;");
  EXPECT_EQ(Read(temp_.Path() + "name2.ext"), "3");
}

TEST_F(UploadKitTest, ARefusedUploadAnswersTheErrorAndTheDialogWaitsForAnotherTry) {
  upload_->SetMaxAllowedSize(4);
  s_->Fire("Go", "click");
  TZelUploadField* field = upload_->FileField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(s_->Post(*field, "upload", kType, Body("big.txt", "12345")).rfind(
                "{success:false, message:\"File is bigger than maximum allowed size\"}", 0),
            0u);
  EXPECT_TRUE(s_->HandlerWaiting());
  EXPECT_EQ(upload_->LastError(), "File is bigger than maximum allowed size");
  EXPECT_TRUE(fs::is_empty(temp_.Path()));
  // The user picks a smaller file.
  EXPECT_EQ(s_->Post(*field, "upload", kType, Body("small.txt", "1234")).rfind("{success:true}", 0), 0u);
  s_->CloseTool(*s_->TopWindow());
  EXPECT_EQ(gLog, "completed:1234;true:small.txt;");
}

// A dialog takes one file, and only while it is open: a second file into the same dialog and a
// file posted after Cancel (the closed dialog still exists while its handler goes on) are refused
// and leave nothing on disk.
TEST_F(UploadKitTest, TheDialogTakesOneFileAndNoneOnceItHasClosed) {
  const std::string notExpected = "{success:false, message:\"No upload expected\"}";
  dynamic_cast<TUploadForm*>(s_->MainForm())->AskAfter = true;
  s_->Fire("Go", "click");
  TZelUploadField* field = upload_->FileField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(s_->Post(*field, "upload", kType, Body("first.txt", "1")).rfind("{success:true}", 0), 0u);
  EXPECT_EQ(s_->Post(*field, "upload", kType, Body("second.txt", "2")).rfind(notExpected, 0), 0u);
  s_->CloseTool(*s_->TopWindow());
  s_->AnswerBox("ok");
  EXPECT_EQ(gLog, "completed:1;true:first.txt;");

  s_->Fire("Go", "click");
  field = upload_->FileField();
  ASSERT_NE(field, nullptr);
  s_->Press("CancelButton");
  ASSERT_TRUE(s_->HandlerWaiting());  // in the question after Execute; the dialog is closed
  ASSERT_EQ(upload_->FileField(), field);
  EXPECT_EQ(s_->Post(*field, "upload", kType, Body("late.txt", "3")).rfind(notExpected, 0), 0u);
  s_->AnswerBox("ok");
  EXPECT_EQ(gLog, "completed:1;true:first.txt;false:first.txt;");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp_.Path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"first.txt"});
}

// A file taken by a dialog that goes before the application has it is removed. Without
// synchronous operations Execute returns at once and OnCompleted would report the file when the
// dialog closes; here the session ends first.
TEST_F(UploadKitTest, AFileTheApplicationNeverReceivedIsRemovedWhenTheSessionEnds) {
  s_->MainModule().SetEnableSynchronousOperations(false);
  s_->Fire("Go", "click");
  ASSERT_NE(upload_->FileField(), nullptr);
  EXPECT_EQ(s_->Post(*upload_->FileField(), "upload", kType, Body("orphan.txt", "data")).rfind("{success:true}", 0), 0u);
  EXPECT_TRUE(fs::exists(temp_.Path() + "orphan.txt"));
  s_.reset();
  EXPECT_TRUE(fs::is_empty(temp_.Path()));
  EXPECT_EQ(gLog, "false:;");
}

// The session's upload space holds its uploads together: a received file counts until the
// application removes it; a refused upload gives its bytes back.
TEST_F(UploadKitTest, TheSessionsUploadSpaceHoldsItsFilesTogether) {
  auto space = std::make_shared<TZelUploadSpace>(10);
  s_->Session().FUploadSpace = space;
  EXPECT_EQ(UploadThroughDialog("one.txt", "123456").rfind("{success:true}", 0), 0u);
  EXPECT_EQ(UploadThroughDialog("two.txt", "123456").rfind("{success:false, message:\"Session upload limit reached\"}", 0),
            0u);
  EXPECT_FALSE(fs::exists(temp_.Path() + "two.txt"));
  EXPECT_EQ(space->Used(), 6u);
  EXPECT_EQ(UploadThroughDialog("three.txt", "1234").rfind("{success:true}", 0), 0u);
  EXPECT_EQ(space->Used(), 10u);
  // The application moved its first file away: that space is free again.
  fs::rename(temp_.Path() + "one.txt", temp_.Path() + "../zel-upload-kit-moved.txt");
  EXPECT_EQ(UploadThroughDialog("four.txt", "123456").rfind("{success:true}", 0), 0u);
  fs::remove(temp_.Path() + "../zel-upload-kit-moved.txt");
  EXPECT_EQ(gLog, "completed:123456;true:one.txt;false:one.txt;completed:1234;true:three.txt;completed:123456;true:four.txt;");
}

TEST_F(UploadKitTest, TheMessagesSetterCopiesEveryText) {
  TZelUploadMessages messages;
  messages.SetUpload("Send");
  messages.SetNoFileError("Pick one");
  upload_->SetMessages(messages);
  EXPECT_EQ(upload_->Messages().Upload(), "Send");
  EXPECT_EQ(upload_->Messages().Cancel(), "Cancel");
  s_->Fire("Go", "click");
  EXPECT_EQ(s_->Post(*upload_->FileField(), "upload", kType, Body("", "x")).rfind(
                "{success:false, message:\"Pick one\"}", 0),
            0u);
  s_->Press("CancelButton");
  EXPECT_EQ(gLog, "false:;");
}

}  // namespace
}  // namespace zel

namespace zel {
namespace {

TEST(UploadDescriptionTest, ADescriptionSetsTheSettingsMessagesAndHandler) {
  TZelTestSession s("TUploadDescForm");
  auto& upload = s.Find<TZelFileUpload>("ZelFileUpload1");
  EXPECT_EQ(upload.Title(), "Send a file");
  EXPECT_EQ(upload.Filter(), "*.txt;*.csv");
  EXPECT_EQ(upload.MaxAllowedSize(), 1000);
  EXPECT_EQ(upload.TargetFolder(), "incoming");
  EXPECT_EQ(upload.Messages().Upload(), "Send");
  EXPECT_EQ(upload.Messages().NoFileError(), "Pick one");
  EXPECT_EQ(upload.Messages().Cancel(), "Cancel");
  EXPECT_TRUE(static_cast<bool>(upload.OnCompleted));
}

}  // namespace
}  // namespace zel
