/*
 * Publishes the test classes' properties, events and methods as class-info tables and implements
 * the TWidget members that need more than an accessor. Each table is a function-local static, so
 * it is built once, on the first call, and starts from the base class's table. Between widgets,
 * SetBuddy() keeps a notification link and Notification() uses it to forget a buddy that goes.
 */
#include "tests/components/TestClasses.h"

namespace zel::test {

const TClassInfo& TFont::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TFont>("TFont", TPersistent::StaticClassInfo())
                                     .String("Name", &TFont::Name, &TFont::SetName, "Tahoma")
                                     .Set("Style", &TFont::Style, &TFont::SetStyle, TStyles{}, {"fsBold", "fsItalic", "fsUnderline"})
                                     .Integer("Size", &TFont::Size, &TFont::SetSize, 8)
                                     .Build();
  return info;
}

const TClassInfo& TPoint::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TPoint>("TPoint", TCollectionItem::StaticClassInfo())
                                     .Integer("X", &TPoint::X, &TPoint::SetX, 0)
                                     .String("Label", &TPoint::Label, &TPoint::SetLabel, "")
                                     .Build();
  return info;
}

const TClassInfo& TWidget::StaticClassInfo() {
  using T = TWidget;
  // The values given here repeat the member initialisers in the header, such as 100, 8077, 1.5 and
  // "files/". Change both together, or a fresh widget no longer matches its published defaults.
  static const TClassInfo info = TClassBuilder<T>("TWidget", TComponent::StaticClassInfo())
                                     .Bool("Visible", &T::Visible, &T::SetVisible, true)
                                     .Integer("Width", &T::Width, &T::SetWidth, 100)
                                     .Integer("Port", &T::Port, &T::SetPort, 8077)
                                     .Int64("Big", &T::Big, &T::SetBig, 0)
                                     .Double("Ratio", &T::Ratio, &T::SetRatio, 1.5)
                                     .String("Caption", &T::Caption, &T::SetCaption, "")
                                     .String("Folder", &T::Folder, &T::SetFolder, "files/")
                                     .Enum("Shape", &T::Shape, &T::SetShape, shCircle, {"shCircle", "shSquare", "shTriangle"})
                                     .Color("Color", &T::Color, &T::SetColor, clBtnFace)
                                     .Strings("Lines", &T::Lines, &T::SetLines)
                                     .Binary("Data", &T::Data, &T::SetData)
                                     .Object("Font", &T::Font)
                                     .Collection("Points", &T::Points)
                                     .Component<TWidget>("Buddy", &T::Buddy, &T::SetBuddy)
                                     .Event("OnClick", &T::OnClick)
                                     .Event("OnCompute", &T::OnCompute)
                                     .Build();
  return info;
}

void TWidget::SetBuddy(TWidget* v) {
  // The link to the old buddy must go before the pointer is overwritten, since afterwards it could
  // not be reached. Passing null only unlinks.
  if (buddy_) buddy_->RemoveFreeNotification(this);
  buddy_ = v;
  if (buddy_) buddy_->FreeNotification(this);
}

void TWidget::Loaded() {
  TComponent::Loaded();
  ++LoadedCount;
  // Sampled after the base call, so it records the state left by TComponent::Loaded().
  WasLoadingInLoaded = IsLoading();
}

void TWidget::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The pointer is cleared directly, because SetBuddy(nullptr) would call back into the component
  // being removed.
  if (operation == opRemove && component == buddy_) buddy_ = nullptr;
}

const TClassInfo& TTestForm::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TTestForm>("TTestForm", TWidget::StaticClassInfo())
                                     .Method("ButtonClick", &TTestForm::ButtonClick)
                                     .Method("Twice", &TTestForm::Twice)
                                     .Build();
  return info;
}

void RegisterTestClasses() {
  // TFont and TPoint are not registered here; widgets hold them as a member and as collection
  // items.
  RegisterClass<TWidget>();
  RegisterClass<TTestForm>();
}

}  // namespace zel::test
