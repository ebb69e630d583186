/*
 * Builds Ext panels on the server and keeps them in step with the client. ConfigureControl turns
 * the stored properties into configs and attaches the collapse and expand events; after rendering,
 * the setters for caption, title and collapsed state send calls instead. When the client collapses
 * or expands a panel, EvCollapse or EvExpand records the state, TakeSize takes over the reported
 * size, and the user's handler runs last. ShowsHeader decides both which header configs are sent
 * and how much room ClientRect leaves for children.
 */
#include "controls/zelPanel.h"

#include <algorithm>

#include "jsmodel/ExtBridgeUtils.h"
#include "platform/core/StrUtils.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "server/zelGUIServer.h"
#include "session/zelGUISession.h"
#include "themes/zelGUITheme.h"

namespace zel {
namespace {

const char* const kAlignNames[] = {"left", "right", "center"};
// Indexed by the title position, so the order must stay top, left, right, bottom, as in the
// published enum names.
const char* const kPositionNames[] = {"top", "left", "right", "bottom"};

// Each character is looked at once, so the ampersands of the inserted entities are not escaped
// again: "a<b" becomes "a&lt;b".
std::string EscapeHTML(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The metrics of the current session's theme; the default metrics outside a session.
const TZelThemeProps& SessionThemeMetrics() {
  static const TZelThemeProps defaults;
  TZelGUIServerModule* module = ServerModule();
  if (!module) return defaults;
  auto* session = dynamic_cast<TZelGUISession*>(CurrentSession());
  IZelThemeSession* themeSession = session ? dynamic_cast<IZelThemeSession*>(session->MainModule()) : nullptr;
  return module->ThemeManager().SessionThemeProps(themeSession);
}

// The border drawn around a panel's body: none, one pixel, or two for the frame styles.
int BorderWidth(TZelBorderStyle style) {
  if (style == ubsNone) return 0;
  return style == ubsFrameLowered || style == ubsFrameRaised ? 2 : 1;
}

// An explicit direction wins; cdDefault leaves the switch and is looked up by the header's
// position. The result names an Ext constant, so it must reach the client as an expression and not
// as a quoted string.
std::string CollapseDirectionExpr(TZelCollapseDirection direction, TZelTitlePostion position) {
  switch (direction) {
    case cdTop: return "Ext.Component.DIRECTION_TOP";
    case cdLeft: return "Ext.Component.DIRECTION_LEFT";
    case cdRight: return "Ext.Component.DIRECTION_RIGHT";
    case cdBottom: return "Ext.Component.DIRECTION_BOTTOM";
    case cdDefault: break;
  }
  // Collapsing moves the body towards the header's side.
  static const char* const kByPosition[] = {"Ext.Component.DIRECTION_BOTTOM", "Ext.Component.DIRECTION_RIGHT",
                                            "Ext.Component.DIRECTION_LEFT", "Ext.Component.DIRECTION_TOP"};
  return kByPosition[position];
}

// A size the client reports; fallback when it sent none, or a negative one.
int SizeParamOr(TZelStrings* params, const char* name, int fallback) {
  if (!params) return fallback;
  const std::string& text = params->GetParam(name).AsString();
  // The default of -1 sends text that is no number down the same path as a negative size.
  return StrToInt64Def(text, -1) < 0 ? fallback : ClientSize(text);
}

}  // namespace

// ================================================================================ TZelCustomPanel

TZelCustomPanel::TZelCustomPanel(TComponent* owner) : TZelCustomContainerPanel(owner, "Ext.panel.Panel") {
  SetBounds(Left(), Top(), 256, 128);
  SetParentColor(false);
  SetColor(clBtnFace);
  FHasBody = true;
  SetAlignment(taCenter);
}

void TZelCustomPanel::SetCaption(const std::string& value) {
  if (value == Caption()) return;
  TZelCustomContainerPanel::SetCaption(value);
  if (IsWeb() && Rendered() && FShowCaption && JSComponent()) JSCall("update", {CaptionHTML()});
}

void TZelCustomPanel::SetShowCaption(bool value) {
  if (value == FShowCaption) return;
  FShowCaption = value;
  // Hiding the caption replaces the body's content with an empty string; showing it builds the
  // markup afresh from the current caption, font and alignment.
  if (IsWeb() && Rendered() && JSComponent()) JSCall("update", {value ? CaptionHTML() : std::string()});
}

void TZelCustomPanel::SetTitle(const std::string& value) {
  if (value == FTitle) return;
  FTitle = value;
  // An empty title goes out as a non-breaking space, as in ConfigureControl, so the header keeps a
  // line of text.
  if (IsWeb() && Rendered() && JSComponent() && ShowsHeader())
    JSCall("setTitle", {value.empty() ? std::string("&#160;") : value});
}

void TZelCustomPanel::SetCollapsed(bool value) {
  if (value == FCollapsed) return;
  FCollapsed = value;
  // The value is stored by now; during configuration nothing is sent, because ConfigureControl
  // reads FCollapsed itself.
  if (!IsWeb() || Configuring() || !JSComponent()) return;
  if (value) {
    // The lock goes out before the call, so it is already set when the panel starts to change
    // size. TakeSize lifts it when the client reports back.
    JSAssign("sizeLocked", {true});
    JSCall("collapse", std::string_view());
  } else {
    JSCall("expand", std::string_view());
  }
}

bool TZelCustomPanel::ShowsHeader() const {
  const TZelContainer* parent = ParentContainer();
  // An accordion parent manages its panels' headers itself, so neither a header config nor header
  // room is counted for them. Elsewhere a collapsible panel needs a header even with TitleVisible
  // off, as the collapse button sits there.
  if (parent && parent->Layout() == "accordion") return false;
  return FTitleVisible || FCollapsible;
}

TRect TZelCustomPanel::ClientRect() const {
  const int border = BorderWidth(BorderStyle());
  // A 256 x 128 panel in a frame style, two pixels a side, keeps 252 x 124. The header then takes
  // its share of the height or the width, depending on its side, and the final max keeps a tiny
  // panel's area from going negative.
  int width = Width() - 2 * border, height = Height() - 2 * border;
  if (ShowsHeader()) {
    const TZelThemeProps& theme = SessionThemeMetrics();
    if (FTitlePosition == tpTop || FTitlePosition == tpBottom)
      height -= theme.PanelHeaderHeight;
    else
      width -= theme.PanelHeaderWidth;
  }
  return {0, 0, std::max(width, 0), std::max(height, 0)};
}

std::string TZelCustomPanel::CaptionHTML() const {
  if (Caption().empty()) return {};
  // ApplyAlignment builds the same id to find the cell again, so the two must change together.
  // Before the component exists the prefix is empty.
  const std::string id = JSComponent() ? RemoveNameDelimiters(JSComponent()->FJSName) + "_id" : std::string();
  TZelFont& font = const_cast<TZelCustomPanel*>(this)->WebFont();
  return "<table border=\"0\" width=\"100%\" height=\"100%\"><tr><td id=\"" + id + "_td\" style=\"" +
         font.CSSText(true, false, true, false) + ";text-align:" + kAlignNames[Alignment()] + "\">" +
         EscapeHTML(Caption()) + "</td></tr></table>";
}

void TZelCustomPanel::ApplyAlignment(TAlignment value) {
  // Nothing is sent during configuration, since CaptionHTML already writes the current alignment
  // into the cell's style.
  if (Configuring() || !FShowCaption || !JSComponent()) return;
  const std::string id = RemoveNameDelimiters(JSComponent()->FJSName) + "_id";
  JSCode("document.getElementById(\"" + id + "_td\").style.textAlign=\"" + kAlignNames[value] + "\";");
}

void TZelCustomPanel::ConfigureControl() {
  TZelCustomContainerPanel::ConfigureControl();
  if (!IsWeb() || !JSComponent() || JSObjects().IsMobile) return;
  if (GetBorderCSS().empty()) JSConfig("bodyBorder", {false});  // else the border style already set it
  if (!FBodyCls.empty()) JSConfig("bodyCls", {FBodyCls});
  if (FShowCaption) JSConfig("html", {CaptionHTML()});
  const TZelContainer* parent = ParentContainer();
  if (ShowsHeader()) {
    if (FTitle.empty()) JSConfig("title", {"&#160;"});
    if (FCollapsible) {
      JSConfig("collapsible", {true});
      JSConfig("collapseDirection", std::string_view(CollapseDirectionExpr(FCollapseDirection, FTitlePosition)));
      // When the server lays out the siblings it needs the new size, so the events are attached
      // even without a handler. Under other alignments they are attached only if the user set one,
      // which saves a request per click.
      const bool serverParent = !parent || parent->EffectiveAlignment() == zelAlignmentServer;
      using E = TZelJSEvent;
      // The expressions are evaluated on the client; the names w and h must match those TakeSize
      // asks for.
      const TJSValues size = {"w", "%0.getWidth()", "h", "%0.getHeight()"};
      if (serverParent || OnCollapse)
        JSAddEvent("collapse", size, nullptr, E::Of<&TZelCustomPanel::EvCollapse>(this), GetEventAuxStatement());
      if (serverParent || OnExpand)
        JSAddEvent("expand", size, nullptr, E::Of<&TZelCustomPanel::EvExpand>(this), GetEventAuxStatement());
    }
    JSConfig("headerPosition", {kPositionNames[FTitlePosition]});
  } else if (!(parent && parent->Layout() == "accordion")) {
    JSConfig("header", {false});
  }
  // This stands outside the header branch because a panel in an accordion also needs its title,
  // though ShowsHeader is false for it.
  if (!FTitle.empty()) {
    JSConfig("title", {FTitle});
    JSConfig("titleAlign", {kAlignNames[FTitleAlign]});
  }
  // Under a client-aligned parent the panel can start collapsed by config. Otherwise, also without
  // a parent, it is locked and then collapsed by a call, the same pair SetCollapsed sends.
  if (FCollapsible && FCollapsed) {
    if (parent && parent->EffectiveAlignment() == zelAlignmentClient) {
      JSConfig("collapsed", {true});
    } else {
      JSAssign("sizeLocked", {true});
      JSCall("collapse", std::string_view());
    }
  }
}

// The client reports the panel's size after it collapsed or expanded; the size is the server's
// again (sizeLocked off).
void TZelCustomPanel::TakeSize(TZelStrings* params) {
  JSAssign("sizeLocked", {false});
  const int w = SizeParamOr(params, "w", -1), h = SizeParamOr(params, "h", -1);
  // -1 marks a missing or invalid value; unless both sizes arrived, the old bounds stay.
  if (w >= 0 && h >= 0) {
    SetBounds(Left(), Top(), w, h);
    SnapshotBounds();  // the client already has this size
  }
}

void TZelCustomPanel::EvCollapse(TExtObject*, const std::string&, TZelStrings* params) {
  // The field is set directly, because SetCollapsed would send the collapse back to a client that
  // has already done it. The handler comes last, so it sees the new state and size; EvExpand keeps
  // the same order.
  FCollapsed = true;
  TakeSize(params);
  if (OnCollapse) OnCollapse(this);
}

void TZelCustomPanel::EvExpand(TExtObject*, const std::string&, TZelStrings* params) {
  FCollapsed = false;
  TakeSize(params);
  if (OnExpand) OnExpand(this);
}

const TClassInfo& TZelCustomPanel::StaticClassInfo() {
  // Built once, on the first call. The names in each Enum list must follow the order of the enum's
  // values.
  static const TClassInfo info =
      TClassBuilder<TZelCustomPanel>("TZelCustomPanel", TZelCustomContainerPanel::StaticClassInfo())
          .Bool("ShowCaption", &TZelCustomPanel::ShowCaption, &TZelCustomPanel::SetShowCaption, true)
          .Bool("TitleVisible", &TZelCustomPanel::TitleVisible, &TZelCustomPanel::SetTitleVisible, false)
          .Enum("TitleAlign", &TZelCustomPanel::TitleAlign, &TZelCustomPanel::SetTitleAlign, taLeftJustify,
                {"taLeftJustify", "taRightJustify", "taCenter"})
          .Enum("TitlePosition", &TZelCustomPanel::TitlePosition, &TZelCustomPanel::SetTitlePosition, tpTop,
                {"tpTop", "tpLeft", "tpRight", "tpBottom"})
          .String("Title", &TZelCustomPanel::Title, &TZelCustomPanel::SetTitle, "")
          .Bool("Collapsible", &TZelCustomPanel::Collapsible, &TZelCustomPanel::SetCollapsible, false)
          .Enum("CollapseDirection", &TZelCustomPanel::CollapseDirection, &TZelCustomPanel::SetCollapseDirection,
                cdDefault, {"cdDefault", "cdTop", "cdLeft", "cdRight", "cdBottom"})
          .Bool("Collapsed", &TZelCustomPanel::Collapsed, &TZelCustomPanel::SetCollapsed, false)
          .Bool("ParentBackground", &TZelCustomPanel::ParentBackground, &TZelCustomPanel::SetParentBackground, false)
          .String("BodyCls", &TZelCustomPanel::BodyCls, &TZelCustomPanel::SetBodyCls, "")
          .Event("OnCollapse", &TZelCustomPanel::OnCollapse)
          .Event("OnExpand", &TZelCustomPanel::OnExpand)
          .Build();
  return info;
}

const TClassInfo& TZelPanel::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelPanel>("TZelPanel", TZelCustomPanel::StaticClassInfo()).Build();
  return info;
}

// ================================================================================ TZelSimplePanel

TZelSimplePanel::TZelSimplePanel(TComponent* owner) : TZelCustomContainerPanel(owner, "Ext.panel.Panel") {
  SetBounds(Left(), Top(), 256, 128);
  FHasBody = true;
}

TRect TZelSimplePanel::ClientRect() const {
  // One pixel of border on each side: a 256 x 128 panel leaves 254 x 126.
  const int inset = FBorder ? 2 : 0;
  return {0, 0, std::max(Width() - inset, 0), std::max(Height() - inset, 0)};
}

void TZelSimplePanel::ConfigureControl() {
  TZelCustomContainerPanel::ConfigureControl();
  // Only the borderless case needs a config here; a panel with a border keeps what the base class
  // and Ext set up.
  if (IsWeb() && JSComponent() && !FBorder) JSConfig("border", {false});
}

const TClassInfo& TZelSimplePanel::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelSimplePanel>("TZelSimplePanel", TZelCustomContainerPanel::StaticClassInfo())
          .Bool("Border", &TZelSimplePanel::Border, &TZelSimplePanel::SetBorder, false)
          .Build();
  return info;
}

}  // namespace zel
