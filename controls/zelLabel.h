// Text labels: TZelCustomLabel (an Ext form label, plain or HTML text, aligned) and TZelLabel.
#pragma once

#include <string>

#include "components/zelGUIClasses.h"

namespace zel {

// Selects the branch SendText takes. With txtHTML the caption is used as markup, so the caller has
// to escape plain text placed in it.
enum TZelTextConversion { txtRegular, txtHTML };

class TZelCustomLabel : public TZelControl {
 public:
  explicit TZelCustomLabel(TComponent* owner);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void SetCaption(const std::string& value) override;
  TZelTextConversion TextConversion() const { return FTextConversion; }
  void SetTextConversion(TZelTextConversion value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  // The flag lives in the base class, and the constructor sets it to true to match the published
  // default.
  bool Transparent() const { return TZelControl::FTransparent; }
  void SetTransparent(bool value);

 protected:
  void ConfigureControl() override;
  void ApplyAlignment(TAlignment value) override;

 private:
  void SendText();
  TZelTextConversion FTextConversion = txtRegular;
  // Change it through SetAutoSize, which also updates the ignore flags for width and height.
  bool FAutoSize = true;
};

class TZelLabel : public TZelCustomLabel {
 public:
  using TZelCustomLabel::TZelCustomLabel;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace zel
