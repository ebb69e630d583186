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
  std::string DefaultLayout() const override { return "absolute"; }
  // The frame and legend take 10 pixels on the left and 15 on top.
  void AdjustChildPosition(int& x, int& y) const override;

 protected:
  void ConfigureControl() override;
};

}  // namespace zel
