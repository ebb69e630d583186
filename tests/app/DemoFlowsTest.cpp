// The delivered application's flows, click by click, through the in-process kit: every button of
// the main form (the hidden panels shown) and every answer the user can give, with what the page
// shows after each step: the box that waits (its form and text), the modal window that waits, or
// nothing once the handler has finished. Also the dialog forms as their descriptions store them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/MainModule.h"
#include "app/Unit1.h"
#include "controls/zelButton.h"
#include "controls/zelEdit.h"
#include "controls/zelFileUpload.h"
#include "forms/zelGUITestKit.h"

namespace zel {
namespace {

// One user action and what the page shows afterwards.
//   action: "click <control of the main form>", "press <caption of a button of the top window>",
//           "answer <button id>[ <typed text>]", "close" (the top window's close tool),
//           "type <text>" (into ZelForm1's edit)
//   shows:  "<form>> <box text>" for the box that waits, "[<form>]" for the modal window that
//           waits, "done" when the handler has finished
struct TStep {
  std::string action;
  std::string shows;
};

struct TFlow {
  const char* name;
  std::vector<TStep> steps;
};

std::ostream& operator<<(std::ostream& out, const TFlow& flow) { return out << flow.name; }

std::unique_ptr<TZelGUIMainModule> DemoModule() {
  auto module = std::make_unique<TZelMainModule>();
  module->LoadSettings();  // EnableSynchronousOperations, as the session's factory loads it
  return module;
}

class DemoSession {
 public:
  // The panels stored hidden are shown, as the server's /demo=all shows them: the server takes no
  // event of a hidden control.
  DemoSession() : s("TMainForm", DemoModule()) { dynamic_cast<TMainForm&>(*s.MainForm()).ShowDemoPanels(); }

  // What the page shows now (see TStep).
  std::string Shows() {
    TZelBaseForm* form = nullptr;
    if (const TZelMessageBox* box = s.TopBox(&form)) return form->Name() + "> " + box->Message;
    if (!s.HandlerWaiting()) return "done";
    return "[" + s.TopWindow()->Name() + "]";
  }

  void Do(const std::string& action) {
    const size_t space = action.find(' ');
    const std::string verb = action.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : action.substr(space + 1);
    if (verb == "click") {
      s.Fire(s.Find<TZelControl>("MainForm." + rest), "click");
    } else if (verb == "press") {
      s.Fire(ButtonOfTopWindow(rest), "click");
    } else if (verb == "answer") {
      const size_t text = rest.find(' ');
      if (text == std::string::npos)
        s.AnswerBox(rest);
      else
        s.AnswerBox(rest.substr(0, text), rest.substr(text + 1));
    } else if (verb == "close") {
      s.CloseTool(*s.TopWindow());
    } else if (verb == "type") {
      s.SetField("ZelForm1", "ZelEdit1", rest);
    } else {
      FAIL() << "unknown action " << action;
    }
  }

  void Run(const std::vector<TStep>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      Do(steps[i].action);
      ASSERT_EQ(Shows(), steps[i].shows) << "step " << i + 1 << ": " << steps[i].action;
    }
  }

  TZelTestSession s;

