/*
 * Builds a small window whose button runs the upload dialog and then reports the outcome in a
 * message. The text of a file passes through one shared string: the completion handler fills it
 * from the stream, and the click handler clears it before the dialog and reads it afterwards. The
 * controls are made in OnCreate, not in the constructor.
 */
#include "tests/browser_app/TestUploadForm.h"

#include <iterator>
#include <memory>
#include <string>

#include "controls/zelButton.h"
#include "controls/zelFileUpload.h"
#include "platform/components/ClassBuilder.h"

namespace zel::testapp {

TUploadMainForm::TUploadMainForm(TComponent* owner) : TZelForm(owner) {
  OnCreate = [this](TComponent*) {
    SetName("UploadMain");
    SetCaption("UploadMain");
    SetBounds(0, 0, 300, 120);
    auto& upload = NewComponent<TZelFileUpload>(*this);
    upload.SetName("ZelFileUpload1");
    upload.SetMaxAllowedSize(1000);
    upload.SetFilter("*.txt;*.csv");
    // Both handlers hold a share of this string, because OnCreate has long returned when a click
    // arrives.
    auto text = std::make_shared<std::string>();
    upload.OnCompleted = [text](TComponent*, std::istream& stream) {
      text->assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    };
    auto& send = NewComponent<TZelButton>(*this);
    send.SetName("Send");
    send.SetParent(this);
    send.SetCaption("Send");
    send.SetBounds(10, 20, 75, 25);
    send.SetOnClick([this, &upload, text](TComponent*) {
      // Drops the text of an earlier click, so that a message never shows it again.
      text->clear();
      if (upload.Execute())
        ShowMessage("Uploaded " + upload.FileName() + ", " + std::to_string(text->size()) + " bytes: " + *text);
      else
        ShowMessage("No file");
    });
  };
}

const TClassInfo& TUploadMainForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TUploadMainForm>("TUploadMainForm", TZelForm::StaticClassInfo()).Build();
  return info;
}

void RegisterUploadForms() { RegisterClass<TUploadMainForm>(); }

}  // namespace zel::testapp
