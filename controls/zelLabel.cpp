/*
 * Keeps a label's caption, text form and alignment in step with its Ext component. The setters
 * store the new value and, once the label is rendered, send it at once through SendText; before
 * that ConfigureControl sends the text with the rest of the configuration. Auto-sizing works by
 * holding back the width and height.
 */
#include "controls/zelLabel.h"

#include "controls/zelButton.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

TZelCustomLabel::TZelCustomLabel(TComponent* owner) : TZelControl(owner, "Ext.form.Label") {
  SetBounds(Left(), Top(), 65, 17);
  SetCls("x-zellabel");
  TZelControl::FTransparent = true;  // the parent's background shows through: no colour is sent
  SetParentColor(true);
  SetAutoSize(true);
}

void TZelCustomLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  // An auto-sized label takes the size of its text on the client: its bounds' size is not sent.
  SetIgnoreWidth(value);
  SetIgnoreHeight(value);
}

void TZelCustomLabel::SetTransparent(bool value) { TZelControl::FTransparent = value; }

void TZelCustomLabel::SetCaption(const std::string& value) {
  if (value == Caption()) return;
  TZelControl::SetCaption(value);
  if (IsWeb() && Rendered()) SendText();
}

void TZelCustomLabel::SetTextConversion(TZelTextConversion value) {
  if (value == FTextConversion) return;
  FTextConversion = value;
  if (IsWeb() && Rendered()) SendText();
}

// Plain text loses its accelerator marks and is encoded by the client; HTML goes as it is.
void TZelCustomLabel::SendText() {
  if (!JSComponent()) return;
  // While the component's declaration is still in the current response the text can go in as a
  // config; later it takes a setText call, whose false argument turns off the client's HTML
  // encoding.
  const bool open = JSComponent()->IsDeclaredInResponse();
  if (FTextConversion == txtHTML) {
    if (open)
      JSConfig("html", {Caption()});
    else
      JSCall("setText", {Caption(), false});
  } else {
    JSProperty("text", TJSValues{StripAccelerators(Caption())}, "setText");
  }
}

void TZelCustomLabel::ConfigureControl() {
  TZelControl::ConfigureControl();
  if (IsWeb() && JSComponent()) SendText();
}

void TZelCustomLabel::ApplyAlignment(TAlignment value) {
  // During configuration the base class handles the alignment; afterwards it goes out as a style
  // of the element.
  if (Configuring()) {
    TZelControl::ApplyAlignment(value);
    return;
  }
  // The order must follow TAlignment, whose value is the index: left, right, center.
  static const char* const kNames[] = {"left", "right", "center"};
  SetElProp("textAlign", kNames[value], 3, true);
}

const TClassInfo& TZelCustomLabel::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelCustomLabel>("TZelCustomLabel", TZelControl::StaticClassInfo())
          .Enum("TextConversion", &TZelCustomLabel::TextConversion, &TZelCustomLabel::SetTextConversion, txtRegular,
                {"txtRegular", "txtHTML"})
          .Bool("AutoSize", &TZelCustomLabel::AutoSize, &TZelCustomLabel::SetAutoSize, true)
          .Bool("Transparent", &TZelCustomLabel::Transparent, &TZelCustomLabel::SetTransparent, true)
          .Build();
  return info;
}

const TClassInfo& TZelLabel::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelLabel>("TZelLabel", TZelCustomLabel::StaticClassInfo()).Build();
  return info;
}

}  // namespace zel
