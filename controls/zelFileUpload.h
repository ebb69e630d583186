// File upload: a non-visual component whose Execute shows a small modal dialog with a file field
// and Upload/Cancel buttons and, with synchronous operations on, returns once the dialog has closed,
// telling whether a file arrived. The browser posts the file as a multipart form to the field's
// Ajax event "upload"; the body streams through a TZelUploadSink (zelUploadSink.h) into the
// session's upload folder (or TargetFolder) while it arrives, and the event answers the dialog's
// form with a small JSON text. When the dialog closes after a successful upload, OnCompleted gets a
// read stream on the written file.
//
//   object ZelFileUpload1: TZelFileUpload
//     Title = 'Send a file'
//     Filter = '*.txt;*.csv'
//     MaxAllowedSize = 1048576
//     Messages.Upload = 'Send'
//     OnCompleted = ZelFileUpload1Completed
//   end
//
//   if (ZelFileUpload1->Execute()) ShowMessage(ZelFileUpload1->FileName());
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "components/zelGUIClasses.h"
#include "controls/zelUploadSink.h"
#include "session/ExtHTTPServer.h"

namespace zel {

class TZelBaseForm;
class TZelGUIMainModule;
class TZelUploadDialog;
class TZelUploadField;

// The dialog's texts.
class TZelUploadMessages : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Copies all eight texts.
  void Assign(const TZelUploadMessages& source);

  const std::string& Upload() const { return FUpload; }
  void SetUpload(const std::string& v) { FUpload = v; }
  const std::string& Uploading() const { return FUploading; }
  void SetUploading(const std::string& v) { FUploading = v; }
  const std::string& PleaseWait() const { return FPleaseWait; }
  void SetPleaseWait(const std::string& v) { FPleaseWait = v; }
  const std::string& Cancel() const { return FCancel; }
  void SetCancel(const std::string& v) { FCancel = v; }
  const std::string& Processing() const { return FProcessing; }
  void SetProcessing(const std::string& v) { FProcessing = v; }
  const std::string& UploadError() const { return FUploadError; }
  void SetUploadError(const std::string& v) { FUploadError = v; }
  const std::string& NoFileError() const { return FNoFileError; }
  void SetNoFileError(const std::string& v) { FNoFileError = v; }
  const std::string& BrowseText() const { return FBrowseText; }
  void SetBrowseText(const std::string& v) { FBrowseText = v; }

 private:
  std::string FUpload = "Upload", FUploading = "Uploading...", FPleaseWait = "Please Wait", FCancel = "Cancel",
              FProcessing = "Processing...", FUploadError = "Upload Error", FNoFileError = "Please Select a File",
              FBrowseText = "Browse...";
};

// Sender: the upload component; the stream reads the written file.
using TZelUploadCompletedEvent = std::function<void(TComponent* Sender, std::istream& AStream)>;

class TZelCustomFileUpload : public TZelComponent {
 public:
  explicit TZelCustomFileUpload(TComponent* owner);
  ~TZelCustomFileUpload() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& v) { FTitle = v; }
  // Accepted file types of the browser's chooser: "*.ext" patterns separated by ";".
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& v) { FFilter = v; }
  // Largest accepted file in bytes; 0: no limit of the component (the server's upload limit,
  // MaxUploadSize of its limits, still holds).
  int64_t MaxAllowedSize() const { return FMaxAllowedSize; }
  void SetMaxAllowedSize(int64_t v) { FMaxAllowedSize = static_cast<uint32_t>(v); }
  // Folder below the server root receiving the file under its own name; empty: the session cache
  // under a new name.
  const std::string& TargetFolder() const { return FTargetFolder; }
  void SetTargetFolder(const std::string& v) { FTargetFolder = v; }
  // Kept for descriptions; a file in TargetFolder is never overwritten (a clash is numbered).
  bool Overwrite() const { return FOverwrite; }
  void SetOverwrite(bool v) { FOverwrite = v; }
  TZelUploadMessages& Messages() { return FMessages; }
  void SetMessages(const TZelUploadMessages& v) { FMessages.Assign(v); }

  TZelUploadCompletedEvent OnCompleted;

  // Runs the dialog; true when a file arrived. False at once with synchronous operations off (the
  // dialog still shows; OnCompleted reports the file). The dialog takes one file, and only while it
  // is open; a file it took is removed again if the dialog goes before the application has it (the
  // session ended).
  bool Execute();

  // The last upload: the file's own name (path removed, numbered in TargetFolder), the written
  // file, and a read stream on it (opened when the dialog closes; freed with the component or by
  // the next Execute).
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& v) { FFileName = v; }
  const std::string& TempFileName() const { return FTempFileName; }
  std::istream* UploadStream() { return FUploadStream.get(); }
  // The error text of the last failed upload.
  const std::string& LastError() const { return FLastError; }
  // The dialog's file field while the dialog exists (tests post to its "upload" event).
  TZelUploadField* FileField() const { return FField; }

  // A sink for the body of an "upload" post of this component's field (connection thread, with the
  // session's lock held): where the file goes and the limits, fixed now.
  std::unique_ptr<http::TBodySink> CreateUploadSink(const http::TIdHTTPRequestInfo& request);
  // The field's events: "upload" takes the posted file, "submit" calls DoSubmit.
  void FieldEvent(const std::string& eventName);

 protected:
  virtual void DoSubmit() {}

 private:
  friend class TZelUploadDialog;
  TZelUploadTarget Target() const;
  TZelUploadDialog& NewDialog(TZelGUIMainModule& module);
  void BuildDialog(TZelUploadDialog& dialog);
  void TakeUpload();
  void Answer(const TZelUploadResult& result);
  void Completed();
  void ReleaseStream();
  void DialogGone();
  // The accepted file reached the application (Execute returned, or the dialog closed).
  void HandOver();
  // Removes an accepted file the application never received.
  void DiscardFile();

  std::string FTitle = "Upload", FFilter, FTargetFolder;
  uint32_t FMaxAllowedSize = 0;
  bool FOverwrite = false;
  TZelUploadMessages FMessages;
  std::string FFileName, FTempFileName, FLastError;
  std::unique_ptr<std::ifstream> FUploadStream;
  bool FSuccess = false;
  bool FAccepting = false;  // the dialog is open and has no file yet
  bool FPending = false;    // FTempFileName was accepted and not handed over yet
  std::shared_ptr<TZelUploadSpace> FPendingSpace;
  uint64_t FPendingSize = 0;
  TZelUploadDialog* FDialog = nullptr;  // the open dialog (it tells us when it goes)
  TZelUploadField* FField = nullptr;
};

// The dialog's file field ("Ext.form.field.File"): its "upload" and "submit" events, and the
// bodies posted to it, go to the upload component that made it.
class TZelUploadField final : public TZelControl, public IZelBodySinkFactory {
 public:
  TZelUploadField(TComponent* owner, TZelCustomFileUpload* upload);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void HandleAjaxEvent(TExtObject* object, const std::string& eventName) override;
  std::unique_ptr<http::TBodySink> CreateBodySink(const http::TIdHTTPRequestInfo& request) override;

 private:
  friend class TZelCustomFileUpload;
  TZelCustomFileUpload* FUpload;  // cleared when the component goes first
};

class TZelFileUpload : public TZelCustomFileUpload {
 public:
  explicit TZelFileUpload(TComponent* owner) : TZelCustomFileUpload(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace zel
