// Blocking modal forms and dialogs, driven through the test kit: handlers wait on the kit's worker
// while later events are processed, and resume with the answer. Nested waits, the close tool, OK
// and Cancel, caNone, closed windows kept until their caller finished, nested dialogs of one form,
// blocking calls where nothing can wait, the callback style, answers a box does not offer, the
// script of the message box and its escaped texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/zelButton.h"
#include "controls/zelEdit.h"
#include "controls/zelFileUpload.h"
#include "controls/zelStandardControls.h"
#include "forms/zelGUIMainModule.h"
#include "forms/zelGUITestKit.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "platform/components/ClassBuilder.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// Handlers append to this string and the tests compare it whole, so they check the order of events
// as well as the values. A statement such as "1:" + Str(ShowModal()) appends only after the
// blocking call has returned; a handler that still waits, or is unwound, leaves no trace of its
// entry.
std::string gLog;  // what the handlers saw, in order
std::string Str(int n) { return std::to_string(n); }

// A form built in code: buttons "OK" (ModalResult 1), "Cancel" (2) and "Go" (its click is
// GoClick[N]), the edit "Edit1". N 0 is the main form, 1 to 3 dialogs.
template <int N>
class TProbeForm : public TZelForm {
 public:
  explicit TProbeForm(TComponent* owner) : TZelForm(owner) {
    SetName("Probe" + Str(N));
    // The controls are made when OnCreate fires, not in the constructor. By then the name is set,
    // and Build uses it as the caption.
    OnCreate = [this](TComponent*) { Build(); };
  }
  static const char* ClassNameOf() {
    // The static string keeps the returned pointer valid after the call. Each N has its own, so N
    // = 2 yields "TProbeForm2".
    static const std::string name = "TProbeForm" + Str(N);
    return name.c_str();
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TProbeForm>(ClassNameOf(), TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Each N has its own set of hooks, shared by all forms of that class. They are static so that a
  // test can set them before the session creates the form. GoClick is called without a check and
  // must be set before "Go" is clicked; the other hooks may stay empty.
  static inline std::function<void(TProbeForm&)> GoClick, CreateHook, ShowHook;
  static inline std::function<void(TCloseAction&)> CloseHook;
  TZelEdit* Edit1 = nullptr;

 protected:
  bool LoadsDescription() const override { return false; }

 private:
  void Build() {
    SetCaption(Name());
    SetBounds(0, 0, 300, 200);
    AddButton("OK", mrOk, 10);
    AddButton("Cancel", mrCancel, 100);
    // GoClick is looked up at each click, not when the button is built, so a test can replace it
    // between two clicks of the same form. With mrNone the click leaves the form open.
    AddButton("Go", mrNone, 190).SetOnClick([this](TComponent*) { GoClick(*this); });
    Edit1 = &NewComponent<TZelEdit>(*this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(10, 40, 120, 21);
    OnShow = [this](TComponent*) {
      if (ShowHook) ShowHook(*this);
    };
    // The action is passed on by reference, so a hook that assigns caNone changes what the closing
    // form does.
    OnClose = [](TComponent*, TCloseAction& action) {
      if (CloseHook) CloseHook(action);
    };
    // This comes last, so the hook finds the buttons, Edit1 and the event handlers already in
    // place.
    if (CreateHook) CreateHook(*this);
  }
  // The form owns the button; the caller gets a reference only to add a click handler. The name is
  // what FindComponent looks for, so it must be unique within the form.
  TZelButton& AddButton(const char* name, int modalResult, int left) {
    auto& button = NewComponent<TZelButton>(*this);
    button.SetName(name);
    button.SetParent(this);
    button.SetCaption(name);
    button.SetBounds(left, 150, 75, 25);
    button.SetModalResult(modalResult);
    return button;
  }
};

using TMain = TProbeForm<0>;
using TForm1 = TProbeForm<1>;
using TForm2 = TProbeForm<2>;
using TForm3 = TProbeForm<3>;

// Finds the form by its class through the module that the given form belongs to, and creates it if
// there is none yet. That is how a handler opens a dialog nobody has made before.
template <class F>
F& FormOf(TZelBaseForm& any) {
  return *any.MainModule()->GetFormInstance<F>();
}

template <class F>
bool Exists(TZelTestSession& s) {
  // Passing false keeps the lookup from creating the very form whose absence is being checked.
  return s.MainModule().GetFormInstance<F>(false) != nullptr;
}

template <class F>
void ResetHooks() {
  F::GoClick = nullptr;
  F::CreateHook = nullptr;
  F::ShowHook = nullptr;
  F::CloseHook = nullptr;
}

std::unique_ptr<TZelGUIMainModule> Module(bool synchronous) {
  auto module = std::make_unique<TZelGUIMainModule>();
  // With true, a blocking call made in an event handler waits for its answer; with false it
  // returns 0 at once and only a callback learns the answer.
  module->SetEnableSynchronousOperations(synchronous);
  return module;
}

class ModalTest : public ::testing::Test {
 protected:
  // The session is given its main form by class name, so the classes have to be registered before
  // the first session starts.
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TMain>();
    RegisterClass<TForm1>();
    RegisterClass<TForm2>();
    RegisterClass<TForm3>();
  }
  // The log and the hooks are static and outlive a test. Some hooks capture a test's local
  // variables by reference, so a hook left over from an earlier test would refer to variables that
  // are gone.
  void SetUp() override {
    gLog.clear();
    ResetHooks<TMain>();
    ResetHooks<TForm1>();
    ResetHooks<TForm2>();
    ResetHooks<TForm3>();
  }
};

// Three waits are stacked here: Probe0 waits for Probe1, which waits for Probe2, which waits for
// Probe3. In a log entry the first number is the dialog and the second its result, so "3:1;" says
// that Probe3 ended with mrOk.
TEST_F(ModalTest, NestedModalFormsEndInnermostFirstWithCloseToolOkAndCancel) {
  // Each level's Go opens the next level modally and notes what its ShowModal returned.
  TMain::GoClick = [](TMain& f) { gLog += "1:" + Str(FormOf<TForm1>(f).ShowModal()) + ";"; };
  TForm1::GoClick = [](TForm1& f) { gLog += "2:" + Str(FormOf<TForm2>(f).ShowModal()) + ";"; };
  TForm2::GoClick = [](TForm2& f) { gLog += "3:" + Str(FormOf<TForm3>(f).ShowModal()) + ";"; };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));

