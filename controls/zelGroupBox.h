// TZelGroupBox: an Ext field set with a title; children sit inside its frame.
#pragma once

#include <string>

#include "components/zelGUIContainers.h"

namespace zel {

class TZelGroupBox : public TZelContainer {
 public:
  explicit TZelGroupBox(TComponent* owner);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void SetCaption(const std::string& value) override;
  TRect ClientRect() const override;

 protected:
  void ConfigureControl() override;
  void AdjustPosition(int& x, int& y) const override;
};

}  // namespace zel
