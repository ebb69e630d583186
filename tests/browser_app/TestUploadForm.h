// Test-only form for the file upload dialog in the browser, reachable at "/?form=upload": the
// window "UploadMain" with the button "Send", which runs TZelFileUpload::Execute (files of at most
// 1000 bytes, "*.txt;*.csv") and then shows "Uploaded <name>, <size> bytes: <text>" or
// "No file" with ShowMessage.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel::testapp {

class TUploadMainForm : public TZelForm {
 public:
  static constexpr const char* kQueryValue = "upload";
  explicit TUploadMainForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }
};

void RegisterUploadForms();

}  // namespace zel::testapp