  const std::string opened = s.Fire("Go", "click");
  test::ExpectValidJS(opened);
  EXPECT_TRUE(s.HandlerWaiting());
  EXPECT_NE(opened.find(".modal=true"), std::string::npos) << opened;
  EXPECT_EQ(s.TopWindow()->Name(), "Probe1");
  s.Press("Go");
  EXPECT_EQ(s.TopWindow()->Name(), "Probe2");
  s.Press("Go");
  EXPECT_EQ(s.TopWindow()->Name(), "Probe3");

  s.Press("OK");  // the innermost returns first; its caller (Probe2's Go) finishes, so it goes
  EXPECT_EQ(gLog, "3:1;");
  EXPECT_FALSE(Exists<TForm3>(s));
  EXPECT_TRUE(Exists<TForm2>(s));
  s.Press("Cancel");
  EXPECT_EQ(gLog, "3:1;2:2;");
  EXPECT_FALSE(Exists<TForm2>(s));
  // Two of the three waits have ended; the main form's handler is still waiting for Probe1.
  EXPECT_TRUE(s.HandlerWaiting());
  // The close tool sets no ModalResult, so the outermost ShowModal returns 0.
  s.CloseTool(*s.TopWindow());
  EXPECT_EQ(gLog, "3:1;2:2;1:0;");
  EXPECT_FALSE(Exists<TForm1>(s));
  EXPECT_FALSE(s.HandlerWaiting());
}

