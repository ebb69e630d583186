#include "controls/zelFileUpload.h"

#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "controls/zelButton.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIFolders.h"
#include "server/zelGUIServer.h"

namespace zel {

namespace {

constexpr int kDialogWidth = 300;
constexpr int kDialogBodyHeight = 104;  // below the window header
constexpr int kButtonTop = 64;

std::string NameOf(const TExtObject* mirror) { return mirror ? RemoveNameDelimiters(mirror->FJSName) : "null"; }

// The session's main module the component's forms belong to (the first one up its owners).
TZelGUIMainModule* MainModuleOf(TComponent& component) {
  for (TComponent* c = &component; c; c = c->Owner()) {
    if (auto* module = dynamic_cast<TZelGUIMainModule*>(c)) return module;
    if (auto* form = dynamic_cast<TZelBaseForm*>(c)) return form->MainModule();
  }
  return nullptr;
}

TZelCacheOwner CacheOwnerOf(const TExtThread* session) {
  if (!session) return {};
  return {session->FSessionId, session->FBaseURL.empty() ? std::string("/") : session->FBaseURL};
}

// The message as the browser may see it: no folder of the server named.
std::string Shown(const std::string& message) {
  TZelGUIServerModule* module = ServerModule();
  return module ? module->HideServerPaths(message) : message;
}

}  // namespace

// ================================================================================ the dialog form

// The plain dialog Execute builds in code (no stored description). It tells the component when it
// goes, so that neither keeps a pointer to the other after that.
class TZelUploadDialog final : public TZelForm {
 public:
  // The name is the page's registry name of the form: given before the window is made.
  TZelUploadDialog(TComponent* owner, const std::string& name) : TZelForm(owner) { SetName(name); }
  ~TZelUploadDialog() override {
    if (Upload && Upload->FDialog == this) Upload->DialogGone();
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TZelUploadDialog>("TZelUploadDialog", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TZelCustomFileUpload* Upload = nullptr;

 protected:
  bool LoadsDescription() const override { return false; }
};

// ================================================================================ TZelUploadMessages

const TClassInfo& TZelUploadMessages::StaticClassInfo() {
  using T = TZelUploadMessages;
  static const TClassInfo info = TClassBuilder<T>("TZelUploadMessages", TPersistent::StaticClassInfo())
      .String("Upload", &T::Upload, &T::SetUpload, "Upload")
      .String("Uploading", &T::Uploading, &T::SetUploading, "Uploading...")
      .String("PleaseWait", &T::PleaseWait, &T::SetPleaseWait, "Please Wait")
      .String("Cancel", &T::Cancel, &T::SetCancel, "Cancel")
      .String("Processing", &T::Processing, &T::SetProcessing, "Processing...")
      .String("UploadError", &T::UploadError, &T::SetUploadError, "Upload Error")
      .String("NoFileError", &T::NoFileError, &T::SetNoFileError, "Please Select a File")
      .String("BrowseText", &T::BrowseText, &T::SetBrowseText, "Browse...")
      .Build();
  return info;
}

void TZelUploadMessages::Assign(const TZelUploadMessages& source) {
  FUpload = source.FUpload;
  FUploading = source.FUploading;
  FPleaseWait = source.FPleaseWait;
  FCancel = source.FCancel;
  FProcessing = source.FProcessing;
  FUploadError = source.FUploadError;
  FNoFileError = source.FNoFileError;
  FBrowseText = source.FBrowseText;
}

// ================================================================================ TZelUploadField

TZelUploadField::TZelUploadField(TComponent* owner, TZelCustomFileUpload* upload)
    : TZelControl(owner, "Ext.form.field.File"), FUpload(upload) {}

const TClassInfo& TZelUploadField::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelUploadField>("TZelUploadField", TZelControl::StaticClassInfo()).Build();
  return info;
}

void TZelUploadField::HandleAjaxEvent(TExtObject* object, const std::string& eventName) {
  if (FUpload && (SameText(eventName, "upload") || SameText(eventName, "submit"))) {
    FUpload->FieldEvent(eventName);
    return;
  }
  TZelControl::HandleAjaxEvent(object, eventName);
}

std::unique_ptr<http::TBodySink> TZelUploadField::CreateBodySink(const http::TIdHTTPRequestInfo& request) {
  return FUpload ? FUpload->CreateUploadSink(request) : nullptr;
}

// ================================================================================ TZelCustomFileUpload

TZelCustomFileUpload::TZelCustomFileUpload(TComponent* owner) : TZelComponent(owner) {}

TZelCustomFileUpload::~TZelCustomFileUpload() {
  if (FDialog) {
    FDialog->Upload = nullptr;
    FDialog->OnClose = nullptr;  // its completion step would reach this component
  }
  if (FField) FField->FUpload = nullptr;
  DiscardFile();
}

const TClassInfo& TZelCustomFileUpload::StaticClassInfo() {
  using T = TZelCustomFileUpload;
  static const TClassInfo info = TClassBuilder<T>("TZelCustomFileUpload", TZelComponent::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TZelFileUpload::StaticClassInfo() {
  using T = TZelFileUpload;
  static const TClassInfo info =
      TClassBuilder<T>("TZelFileUpload", TZelCustomFileUpload::StaticClassInfo())
          .String("Title", &T::Title, &T::SetTitle, "Upload")
          .String("Filter", &T::Filter, &T::SetFilter, "")
          .Int64("MaxAllowedSize", &T::MaxAllowedSize, &T::SetMaxAllowedSize, 0)
          .String("TargetFolder", &T::TargetFolder, &T::SetTargetFolder, "")
          .Bool("Overwrite", &T::Overwrite, &T::SetOverwrite, false)
          .Object("Messages", static_cast<TZelUploadMessages& (T::*)()>(&T::Messages))
          .Event("OnCompleted", &T::OnCompleted)
          .Build();
  return info;
}

// ---------------------------------------------------------------- Execute and its dialog

bool TZelCustomFileUpload::Execute() {
  // The body streams to its file as it arrives, so the HTTP layer's line-length limit stays as
  // it is (no request line carries the file).
  TZelGUIMainModule* module = MainModuleOf(*this);
  if (!module) throw std::runtime_error(Name() + ": no session to show the upload dialog in");
  DiscardFile();  // an earlier dialog's file that never reached the application
  FAccepting = false;
  FTempFileName.clear();
  FLastError.clear();
  ReleaseStream();
  TZelUploadDialog& dialog = NewDialog(*module);
  dialog.Upload = this;
  FDialog = &dialog;
  BuildDialog(dialog);
  FSuccess = false;
  dialog.SetCaption(FTitle);
  dialog.OnClose = [this](TComponent*, TCloseAction&) { Completed(); };
  // The dialog closes itself once the upload has succeeded.
  dialog.JSHelper().JSAddListener("actioncomplete", "function(){" + NameOf(dialog.JSForm().JSComponent()) + ".close();}",
                                  dialog.JSComponent());
  // One file per Execute, taken only while its dialog is open (without synchronous operations
  // ShowModal returns at once and the dialog stays open).
  FAccepting = true;
  dialog.ShowModal();
  if (FSuccess) HandOver();
  return FSuccess;
}

// The dialog form, named after the component ("ZelFileUpload1Dialog"; numbered while an earlier
// one of that name still waits to be freed).
TZelUploadDialog& TZelCustomFileUpload::NewDialog(TZelGUIMainModule& module) {
  const std::string base = (Name().empty() ? std::string("ZelFileUpload") : Name()) + "Dialog";
  std::string name = base;
  for (int n = 2; module.FindComponent(name); ++n) name = base + std::to_string(n);
  TZelUploadDialog& dialog = NewComponent<TZelUploadDialog>(module, name);
  try {
    dialog.AfterConstruction();
  } catch (...) {
    FreeComponent(&dialog);
    throw;
  }
  return dialog;
}

void TZelCustomFileUpload::BuildDialog(TZelUploadDialog& dialog) {
  TZelGUIMainModule& module = *dialog.MainModule();
  dialog.SetPosition(poScreenCenter);
  dialog.SetFormBorderStyle(bsDialog);
  dialog.SetBorderIcons({});
  dialog.SetBounds(0, 0, kDialogWidth, module.ThemeProps().WindowHeaderHeight + kDialogBodyHeight);
  dialog.JSConfig("waitMsgTarget", {true});

  auto& field = NewComponent<TZelUploadField>(dialog, this);
  FField = &field;
  field.SetName("FileField");
  field.SetParent(&dialog);
  field.SetBounds(8, 8, kDialogWidth - 28, 22);
  field.JSConfig("name", {"file"});
  field.JSConfig("buttonText", {FMessages.BrowseText()});
  const std::string filter = Trim(FFilter);
  if (!filter.empty())
    field.JSHelper().JSAddListener(
        "afterrender",
        "function(cmp){cmp.fileInputEl.set({accept:\"" + JSStringEscape(ReplaceAll(filter, "*.", ".")) + "\"});}",
        field.JSComponent());

  auto& cancel = NewComponent<TZelButton>(dialog);
  cancel.SetName("CancelButton");
  cancel.SetParent(&dialog);
  cancel.SetCaption(FMessages.Cancel());
  cancel.SetBounds(kDialogWidth - 95, kButtonTop, 75, 25);
  cancel.SetModalResult(mrCancel);
  auto& upload = NewComponent<TZelButton>(dialog);
  upload.SetName("UploadButton");
  upload.SetParent(&dialog);
  upload.SetCaption(FMessages.Upload());
  upload.SetBounds(8, kButtonTop, 75, 25);

  TZelGUIServerModule* server = ServerModule();
  const int timeout = server ? server->AjaxTimeout() : 30000;
  const std::string window = NameOf(dialog.JSForm().JSComponent());
  // action.result is missing when the answer never came (connection lost): the failure type then.
  const std::string options =
      "{url:" + EventURL(*field.JSComponent(), "upload") + ",waitMsg:" + QuoteJS(FMessages.Uploading()) +
      ",waitTitle:" + QuoteJS(FMessages.PleaseWait()) + ",timeout:" + std::to_string(timeout) +
      ",success:function(form,action){" + NameOf(upload.JSComponent()) + ".setDisabled(true);" +
      NameOf(cancel.JSComponent()) + ".setDisabled(true);" + window + ".setTitle(" + QuoteJS(FMessages.Processing()) +
      ");},failure:function(form,action){Ext.MessageBox.alert(" + QuoteJS(FMessages.UploadError()) +
      ",action.result?action.result.message:action.failureType);}}";
  upload.JSConfig("handler", "function(){" + NameOf(dialog.JSComponent()) + ".getForm().submit(" + options + ");}");
}

// The dialog closed: after a successful upload, OnCompleted reads the file.
void TZelCustomFileUpload::Completed() {
  FAccepting = false;
  if (!FSuccess || FTempFileName.empty()) return;
  HandOver();
  if (!FUploadStream) {
    FUploadStream = std::make_unique<std::ifstream>(FTempFileName, std::ios::binary);
    if (!*FUploadStream) {
      FUploadStream.reset();
      throw std::runtime_error("Cannot open the uploaded file \"" + FFileName + "\"");
    }
  }
  if (OnCompleted) OnCompleted(this, *FUploadStream);
}

void TZelCustomFileUpload::ReleaseStream() { FUploadStream.reset(); }

void TZelCustomFileUpload::DialogGone() {
  FDialog = nullptr;
  FField = nullptr;
  FAccepting = false;
  DiscardFile();  // the dialog went without closing (the session ended): nobody received the file
}

// The application has the file now: it stays, counted in the session's space while it lies there.
void TZelCustomFileUpload::HandOver() {
  if (!FPending) return;
  FPending = false;
  if (FPendingSpace) FPendingSpace->Keep(FTempFileName, FPendingSize);
  FPendingSpace.reset();
}

void TZelCustomFileUpload::DiscardFile() {
  if (!FPending) return;
  FPending = false;
  ::unlink(FTempFileName.c_str());
  if (FPendingSpace) FPendingSpace->Give(FPendingSize);
  FPendingSpace.reset();
  FTempFileName.clear();
  FSuccess = false;
}

// ---------------------------------------------------------------- the "upload" event

TZelUploadTarget TZelCustomFileUpload::Target() const {
  TZelUploadTarget target;
  TZelGUIServerModule* module = ServerModule();
  if (!Trim(FTargetFolder).empty()) {
    const std::string root = module ? module->ServerRootPath() : ExecutableFolder();
    target.Folder = ExpandFileName(CombineFolder(root, FTargetFolder, true));
  } else if (module) {
    target.CacheFiles = &module->CacheFiles();
    target.CacheOwner = CacheOwnerOf(CurrentSession());
  }
  target.MaxFileSize = FMaxAllowedSize;
  const int64_t serverLimit = module ? module->ServerLimits().MaxUploadSize() : 0;
  target.MaxBodySize = serverLimit > 0 ? static_cast<uint64_t>(serverLimit) : 0;
  target.NoFileError = FMessages.NoFileError();
  if (const TExtThread* session = CurrentSession()) target.Space = session->FUploadSpace;
  if (!FAccepting) target.Refusal = kUploadNotExpected;
  return target;
}

std::unique_ptr<http::TBodySink> TZelCustomFileUpload::CreateUploadSink(const http::TIdHTTPRequestInfo& request) {
  std::optional<uint64_t> declared;
  const std::string length = request.Header("Content-Length");
  if (!length.empty()) {
    const int64_t n = StrToInt64Def(length, -1);
    if (n >= 0) declared = static_cast<uint64_t>(n);
  }
  return std::make_unique<TZelUploadSink>(Target(), request.ContentType, this, declared);
}

void TZelCustomFileUpload::FieldEvent(const std::string& eventName) {
  if (SameText(eventName, "submit"))
    DoSubmit();
  else
    TakeUpload();
}

// The body went to this component's sink while it arrived; a body read into memory (no sink hook
// on the way) runs through the same steps here.
void TZelCustomFileUpload::TakeUpload() {
  TExtThread* session = CurrentSession();
  http::TIdHTTPRequestInfo* request = session ? session->FCurrentRequest : nullptr;
  auto* sink = request ? dynamic_cast<TZelUploadSink*>(request->BodySink.get()) : nullptr;
  TZelUploadResult result;
  if (!FAccepting) {
    // Not now (no dialog waits, or it has its file): a sink's file goes with the sink.
    result.Error = kUploadNotExpected;
  } else if (sink && sink->Owner() == this) {
    result = sink->Claim();
  } else if (request && !sink && !request->PostBody.empty()) {
    TZelUploadSink local(Target(), request->ContentType, this);
    local.Write(request->PostBody.data(), request->PostBody.size());
    request->PostBody.clear();
    if (!local.Stopped()) local.Finish();
    result = local.Claim();
  } else {
    result.Error = kUploadEmptyBody;
  }
  if (result.Success) {
    FFileName = result.FileName;
    FTempFileName = result.TempFileName;
    FSuccess = true;
    FAccepting = false;
    FPending = true;
    FPendingSpace = result.Space;
    FPendingSize = result.Size;
  } else {
    FLastError = Shown(result.Error);
  }
  Answer(result);
}

// The form's answer replaces whatever the response held.
void TZelCustomFileUpload::Answer(const TZelUploadResult& result) {
  TExtThread* session = CurrentSession();
  if (!session) return;
  session->Response.Assign(result.Success ? std::string("{success:true}")
                                          : "{success:false, message:" + QuoteJS(FLastError) + "}");
}

}  // namespace zel
