// Panels: TZelCustomPanel / TZelPanel (an Ext panel with a centred caption, an optional header
// with title, collapsing) and TZelSimplePanel (a bare panel, optionally bordered).
#pragma once

#include <functional>
#include <string>

#include "components/zelGUIContainers.h"

namespace zel {

// An unscoped enum, so tpTop and its siblings are names of the whole namespace; a new enumerator
// must not clash with one that another enum there already uses.
enum TZelTitlePostion { tpTop, tpLeft, tpRight, tpBottom };
enum TZelCollapseDirection { cdDefault, cdTop, cdLeft, cdRight, cdBottom };

// Holds the state of a panel with a caption, title and collapse settings. Setters written inline
// only store their value: calling one sends nothing to the browser by itself.
class TZelCustomPanel : public TZelCustomContainerPanel {
 public:
  explicit TZelCustomPanel(TComponent* owner);

  static const TClassInfo& StaticClassInfo();
  // Virtual, so a panel reached through a base pointer still reports its own class. A subclass has
  // to repeat this pair, or its objects report the class info of their parent.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void SetCaption(const std::string& value) override;
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value);
  bool TitleVisible() const { return FTitleVisible; }
  void SetTitleVisible(bool value) { FTitleVisible = value; }
  TAlignment TitleAlign() const { return FTitleAlign; }
  void SetTitleAlign(TAlignment value) { FTitleAlign = value; }
  TZelTitlePostion TitlePosition() const { return FTitlePosition; }
  void SetTitlePosition(TZelTitlePostion value) { FTitlePosition = value; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& value);
  bool Collapsible() const { return FCollapsible; }
  // Independent of the collapsed flag: turning this off leaves FCollapsed as it was, so a panel
  // can hold Collapsible false and Collapsed true together.
  void SetCollapsible(bool value) { FCollapsible = value; }
  TZelCollapseDirection CollapseDirection() const { return FCollapseDirection; }
  void SetCollapseDirection(TZelCollapseDirection value) { FCollapseDirection = value; }
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool value);
  // Returns a reference to the field, not a copy: it follows the next SetBodyCls and must not
  // outlive the panel.
  const std::string& BodyCls() const { return FBodyCls; }
  void SetBodyCls(const std::string& value) { FBodyCls = value; }
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool value) { FParentBackground = value; }

  // Whether a header is shown (title or collapse tool, not inside an accordion layout).
  bool ShowsHeader() const;
  // Client area of server-side alignment: minus the borders and the header of the session's theme.
  TRect ClientRect() const override;

  TNotifyEvent OnCollapse, OnExpand;

 protected:
  void ConfigureControl() override;
  void ApplyAlignment(TAlignment value) override;

 private:
  std::string CaptionHTML() const;
  void EvCollapse(TExtObject*, const std::string&, TZelStrings*);
  void EvExpand(TExtObject*, const std::string&, TZelStrings*);
  void TakeSize(TZelStrings* params);

  // A new panel starts with its caption on, no visible title, and neither collapsible nor
  // collapsed.
  bool FShowCaption = true, FTitleVisible = false, FCollapsible = false, FCollapsed = false;
  bool FParentBackground = false;
  TAlignment FTitleAlign = taLeftJustify;
  TZelTitlePostion FTitlePosition = tpTop;
  TZelCollapseDirection FCollapseDirection = cdDefault;
  std::string FTitle, FBodyCls;
};

class TZelPanel : public TZelCustomPanel {
 public:
  using TZelCustomPanel::TZelCustomPanel;
  static const TClassInfo& StaticClassInfo();
  // Adds no state or behaviour to the base, only a class identity of its own.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Derives from the container directly and not from TZelCustomPanel, so it has no caption, title or
// collapse state, and code that takes a TZelCustomPanel does not accept it.
class TZelSimplePanel : public TZelCustomContainerPanel {
 public:
  explicit TZelSimplePanel(TComponent* owner);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Border() const { return FBorder; }
  void SetBorder(bool value) { FBorder = value; }
  TRect ClientRect() const override;

 protected:
  void ConfigureControl() override;

 private:
  bool FBorder = false;
};

}  // namespace zel