 private:
  TZelButton& ButtonOfTopWindow(const std::string& caption) {
    TZelBaseForm* top = s.TopWindow();
    for (size_t i = 0; top && i < top->ComponentCount(); ++i)
      if (auto* button = dynamic_cast<TZelButton*>(top->Components(i)); button && button->Caption() == caption)
        return *button;
    throw std::out_of_range("no button " + caption + " in the top window");
  }
};

class DemoFlowsTest : public ::testing::TestWithParam<TFlow> {
 protected:
  static void SetUpTestSuite() { RegisterApplicationClasses(); }
};

// The "Test" question of ZelForm1 on its show, answered Yes, then its box closed.
const std::vector<TStep> kShowOfZelForm1 = {
    {"answer yes", "ZelForm1> Yes"},
    {"answer ok", "[ZelForm1]"},
};

std::vector<TStep> Join(std::vector<std::vector<TStep>> parts) {
  std::vector<TStep> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One pass of "ShowModal()" from the waiting form: the form closed by `close`, the result box, the
// "Done, " box with the edit's text.
std::vector<TStep> ShowModalPass(const std::string& close, const std::string& result, const std::string& edit) {
  return {{close, "MainForm> " + result}, {"answer ok", "MainForm> Done, " + edit}};
}

TEST_P(DemoFlowsTest, RunsStepByStep) {
  DemoSession demo;
  demo.Run(GetParam().steps);
  EXPECT_EQ(demo.Shows(), "done");
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoFlowsTest,
    ::testing::Values(
        TFlow{"MessageDlgYes",
              {{"click ZelButton2", "MainForm> Test"}, {"answer yes", "MainForm> Yes"}, {"answer ok", "done"}}},
        TFlow{"MessageDlgNo",
              {{"click ZelButton2", "MainForm> Test"}, {"answer no", "MainForm> No"}, {"answer ok", "done"}}},
        TFlow{"MessageDlgCancel",
              {{"click ZelButton2", "MainForm> Test"}, {"answer cancel", "MainForm> Cancel"}, {"answer ok", "done"}}},
        // The typed text comes back whole, line breaks included (shown as "<br>" in the box).
        TFlow{"PromptYes",
              {{"click ZelButton3", "MainForm> Please type something?"},
               {"answer yes first line\nsecond line", "MainForm> Result: first line<br>second line"},
               {"answer ok", "done"}}},
        TFlow{"PromptNo", {{"click ZelButton3", "MainForm> Please type something?"}, {"answer no typed", "done"}}},
        TFlow{"PromptCancel", {{"click ZelButton3", "MainForm> Please type something?"}, {"answer cancel", "done"}}},
        TFlow{"NestedCalls", Join({{{"click ZelButton4", "ZelForm1> Test"}},
                                   kShowOfZelForm1,
                                   {{"type typed", "[ZelForm1]"},
                                    {"press OK", "MainForm> Please type something?"},
                                    {"answer yes prompt text", "MainForm> Continue?"},
                                    {"answer yes", "MainForm> Result: prompt text typed"},
                                    {"answer ok", "done"}}})},
        TFlow{"NestedCallsFormCancelled",
              Join({{{"click ZelButton4", "ZelForm1> Test"}}, kShowOfZelForm1, {{"press Cancel", "done"}}})},
        TFlow{"NestedCallsNotContinued", Join({{{"click ZelButton4", "ZelForm1> Test"}},
                                               kShowOfZelForm1,
                                               {{"press OK", "MainForm> Please type something?"},
                                                {"answer yes text", "MainForm> Continue?"},
                                                {"answer no", "done"}}})},
        TFlow{"NestedFormsAllShown", Join({{{"click ZelButton5", "ZelForm1> Test"}},
                                           kShowOfZelForm1,
                                           {{"press OK", "[ZelForm2]"},
                                            {"press OK", "[ZelForm3]"},
                                            {"press OK", "[ZelForm4]"},
                                            {"press OK", "MainForm> All shown!"},
                                            {"answer ok", "done"}}})},
        TFlow{"NestedFormsStoppedAtTheSecond",
              Join({{{"click ZelButton5", "ZelForm1> Test"}}, kShowOfZelForm1,
                    {{"press OK", "[ZelForm2]"}, {"press Cancel", "done"}}})},
        TFlow{"NestedFormsStoppedByTheCloseTool",
              Join({{{"click ZelButton5", "ZelForm1> Test"}}, kShowOfZelForm1,
                    {{"press OK", "[ZelForm2]"}, {"press OK", "[ZelForm3]"}, {"close", "done"}}})},
        TFlow{"NestedForms2FourDeep",
              {{"click ZelButton6", "[ZelForm5]"},
               {"press Next Form", "[ZelForm6]"},
               {"press Next Form", "[ZelForm7]"},
               {"press Next Form", "[ZelForm8]"},
               {"press Close", "[ZelForm7]"},
               {"press Close", "[ZelForm6]"},
               {"press Close", "[ZelForm5]"},
               {"press Close", "MainForm> Completed"},
               {"answer ok", "done"}}},
        // Closed at ZelForm6 without going deeper: ZelForm5 stays open until it is closed.
        TFlow{"NestedForms2ClosedAtZelForm6",
              {{"click ZelButton6", "[ZelForm5]"},
               {"press Next Form", "[ZelForm6]"},
               {"press Close", "[ZelForm5]"},
               {"press Close", "MainForm> Completed"},
               {"answer ok", "done"}}},
        TFlow{"NestedForms2ClosedByTheCloseTool", {{"click ZelButton6", "[ZelForm5]"}, {"close", "done"}}},
        TFlow{"DenemeShowsZelForm1Modally",
              Join({{{"click ZelButton8", "ZelForm1> Test"}}, kShowOfZelForm1, {{"press OK", "done"}}})},
        // On a fresh session ZelForm1 is made and shown by the question's first step, so its OnShow
        // asks first; then listele asks its own question.
        TFlow{"Deneme2OnAFreshSession",
              {{"click ZelButton9", "ZelForm1> Test"},
               {"answer no", "ZelForm1> No"},
               {"answer ok", "ZelForm1> Test"},
               {"answer cancel", "ZelForm1> Cancel"},
               {"answer ok", "done"}}},
        // ZelForm1 stays shown after the first "DENEME2": the next one asks once, its answer
        // posted to ZelForm1's window.
        TFlow{"Deneme2AfterZelForm1WasShown",
              {{"click ZelButton9", "ZelForm1> Test"},
               {"answer no", "ZelForm1> No"},
               {"answer ok", "ZelForm1> Test"},
               {"answer no", "ZelForm1> No"},
               {"answer ok", "done"},
               {"click ZelButton9", "ZelForm1> Test"},
               {"answer yes", "ZelForm1> Yes"},
               {"answer ok", "done"}}},
        // The same window each pass, its OnShow asking every time (answered Cancel, the form
        // still waits); its edit keeps the text typed in the first pass until the fourth; the
        // close tool gives "None".
        TFlow{"ShowModalFourPasses",
              Join({{{"click ZelButton1", "ZelForm1> Test"}},
                    kShowOfZelForm1,
                    {{"type first", "[ZelForm1]"}},
                    ShowModalPass("press OK", "OK", "first"),
                    {{"answer ok", "ZelForm1> Test"}, {"answer cancel", "ZelForm1> Cancel"}, {"answer ok", "[ZelForm1]"}},
                    ShowModalPass("press Cancel", "Cancel", "first"),
                    {{"answer ok", "ZelForm1> Test"}, {"answer no", "ZelForm1> No"}, {"answer ok", "[ZelForm1]"}},
                    ShowModalPass("close", "None", "first"),
                    {{"answer ok", "ZelForm1> Test"}},
                    kShowOfZelForm1,
                    {{"type fourth", "[ZelForm1]"}},
                    ShowModalPass("press OK", "OK", "fourth"),
                    {{"answer ok", "done"}}})},
        // Cancel in the upload dialog: Execute returns False and nothing more is shown.
        TFlow{"FileUploadCancelled", {{"click ZelButton7", "[ZelFileUpload1Dialog]"}, {"press Cancel", "done"}}}),
    [](const ::testing::TestParamInfo<TFlow>& info) { return std::string(info.param.name); });

// "File Upload": a file posted to the dialog's field is written whole; once the dialog closes (the
// browser closes it after the answer) the message names the file and where it was written. An
// empty file name is refused and the dialog stays for another try.
TEST_F(DemoFlowsTest, FileUploadWritesTheFileAndNamesItInTheMessage) {
  DemoSession demo;
  TZelTestSession& s = demo.s;
  demo.Run({{"click ZelButton7", "[ZelFileUpload1Dialog]"}});
  TZelFileUpload& upload = s.Find<TZelFileUpload>("MainForm.ZelFileUpload1");
  // A kit session has no cache folder; a server writes to the session's cache instead.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zel-demo-upload-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  upload.SetTargetFolder(folder.string());
  TZelUploadField* field = upload.FileField();
  ASSERT_NE(field, nullptr);
  const std::string type = "multipart/form-data; boundary=zz";
  auto body = [](const std::string& name, const std::string& data) {
    return "--zz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--zz--\r\n";
  };
  EXPECT_EQ(s.Post(*field, "upload", type, body("", "x")).rfind("{success:false, message:\"Please Select a File\"}", 0), 0u);
  EXPECT_EQ(demo.Shows(), "[ZelFileUpload1Dialog]");
  const std::string data("line one\r\n\0binary\xff", 19);
  EXPECT_EQ(s.Post(*field, "upload", type, body("report 1.txt", data)), "{success:true}");
  s.CloseTool(*s.TopWindow());
  const std::string shows = demo.Shows();
  const std::string head = "MainForm> File upload completed.<br><br>Filename: report 1.txt<br><br>Temporary file is located under:";
  ASSERT_EQ(shows.rfind(head, 0), 0u) << shows;
  const std::filesystem::path written = shows.substr(head.size());
  EXPECT_EQ(written, folder / "report 1.txt");
  std::ifstream in(written, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
  demo.Do("answer ok");
  EXPECT_EQ(demo.Shows(), "done");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zel