TEST_F(ModalTest, AnOuterWindowClosedDuringAnInnerWaitReturnsOnlyAfterTheInnerOne) {
  TMain::GoClick = [](TMain& f) { gLog += "1:" + Str(FormOf<TForm1>(f).ShowModal()) + ";"; };
  TForm1::GoClick = [](TForm1& f) {
    gLog += "2:" + Str(FormOf<TForm2>(f).ShowModal()) + ";";
    gLog += "outer-still-shown:" + Str(f.Shown()) + ";";
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  s.Press("Go");
  TZelBaseForm& outer = FormOf<TForm1>(*s.MainForm());
  // The click goes straight to Probe1's own button, because Press acts on the top window, which is
  // Probe2 here.
  s.Fire(*dynamic_cast<TZelControl*>(outer.FindComponent("OK")), "click");
  EXPECT_EQ(gLog, "");  // the outer wait cannot end while the inner one runs
  s.Press("OK");        // Probe2
  // Probe2's OK ends the inner wait with 1. Probe1's handler then goes on and sees its own form
  // already hidden, hence the 0. Only when it has finished does the main form receive the 1 of the
  // OK that was clicked first.
  EXPECT_EQ(gLog, "2:1;outer-still-shown:0;1:1;");
  EXPECT_FALSE(s.HandlerWaiting());
}

TEST_F(ModalTest, CaNoneKeepsTheWindowAndStillEndsTheWaitWithZero) {
  TForm1::CloseHook = [](TCloseAction& action) { action = caNone; };
  TMain::GoClick = [](TMain& f) { gLog += Str(FormOf<TForm1>(f).ShowModal()) + ";"; };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  TZelBaseForm& form = FormOf<TForm1>(*s.MainForm());
  s.CloseTool(form);
  // The wait ends although the window refuses to close; otherwise the handler would hang on a
  // window that stays open.
  EXPECT_EQ(gLog, "0;");
  EXPECT_FALSE(s.HandlerWaiting());
  EXPECT_TRUE(form.Shown());
  EXPECT_TRUE(Exists<TForm1>(s));
}

TEST_F(ModalTest, ShowModalOfAShownWindowReturnsZeroAtOnce) {
  // The main form is already on the page, so there is no new modal showing to wait for and the
  // handler runs to its end within the click.
  TMain::GoClick = [](TMain& f) { gLog += Str(f.ShowModal()) + ";"; };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  EXPECT_EQ(gLog, "0;");
  EXPECT_FALSE(s.HandlerWaiting());
}

TEST_F(ModalTest, AClosedWindowStaysALiveObjectUntilItsCallerHasFinished) {
  TMain::GoClick = [](TMain& f) {
    // This reference is used again after the dialog has closed, which works only because closed
    // forms are kept until the handler that waited for them returns.
    TForm1& dialog = FormOf<TForm1>(f);
    const int result = dialog.ShowModal();
    // This is a second wait in the same handler. The dialog's edit is read before it begins, at a
    // time when the dialog is already closed.
    f.ShowMessage("Done " + Str(result) + ", " + dialog.Edit1->Text());
    gLog += "finished;";
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  s.SetField("Probe1", "Edit1", "typed");  // the user types, then presses OK
  const std::string closed = s.Press("OK");
  ASSERT_NE(s.TopBox(), nullptr);
  EXPECT_EQ(s.TopBox()->Message, "Done 1, typed");
  // The resumed handler runs within the same event, so the answer to the OK click already carries
  // the next box.
  EXPECT_NE(closed.find("Done 1, typed"), std::string::npos) << closed;
  EXPECT_TRUE(Exists<TForm1>(s));  // closed, kept while its caller waits in ShowMessage
  EXPECT_FALSE(FormOf<TForm1>(*s.MainForm()).Shown());
  s.AnswerBox("ok");
  EXPECT_EQ(gLog, "finished;");
  EXPECT_FALSE(Exists<TForm1>(s));
}

TEST_F(ModalTest, AFormClosedWhileItsOwnQuestionWaitsStaysUntilTheQuestionReturns) {
  // Probe1 is shown without a wait; its Go asks a question on Probe1 itself; the user closes the
  // window before answering. The question must still find its form when it returns.
  TMain::GoClick = [](TMain& f) { FormOf<TForm1>(f).Show(); };
  TForm1::GoClick = [](TForm1& f) {
    // The question belongs to the form that will be closed under it. After the wait the handler
    // still reads the form's name, so destroying the form at its closing would leave f dangling.
    const int result = f.MessageDlg("Keep?", dlgConfirmation, btnYes | btnNo);
    gLog += f.Name() + ":" + Str(result) + ";";
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  TZelBaseForm& form = FormOf<TForm1>(*s.MainForm());
  s.Fire(*dynamic_cast<TZelControl*>(form.FindComponent("Go")), "click");
  s.CloseTool(form);
  EXPECT_TRUE(Exists<TForm1>(s));
  s.AnswerBox("yes");
  // The answer "yes" still reaches the question of the closed form and comes back as mrYes, 6.
  EXPECT_EQ(gLog, "Probe1:6;");
  EXPECT_FALSE(Exists<TForm1>(s));
}

TEST_F(ModalTest, ShowingAClosedButKeptWindowAgainReusesIt) {
  TMain::GoClick = [](TMain& f) {
    // The pointer is compared with later lookups. It stays valid because the closed form is kept
    // while this handler runs.
    TForm1* first = &FormOf<TForm1>(f);
    for (int pass = 0; pass < 2; ++pass) {
      gLog += Str(FormOf<TForm1>(f).ShowModal()) + ";";
      gLog += std::string(&FormOf<TForm1>(f) == first ? "same" : "new") + ";";
    }
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  s.Press("OK");
  // OK ended the first pass, and the second ShowModal has already put the same form back on the
  // page. Cancel then ends the second pass, which gives "1;same;" followed by "2;same;".
  EXPECT_EQ(s.TopWindow()->Name(), "Probe1");
  s.Press("Cancel");
  EXPECT_EQ(gLog, "1;same;2;same;");
  EXPECT_FALSE(Exists<TForm1>(s));
}

TEST_F(ModalTest, NestedDialogsOfOneFormEndTogetherWithTheFirstAnswer) {
  // The outer question waits; meanwhile another button of the page asks a second one on the same
  // form. One answer ends both, innermost first.
  TMain::GoClick = [](TMain& f) {
    // An empty log marks the first click. That click writes "outer-asks;" before it starts to
    // wait, so the second click, arriving during the wait, takes the other branch.
    if (gLog.empty()) {
      gLog += "outer-asks;";
      gLog += "outer:" + Str(f.MessageDlg("Outer?", dlgConfirmation, btnYes | btnNo)) + ";";
    } else {
      gLog += "inner:" + Str(f.MessageDlg("Inner?", dlgConfirmation, btnYes | btnNo)) + ";";
    }
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  s.Fire("Go", "click");
  EXPECT_EQ(s.TopBox()->Message, "Inner?");
  s.AnswerBox("no");
  // The single answer "no" comes back as 7 from both calls. The inner call returns first because
  // the outer handler can go on only after the inner one has finished.
  EXPECT_EQ(gLog, "outer-asks;inner:7;outer:7;");
  EXPECT_FALSE(s.HandlerWaiting());
  EXPECT_EQ(s.TopBox(), nullptr);
}

TEST_F(ModalTest, APromptReturnsTheTypedTextAndTheButtonsResult) {
  TMain::GoClick = [](TMain& f) {
    // The start value differs from both the default and the typed text, so the log shows whether
    // Prompt really wrote the answer into it.
    std::string value = "untouched";
    const int result = f.Prompt("Name?\rFull name", "Value", dlgInformation, btnOK | btnCancel, value, true);
    gLog += Str(result) + ":" + value + ";";
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  const std::string asked = s.Fire("Go", "click");
  test::ExpectValidJS(asked);
  const TZelMessageBox* box = s.TopBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->IsPrompt);
  EXPECT_EQ(box->Message, "Name?<br>Full name");
  EXPECT_EQ(box->DefaultValue, "Value");
  EXPECT_NE(asked.find("multiline:true"), std::string::npos) << asked;
  s.AnswerBox("ok", "two\nlines");
  // The line break the user typed arrives unchanged, while the one in the message above became
  // markup.
  EXPECT_EQ(gLog, "1:two\nlines;");
}

TEST_F(ModalTest, AQuestionInOnShowIsAskedOnTheVeryFirstShowBeforeTheModalWait) {
  TForm1::ShowHook = [](TForm1& f) {
    gLog += "asked:" + Str(f.MessageDlg("Sure?", dlgConfirmation, btnYes | btnNo)) + ";";
  };
  TMain::GoClick = [](TMain& f) { gLog += "modal:" + Str(FormOf<TForm1>(f).ShowModal()) + ";"; };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  const std::string first = s.Fire("Go", "click");
  test::ExpectValidJS(first);
  ASSERT_TRUE(s.TopBox());
  EXPECT_EQ(s.TopBox()->Message, "Sure?");
  EXPECT_NE(first.find("Probe1"), std::string::npos) << first;  // the window came with the question
  s.AnswerBox("yes");
  // Only the question has been answered. ShowModal has not returned yet, as its modal wait begins
  // after OnShow is done.
  EXPECT_EQ(gLog, "asked:6;");
  EXPECT_TRUE(s.HandlerWaiting());
  s.Press("OK");
  EXPECT_EQ(gLog, "asked:6;modal:1;");
}

TEST_F(ModalTest, AQuestionOfANewFormThatWasNeverShownComesAfterItsFirstShow) {
  TMain::GoClick = [](TMain& f) {
    // The value 11 offers Yes, No and Cancel, as the script test below shows. That is why "cancel"
    // is a valid answer here and yields 2. The handler never calls Show; asking the question is
    // enough to have the new form shown.
    gLog += "answer:" + Str(FormOf<TForm1>(f).MessageDlg("Test", dlgConfirmation, 11)) + ";";
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  const std::string script = s.Fire("Go", "click");
  test::ExpectValidJS(script);
  TZelBaseForm* form = nullptr;
  ASSERT_TRUE(s.TopBox(&form));
  EXPECT_EQ(form->Name(), "Probe1");
  EXPECT_TRUE(form->Shown());
  s.AnswerBox("cancel");
  EXPECT_EQ(gLog, "answer:2;");
}

TEST_F(ModalTest, ABlockingCallInTheMainFormsOnCreateOnTheFirstPageShowsItsBoxAndEndsOnCreateSilently) {
  TMain::CreateHook = [](TMain& f) {
    gLog += "asking;";
    f.MessageDlg("Welcome?", dlgInformation, btnOK);
    gLog += "after;";
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  // The first page is produced while the session is being constructed. The blocking call there
  // does not return: OnCreate is left at that point, so "after;" is never written.
  EXPECT_EQ(gLog, "asking;");
  ASSERT_TRUE(s.MainForm());
  EXPECT_TRUE(s.MainForm()->Shown());
  test::ExpectValidJS(s.LastScript());
  EXPECT_NE(s.LastScript().find("Welcome?"), std::string::npos) << s.LastScript();
  // Leaving OnCreate early must not reach the browser as an alert; the page holds just the form
  // and its box.
  EXPECT_EQ(s.LastScript().find("alert("), std::string::npos) << s.LastScript();
  // The box's answer still reaches the form as an event; nobody waits for it.
  s.AnswerBox("ok");
  EXPECT_EQ(s.MainForm()->JSForm().DialogResult(), mrOk);
}

TEST_F(ModalTest, ABlockingCallDuringTheResponsesRenderOnTheRequestThreadDoesNotWait) {
  // Probe1 is shown without a modal wait: its first show runs while the answer is assembled, where
  // nothing may wait. ShowModal there returns 0 and leaves its window open.
  TForm1::ShowHook = [](TForm1& f) { gLog += "inner:" + Str(FormOf<TForm2>(f).ShowModal()) + ";"; };
  TMain::GoClick = [](TMain& f) { FormOf<TForm1>(f).Show(); };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  // This 0 says that nothing was waited for, not that the dialog was closed: Probe2 is still open.
  EXPECT_EQ(gLog, "inner:0;");
  EXPECT_FALSE(s.HandlerWaiting());
  EXPECT_TRUE(FormOf<TForm2>(*s.MainForm()).Shown());
}

TEST_F(ModalTest, AWaitingHandlerIsUnwoundSilentlyWhenTheSessionEnds) {
  struct TUnwind {
    // The destructor logs when the handler's stack is unwound, which shows that local objects are
    // destroyed properly although the handler never resumes its normal course.
    ~TUnwind() { gLog += "unwound;"; }
  };
  // A handler waiting in a modal form, and one waiting in a question inside that wait: neither goes
  // on once its session has ended.
  TMain::GoClick = [](TMain& f) {
    TUnwind unwind;
    gLog += "modal:" + Str(FormOf<TForm1>(f).ShowModal()) + ";";
  };
  TForm1::GoClick = [](TForm1& f) {
    TUnwind unwind;
    gLog += "asked:" + Str(f.MessageDlg("Sure?", dlgConfirmation, btnYes | btnNo)) + ";";
  };
  {
    TZelTestSession s(TMain::ClassNameOf(), Module(true));
    s.Fire("Go", "click");
    s.Press("Go");
    EXPECT_TRUE(s.HandlerWaiting());
  }
  // The session ended with the inner block. Both handlers left their locals behind in order, and
  // neither "modal:" nor "asked:" was written, since neither blocking call returned.
  EXPECT_EQ(gLog, "unwound;unwound;");
}

TEST_F(ModalTest, AMainFormClosedWhileItsHandlerWaitsEndsTheSessionAndTheHandlerNeverGoesOn) {
  // The browser closes the main window (a forged "beforeclose": the modal window covers it) while
  // the main form's handler waits in ShowModal; the handler would go on using its form.
  TMain::GoClick = [](TMain& f) {
    FormOf<TForm1>(f).ShowModal();
    gLog += "went-on:" + f.Edit1->Text() + ";";
  };
  {
    TZelTestSession s(TMain::ClassNameOf(), Module(true));
    s.Fire("Go", "click");
    TZelBaseForm* main = s.MainForm();
    s.CloseTool(*main);
    EXPECT_EQ(s.MainForm(), main);  // still there while its handler waits
    EXPECT_TRUE(s.MainModule().TerminateRequested());
    EXPECT_TRUE(s.HandlerWaiting());
  }
  // Checked after the session is destroyed, because its end is the last moment at which the
  // handler could have gone on.
  EXPECT_EQ(gLog, "");
}

TEST_F(ModalTest, AMainFormClosedWhileItsUploadDialogWaitsEndsTheSessionAndExecuteNeverReturns) {
  TMain::GoClick = [](TMain& f) {
    auto& upload = NewComponent<TZelFileUpload>(f);
    gLog += "executed:" + Str(upload.Execute()) + ";" + f.Name() + ";";
  };
  {
    TZelTestSession s(TMain::ClassNameOf(), Module(true));
    s.Fire("Go", "click");
    ASSERT_NE(s.TopWindow(), s.MainForm());  // the upload dialog
    s.CloseTool(*s.MainForm());
    EXPECT_NE(s.MainForm(), nullptr);
    EXPECT_TRUE(s.MainModule().TerminateRequested());
  }
  EXPECT_EQ(gLog, "");
}

TEST_F(ModalTest, AFormClosedByItsOwnModalDialogStaysUntilItsHandlerHasFinished) {
  // Probe1 is shown without a wait; its Go opens Probe2 modally, whose Go closes Probe1. Probe1's
  // handler resumes when Probe2 closes and still uses Probe1.
  TMain::GoClick = [](TMain& f) { FormOf<TForm1>(f).Show(); };
  TForm1::GoClick = [](TForm1& f) {
    gLog += "dialog:" + Str(FormOf<TForm2>(f).ShowModal()) + ";";
    gLog += f.Name() + ":" + f.Edit1->Text() + ";";
  };
  // Probe1's own handler is waiting below this call on the stack, so Close must hide the form
  // without destroying it yet.
  TForm2::GoClick = [](TForm2& f) { FormOf<TForm1>(f).Close(); };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  TZelBaseForm& opener = FormOf<TForm1>(*s.MainForm());
  s.Fire(*dynamic_cast<TZelControl*>(opener.FindComponent("Go")), "click");
  s.Press("Go");  // Probe2 closes its opener
  EXPECT_TRUE(Exists<TForm1>(s));
  // Closing a secondary form does not end the session, unlike closing the main form in the tests
  // above.
  EXPECT_FALSE(s.MainModule().TerminateRequested());
  s.Press("OK");
  // Nobody typed here, so the edit still holds its initial text, which equals its name.
  EXPECT_EQ(gLog, "dialog:1;Probe1:Edit1;");
  EXPECT_FALSE(Exists<TForm1>(s));
  EXPECT_FALSE(s.HandlerWaiting());
}

TEST_F(ModalTest, WithSynchronousOperationsOffDialogsReturnZeroAndOnlyCallbacksGetTheAnswer) {
  TMain::GoClick = [](TMain& f) {
    gLog += "plain:" + Str(f.MessageDlg("No answer", dlgWarning, btnOK)) + ";";
    gLog += "modal:" + Str(FormOf<TForm1>(f).ShowModal()) + ";";
    gLog += "cb:" + Str(f.MessageDlg("Answer", dlgWarning, btnYes | btnNo, [](TComponent* sender, int result) {
      gLog += "callback:" + sender->Name() + ":" + Str(result) + ";";
    })) + ";";
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(false));
  const std::string script = s.Fire("Go", "click");
  test::ExpectValidJS(script);
  // All three calls ran through within one click. The third has a callback, yet its return value
  // is 0 like the others; its real answer arrives later.
  EXPECT_EQ(gLog, "plain:0;modal:0;cb:0;");
  const size_t plain = script.find("No answer");
  ASSERT_NE(plain, std::string::npos);
  // Cuts the script from the first box's message to the end of its show call and looks for a
  // callback only there, because the third box in the same script does have one.
  EXPECT_EQ(script.substr(plain, script.find("});", plain) - plain).find("fn:"), std::string::npos) << script;
  s.AnswerBox("yes");
  EXPECT_EQ(gLog, "plain:0;modal:0;cb:0;callback:Probe0:6;");
  EXPECT_EQ(s.TopBox(), nullptr);
}

TEST_F(ModalTest, APromptCallbackRunsOnceAndALaterPromptCallsOnlyItsOwnCallbacks) {
  TMain::GoClick = [](TMain& f) {
    // Prompt takes two callbacks. The first prompt fills the earlier place and the second prompt
    // the later one, so both are exercised, and "first:" must not show up again after the second
    // answer.
    f.JSForm().Prompt("First", "", dlgInformation, btnOK, [](TComponent*, int result, std::string value) {
      gLog += "first:" + Str(result) + ":" + value + ";";
    }, nullptr, true);
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  const std::string script = s.Fire("Go", "click");
  EXPECT_NE(script.find("multiline:true"), std::string::npos) << script;
  // A prompt with a callback does not wait, even where synchronous operations are on.
  EXPECT_FALSE(s.HandlerWaiting());
  s.AnswerBox("ok", "a");
  TMain::GoClick = [](TMain& f) {
    f.JSForm().Prompt("Second", "", dlgInformation, btnOK, nullptr, [](TComponent*, int result, std::string value) {
      gLog += "second:" + Str(result) + ":" + value + ";";
    }, false);
  };
  s.Fire("Go", "click");
  s.AnswerBox("ok", "b");
  EXPECT_EQ(gLog, "first:1:a;second:1:b;");
}

TEST_F(ModalTest, ABoxTakesOnlyAnAnswerThatNamesOneOfItsButtons) {
  struct Case {
    const char* name;
    std::function<int(TMain&)> ask;
    std::vector<const char*> ignored;  // answers that leave the box waiting
    const char* answer;
    int result;
  };
  // Turns a set of buttons into a question function. The set is captured by value, since the
  // function outlives this call.
  auto dlg = [](TDialogButtons buttons) {
    return [buttons](TMain& f) { return f.MessageDlg("Sure?", dlgConfirmation, buttons); };
  };
  // The answer to ShowMessage is read from the form's DialogResult once the wait is over.
  auto message = [](TMain& f) {
    f.ShowMessage("Hello");
    return f.JSForm().DialogResult();
  };
  auto prompt = [](TMain& f) {
    std::string value;
    return f.Prompt("Name?", "", dlgInformation, btnOK | btnCancel, value);
  };
  const Case cases[] = {
      {"Yes/No/Cancel", dlg(btnYes | btnNo | btnCancel), {"ok", "Yes", "close", "", "yes "}, "no", mrNo},
      {"Yes/No/Cancel cancelled", dlg(btnYes | btnNo | btnCancel), {"ok"}, "cancel", mrCancel},
      // Ext JS sends "cancel" when the close tool or Escape closes the box: 0 where Cancel is not offered.
      {"Yes/No closed by its tool", dlg(btnYes | btnNo), {"ok"}, "cancel", mrNone},
      {"no buttons, closed by its tool", dlg(0), {"ok", "yes"}, "cancel", mrNone},
      {"message", message, {"yes", "no"}, "ok", mrOk},
      {"message closed by its tool", message, {"yes"}, "cancel", mrNone},
      {"prompt", prompt, {"yes", "no"}, "ok", mrOk},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case, so the log has to be cleared here.
    gLog.clear();
    TMain::GoClick = [&c](TMain& f) { gLog += "result:" + Str(c.ask(f)) + ";"; };
    TZelTestSession s(TMain::ClassNameOf(), Module(true));
    s.Fire("Go", "click");
    for (const char* id : c.ignored) {
      s.AnswerBox(id, "typed");
      EXPECT_TRUE(s.HandlerWaiting()) << c.name << ": " << id;
      // Stops the test if the box has gone, as the next answer needs a box to go to.
      ASSERT_TRUE(s.TopBox()) << c.name << ": " << id;
    }
    EXPECT_EQ(gLog, "") << c.name;
    s.AnswerBox(c.answer, "typed");
    EXPECT_EQ(gLog, "result:" + Str(c.result) + ";") << c.name;
    EXPECT_FALSE(s.HandlerWaiting()) << c.name;
  }
}

TEST_F(ModalTest, AnAnswerOfTheWrongKindOrWithNoBoxWaitingRunsNoCallback) {
  TMain::GoClick = [](TMain& f) {
    f.MessageDlg("Sure?", dlgConfirmation, btnYes | btnNo,
                 [](TComponent*, int result) { gLog += "callback:" + Str(result) + ";"; });
  };
  TZelTestSession s(TMain::ClassNameOf(), Module(true));
  s.Fire("Go", "click");
  TZelBaseForm& main = *s.MainForm();
  // The events are sent directly to reach cases an ordinary answer would not: "ok" is a known
  // button id, but this box offers only Yes and No.
  s.FireWindow(main, "callback", {"ButtonID=ok"});
  s.FireWindow(main, "promptcallback", {"ButtonID=yes", "text=x"});  // a question is no prompt
  EXPECT_EQ(gLog, "");
  s.FireWindow(main, "callback", {"ButtonID=yes"});
  EXPECT_EQ(gLog, "callback:6;");
  // Answered: a further answer finds no box.
  s.FireWindow(main, "callback", {"ButtonID=no"});
  EXPECT_EQ(gLog, "callback:6;");
  // The late "no" neither ran the callback again nor overwrote the stored result.
  EXPECT_EQ(main.JSForm().DialogResult(), mrYes);
}

TEST_F(ModalTest, TypedTextInABoxIsShownAsTextAndOnlyExplicitMarkupAsMarkup) {
  // Holds the characters that matter in HTML, namely angle brackets, ampersand and both quotes,
  // together with a line break that must become a br tag.
  const std::string typed = "<img src=x onerror=alert(1)>\n& \"q\" 'a'";
  const std::string shown = "&lt;img src=x onerror=alert(1)&gt;<br>&amp; &quot;q&quot; &#39;a&#39;";
  TMain::GoClick = [&typed](TMain& f) {
    f.ShowMessage("@@" + typed);
    f.MessageDlg(typed, dlgWarning, btnOK);
    std::string value;
    f.Prompt("@*" + typed, typed, dlgInformation, btnOK, value);
  };
  // With synchronous operations off the three calls do not wait, so one script contains all three
  // boxes.
  TZelTestSession s(TMain::ClassNameOf(), Module(false));
  const std::string script = s.Fire("Go", "click");
  test::ExpectValidJS(script);
  EXPECT_EQ(script.find("msg:\"\\x3Cimg"), std::string::npos) << script;
  // Each box's message, the prompt's too; the prefixes still work. The prompt's field value is
  // text (the field shows it as such) and goes unchanged.
  size_t count = 0;
  // The search text includes the opening quote, so a match also proves that the prefixes "@@" and
  // "@*" were removed from the start of the message.
  for (size_t at = script.find(QuoteJS(shown)); at != std::string::npos; at = script.find(QuoteJS(shown), at + 1))
    ++count;
  EXPECT_EQ(count, 3u) << script;
  EXPECT_NE(script.find("value:" + QuoteJS(typed)), std::string::npos) << script;
  EXPECT_NE(script.find("dom.type=\"password\""), std::string::npos) << script;

  TZelMessageBox box;
  box.Title = "A <b>title</b>";
  // Explicit markup keeps its tags, and the pair \r\n becomes one br, not two. The title is plain
  // text and is escaped even so.
  box.SetMessage(TZelMessageText::Markup("<b>bold</b>\r\nnext"), false);
  EXPECT_EQ(box.Message, "<b>bold</b><br>next");
  EXPECT_NE(box.MessageScript().find("title:" + QuoteJS("A &lt;b&gt;title&lt;/b&gt;")), std::string::npos)
      << box.MessageScript();
  box.SetMessage("<b>bold</b>", false);
  EXPECT_EQ(box.Message, "&lt;b&gt;bold&lt;/b&gt;");
}

// The box's script, statement by statement.
TEST(MessageBoxTest, ScriptsOfTheBox) {
  TZelMessageBox box;
  box.WindowName = "W1";
  box.Kind = dlgConfirmation;
  box.Buttons = 11;
  box.Title = "Confirm";
  box.SetMessage("Test", true);
  EXPECT_EQ(box.DialogScript(),
            "var m=Ext.Msg.show({title:\"Confirm\",msg:\"Test\","
            "buttons:Ext.MessageBox.YES+Ext.MessageBox.NO+Ext.MessageBox.CANCEL,icon:Ext.Msg.QUESTION});");
  // From here on the script needs a callback; the exact text compared above shows that there is
  // none without this flag.
  box.WantsAnswer = true;
  box.SetMessage("@@Two\r\nlines", true);
  // The br tag is written with \x3C and \x3E, so no raw angle bracket appears inside the script's
  // string.
  EXPECT_NE(box.DialogScript().find("msg:\"Two\\x3Cbr\\x3Elines\""), std::string::npos) << box.DialogScript();
  EXPECT_NE(box.DialogScript().find("fn:function(bid,t){ajaxRequest(W1,\"callback\",{ButtonID:bid},undefined,true)}"),
            std::string::npos)
      << box.DialogScript();
  box.IsPrompt = true;
  box.SetMessage("@*Secret", true);
  const std::string prompt = box.DialogScript();
  EXPECT_NE(prompt.find("msg:\"Secret\""), std::string::npos) << prompt;
  // A prompt's callback sends the typed text along with the button, which a plain question does
  // not.
  EXPECT_NE(prompt.find("{ButtonID:bid, text:t})"), std::string::npos) << prompt;
  EXPECT_EQ(prompt.find("value:"), std::string::npos) << prompt;  // empty default: no member
  EXPECT_NE(prompt.find("m.textField.inputEl.dom.type=\"password\";"), std::string::npos) << prompt;
  test::ExpectValidJS(prompt);

  TZelMessageBox message;
  message.Title = "App";
  message.SetMessage("Hi", false);
  EXPECT_EQ(message.MessageScript(), "Ext.Msg.show({title:\"App\",msg:\"Hi\",buttons:Ext.MessageBox.OK});");
}

TEST(MessageBoxTest, ButtonIdsMapToResultsExactly) {
  // Ids are compared exactly, so "Yes" with a capital letter, an unknown id and an empty one all
  // give 0.
  const std::pair<const char*, int> cases[] = {{"yes", mrYes}, {"no", mrNo},    {"ok", mrOk},
                                               {"cancel", mrCancel}, {"Yes", 0}, {"close", 0}, {"", 0}};
  for (const auto& [id, result] : cases) EXPECT_EQ(DialogResultOfButton(id), result) << id;
}

TEST(MessageBoxTest, ACustomKindStillShowsABoxThatCanBeAnswered) {
  // This kind has no title of its own, so the box has to rely on the Title set below.
  EXPECT_EQ(TZelMessageBox::KindTitle(dlgCustom), nullptr);
  TZelMessageBox box;
  box.Kind = dlgCustom;
  box.Title = "App";
  box.WantsAnswer = true;
  box.WindowName = "W";
  box.SetMessage("Custom", true);
  const std::string script = box.DialogScript();
  EXPECT_NE(script.find("title:\"App\""), std::string::npos) << script;
  // The callback must be there although the kind brings no icon; without it a waiting handler
  // would never get its answer.
  EXPECT_NE(script.find("fn:"), std::string::npos) << script;
  EXPECT_EQ(script.find("icon:"), std::string::npos) << script;
}

}  // namespace
}  // namespace zel
