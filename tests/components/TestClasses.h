// Small component classes with one property of every kind, for the reader and writer tests.
#pragma once

#include <string>
#include <vector>

#include "platform/components/ClassBuilder.h"

namespace zel::test {

// The name list passed to Enum() for "Shape" follows this order, so a new shape must take the same
// place in both.
enum TShape { shCircle, shSquare, shTriangle };
// Same rule as for TShape: the names passed to Set() for "Style" are listed in this order.
enum TStyle { fsBold, fsItalic, fsUnderline };
using TStyles = TSet<TStyle>;

class TFont : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& v) { name_ = v; }
  TStyles Style() const { return style_; }
  void SetStyle(TStyles v) { style_ = v; }
  int Size() const { return size_; }
  void SetSize(int v) { size_ = v; }

 private:
  std::string name_ = "Tahoma";
  // Starts as the empty set, matching the TStyles{} given in the class info.
  TStyles style_;
  int size_ = 8;
};

class TPoint : public TCollectionItem {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  int X() const { return x_; }
  void SetX(int v) { x_ = v; }
  const std::string& Label() const { return label_; }
  void SetLabel(const std::string& v) { label_ = v; }

 private:
  int x_ = 0;
  std::string label_;
};

// Every property kind, with normalisation in two setters.
class TWidget : public TComponent {
 public:
  using TComponent::TComponent;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v < 0 ? 0 : v; }  // negative widths are stored as 0
  uint16_t Port() const { return port_; }
  void SetPort(uint16_t v) { port_ = v; }
  int64_t Big() const { return big_; }
  void SetBig(int64_t v) { big_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  const std::string& Folder() const { return folder_; }
  // An empty folder cannot be stored: SetFolder("") reads back as "files/", so writing a value and
  // reading it again may give different text.
  void SetFolder(const std::string& v) { folder_ = v.empty() ? "files/" : v; }
  TShape Shape() const { return shape_; }
  void SetShape(TShape v) { shape_ = v; }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { color_ = v; }
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(const std::vector<std::string>& v) { lines_ = v; }
  const std::string& Data() const { return data_; }
  void SetData(const std::string& v) { data_ = v; }
  // Handed out by mutable reference and without a setter: the widget keeps its one font for life
  // and callers edit it in place. Points() works the same way.
  TFont& Font() { return font_; }
  TCollectionOf<TPoint>& Points() { return points_; }
  TWidget* Buddy() const { return buddy_; }
  // Also moves the free notification from the old buddy to the new one, so buddy_ must not be
  // assigned elsewhere without it.
  void SetBuddy(TWidget* v);

  // Both handlers start empty, and calling an empty std::function throws, so test for a handler
  // before calling it.
  std::function<void(TComponent* Sender)> OnClick;
  std::function<int(int)> OnCompute;

  // Recorded by Loaded() and Notification().
  int LoadedCount = 0;
  // Starts true so that a false value proves Loaded() ran and found loading finished.
  bool WasLoadingInLoaded = true;
  TComponent* ParentComponent = nullptr;
  // Only records the parent, so a test can see which one was passed; the base method is not
  // called.
  void SetParentComponent(TComponent* parent) override { ParentComponent = parent; }

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool visible_ = true;
  int width_ = 100;
  uint16_t port_ = 8077;
  int64_t big_ = 0;
  double ratio_ = 1.5;
  std::string caption_, folder_ = "files/";
  TShape shape_ = shCircle;
  TColor color_ = clBtnFace;
  std::vector<std::string> lines_;
  std::string data_;
  TFont font_;
  TCollectionOf<TPoint> points_;
  // Not owned. Notification() resets it when the buddy is removed, which keeps it from dangling.
  TWidget* buddy_ = nullptr;
};

// A root class (a form) with methods that event properties can name.
class TTestForm : public TWidget {
 public:
  using TWidget::TWidget;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Keeps the bare sender pointers in call order, repeats included; they may be compared later but
  // not followed once a sender is freed.
  void ButtonClick(TComponent* sender) { Clicks.push_back(sender); }
  // The signature fits OnCompute, as ButtonClick fits OnClick, so either can be named by the
  // matching event property.
  int Twice(int n) { return 2 * n; }
  std::vector<TComponent*> Clicks;
};

// Registers TWidget and TTestForm by name (idempotent).
void RegisterTestClasses();

}  // namespace zel::test
