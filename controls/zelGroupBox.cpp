/*
 * Shows a titled frame around child controls, sending its caption as configuration first and as a
 * client call once rendered.
 */
#include "controls/zelGroupBox.h"

#include <algorithm>

#include "controls/zelButton.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

TZelGroupBox::TZelGroupBox(TComponent* owner) : TZelContainer(owner, "Ext.form.FieldSet") {
  SetBounds(Left(), Top(), 185, 105);
  SetColor(clBtnFace);
  SetParentColor(true);
}

void TZelGroupBox::SetCaption(const std::string& value) {
  if (value == Caption()) return;
  TZelContainer::SetCaption(value);
  // Before rendering nothing is sent here; ConfigureControl reads the stored caption instead.
  if (IsWeb() && Rendered() && JSComponent()) JSCall("setTitle", {StripAccelerators(value)});
}

TRect TZelGroupBox::ClientRect() const {
  // The lower bounds equal the left and top edges, so a tiny box gives an empty area, not an
  // inverted one; 185 by 105 gives {10, 15, 173, 95}.
  return {10, 15, std::max(Width() - 12, 10), std::max(Height() - 10, 15)};
}

void TZelGroupBox::AdjustChildPosition(int& x, int& y) const {
  // Subtracts ClientRect's origin, so both must change together: (18, 40) becomes (8, 25).
  x = std::max(x - 10, 0);
  y = std::max(y - 15, 0);
}

void TZelGroupBox::ConfigureControl() {
  TZelContainer::ConfigureControl();
  if (!IsWeb() || !JSComponent()) return;
  const std::string title = StripAccelerators(Caption());
  if (!title.empty()) JSConfig("title", {title});
}

const TClassInfo& TZelGroupBox::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelGroupBox>("TZelGroupBox", TZelContainer::StaticClassInfo()).Build();
  return info;
}

}  // namespace zel
