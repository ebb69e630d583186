/*
 * Runs a form's window from the server: it sends the JavaScript that builds, shows, hides and
 * closes an Ext window (or a full-page viewport), and turns browser events back into calls of the
 * form's handlers. The constructor sets up the client objects, ConfigureControl renders the window
 * with its listeners, and ShowStep puts it on screen, at the latest from AfterRender. Events enter
 * through HandleAjaxEvent, which refuses those the form may not take in its present state. Closing
 * by code, by a modal result or by the user meets in Close, which asks OnClose and then frees or
 * hides the form. The flags FShown, FShownOnce, FHiddenByClient and FCallbackPending carry the
 * state from one step to the next, so the order in which they change matters.
 */
#include "forms/zelGUIJSForm.h"

#include <limits>
#include <string_view>

#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/Abort.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"
#include "session/zelGUIApplication.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {

// Called from the constructor's initializer list, so a wrong owner throws before the constructor
// body uses FForm. Only a web form must have a main module here; for other forms MainModule() may
// be null.
TZelBaseForm* RequireFormOwner(TComponent* owner) {
  auto* form = dynamic_cast<TZelBaseForm*>(owner);
  if (!form) throw EZelComponentError("TZelJSForm Owner must be TZelBaseForm");
  if (form->IsWeb() && !form->MainModule()) throw EZelComponentError("TZelForm Owner must be TZelGUIApplication");
  return form;
}

// The static object is built on the first call and lives until the program ends, so FormThemeProps
// can hand out a reference to it.
const TZelThemeProps& DefaultThemeProps() {
  static const TZelThemeProps props;
  return props;
}

const TZelThemeProps& FormThemeProps(const TZelBaseForm& form) {
  TZelGUIMainModule* module = form.MainModule();
  return module ? module->ThemeProps() : DefaultThemeProps();
}

// The bare name can be pasted into script text built by hand. A null object gives an empty string.
std::string JSNameOf(const TExtObject* object) { return object ? RemoveNameDelimiters(object->FJSName) : std::string(); }

}  // namespace

TZelBaseJSForm::TZelBaseJSForm(TComponent* owner, int windowFlags)
    : TZelContainer(owner, "Ext.window.Window"), FForm(RequireFormOwner(owner)), FWindowFlags(windowFlags) {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  // The stack base is on loan from the main module: the destructor gives it back, and a value of 0
  // or more marks one that is held.
  if (TZelGUIMainModule* module = FForm->MainModule()) FStackBase = module->TakeWindowStackBase();
  // The main form fills the page instead of showing a window when the server says so.
  if (TZelGUIServerModule* server = ServerModule(); server && (windowFlags & zwfMainForm))
    FFullPage = server->MainFormDisplayMode() == mfPage;
  CreateClientObjects();
}

TZelBaseJSForm::~TZelBaseJSForm() {
  TZelGUIMainModule* module = FForm->MainModule();
  if (module && FStackBase >= 0) module->ReleaseWindowStackBase(FStackBase);
  // The module holds a plain pointer to the viewport. It is cleared only while it still points to
  // this one, so a viewport set later by another form stays registered.
  if (module && FViewport && module->PageViewport() == FViewport) module->SetPageViewport(nullptr);
  TExtThread* session = CurrentSession();
  TExtObject* window = Window();
  // No close is sent without a session, for a window the browser has already hidden, or while the
  // first render is still being configured.
  if (!session || !IsWeb() || !window || FHiddenByClient || Configuring()) return;
  if (FFullPage) {
    JSCall("destroy", std::string_view(), FForm->JSComponent());
  } else {
    // Clearing the flag first makes the guard of the beforeclose listener return early, so this
    // close is not reported back to a form that is being destroyed.
    JSAssign("retfalse.beforeclose", {false}, window);
    JSCall("close", std::string_view(), window);
  }
  // The close destroys the client window and everything in it: nothing more is sent for it.
  for (size_t i = JSObjects().Count(); i-- > 0;)
    if (TExtObject* object = JSObjects().Take(i)) object->Free(false);
}

const TClassInfo& TZelBaseJSForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelBaseJSForm>("TZelBaseJSForm", TZelContainer::StaticClassInfo()).Build();
  return info;
}

// Each form has two client objects: the window is this control's own, the panel belongs to the
// form. The panel sits inside the window, or stands without it in full-page mode.
TExtObject* TZelBaseJSForm::Window() const { return JSComponent(); }
TExtObject* TZelBaseJSForm::FormPanel() const { return FForm->JSComponent(); }

// Construction of the client objects: the window with its veto object, the form panel's settings,
// the page-wide registrations of the first window.
void TZelBaseJSForm::CreateClientObjects() {
  TExtObject* window = Window();
  TExtObject* panel = FormPanel();
  TExtThread* session = CurrentSession();
  if (!IsWeb() || !window || !panel || !session) return;
  // The flags in retfalse steer the beforeclose listener. While the object is empty, a close is
  // not reported; ShowStep sets the flag once the window is on screen.
  JSConfig("retfalse", "{}", window);
  JSConfig("border", {false}, panel);
  JSConfig("tabItems", "new Ext.util.MixedCollection()", panel);
}

// --- Settings -------------------------------------------------------------------------------------

void TZelBaseJSForm::SetCaption(const std::string& value) {
  FCaption = value;
  // While the window is still being configured, storing the caption is enough, because
  // RenderWindow writes it as the title.
  if (!IsWeb() || Configuring() || !Window()) return;
  // An empty caption goes out as a non-breaking space, so the title text is never empty.
  // RenderWindow does the same.
  JSCall("setTitle", {value.empty() ? std::string("&#160;") : value}, Window());
}

void TZelBaseJSForm::SetFreeOnClose(bool value) {
  // An unchanged value must stop here, otherwise the hide listener below would be added a second
  // time.
  if (FFreeOnClose == value) return;
  FFreeOnClose = value;
  // Before the render only the flag counts: RenderWindow picks the close action and the hide
  // listener from it.
  if (!IsWeb() || Configuring() || !Window() || FFullPage) return;
  JSAssign("closeAction", {std::string(value ? "destroy" : "hide")}, Window());
  // A window that only hides reports its client-side hide.
  const TZelJSEvent hide = TZelJSEvent::Of<&TZelBaseJSForm::EvHide>(this);
  if (value)
    JSRemoveEvent("hide", hide, Window());
  else
    JSAddEvent("hide", {"this", "%0.nm"}, nullptr, hide, Window());
}

void TZelBaseJSForm::SetScript(const std::vector<std::string>& value) {
  FScript = value;
  // The lines are only stored here. The flag tells the first ShowStep to send them as one script.
  FScriptChanged = true;
}

// Gives what the frame adds to the client width, left and right sides together: a border of 5
// gives 10. A full page has no frame and gives 0.
int TZelBaseJSForm::FrameWidth() const {
  if (FFullPage) return 0;
  const TZelThemeProps& theme = FormThemeProps(*FForm);
  if (FBorderStyle == bsNone) return 2 * theme.BorderlessBorderWidth;
  return 2 * theme.WindowBorderWidth;
}

// Header and bottom border differ, so they are added rather than doubled: a header of 36 and a
// bottom border of 5 give 41.
int TZelBaseJSForm::FrameHeight() const {
  if (FFullPage) return 0;
  const TZelThemeProps& theme = FormThemeProps(*FForm);
  if (FBorderStyle == bsNone) return theme.BorderlessBorderTop + theme.BorderlessBorderBottom;
  return theme.WindowHeaderHeight + theme.WindowBottomBorder;
}

// --- Show, hide, close ----------------------------------------------------------------------------

void TZelBaseJSForm::Show(bool modal) {
  // A result left from an earlier showing would otherwise be handed to the callback when this
  // showing closes without a new one.
  FModalResult = 0;
  FModalLevel = kNoModalLevel;
  FShowRequested = true;
  // A window closed but not yet freed (its modal caller still runs) is shown again as it is.
  if (TZelGUIMainModule* module = FForm->MainModule()) module->CancelRelease(*FForm);
  ShowStep(modal);
}

// Shared by Show and AfterRender. During configuration it only notes the modal flag and leaves the
// showing to AfterRender; on a form already shown it changes nothing but FModalRequested.
void TZelBaseJSForm::ShowStep(bool modal) {
  FModalRequested = modal;
  if (Configuring()) {
    // The first render shows the window with the remembered modal flag.
    if (modal && Window()) JSConfig("modal", {true}, Window());
    return;
  }
  if (FShown) return;
  FForm->RunHandler(FForm->OnBeforeShow);
  TZelControl::SetVisible(true);
  TExtObject* window = Window();
  TExtObject* panel = FormPanel();
  if (FFullPage) {
    // With client alignment the panel joins the viewport, whose fit layout sizes it. Otherwise, or
    // when this form made no viewport, the panel is rendered straight into the document body.
    if (FForm->EffectiveAlignment() == zelAlignmentClient && FViewport)
      JSCall("add", {panel}, FViewport);
    else
      JSCall("render", std::string_view("document.body"), panel);
    CurrentSession()->JSCode("_saf_(" + JSNameOf(panel) + ");");
  } else if (window) {
    // Ext JS 6.2 windows have no setter: the flag is read when the window comes to the front.
    if (modal && !Configuring()) JSAssign("modal", {true}, window);
    JSCall("show", FAnimate ? std::string_view("document.body") : std::string_view(), window);
    // From here on the beforeclose listener passes a close by the user to the server, where Close
    // decides about it. Hide and the destructor clear the flag again.
    JSAssign("retfalse.beforeclose", {true}, window);
    CurrentSession()->JSCode("_axy_(" + JSNameOf(window) + ");");
  }
  // Kept in a local because FShownOnce is set a few lines below, while the icon, the script and
  // the maximizing still need to know whether this is the first showing.
  const bool first = !FShownOnce;
  // The form's screen mask covers the window until it is first activated.
  if (first && FForm->ScreenMask().Enabled()) CurrentSession()->JSCode("_shm_(" + MaskTargetName() + ",false,true);");
  FShownOnce = true;
  if (first && FWindowState == wsMaximized && !FFullPage && window) JSCall("maximize", std::string_view(), window);
  FForm->RunHandler(FForm->OnShow);
  if (first) SendIcon();
  if (first && FScriptChanged) {
    FScriptChanged = false;
    std::string code;
    for (const std::string& line : FScript) code += line + "\n";
    if (!code.empty()) CurrentSession()->JSCode(code.back() == ';' ? code : code + ";");
  }
  // Set only after OnBeforeShow and OnShow have run, so a modal result assigned in these handlers
  // is stored but does not close the form, as SetModalResult tests this flag.
  FShown = true;
  // An answer still owed from an earlier showing is dropped here; Close raises the flag again for
  // this one.
  FCallbackPending = false;
  if (TZelGUIMainModule* module = FForm->MainModule()) FShowStamp = module->NextShowStamp();
}

void TZelBaseJSForm::Hide() {
  if (!IsWeb()) return;
  // Cleared before the window is hidden, so that hiding from the server is not reported back as a
  // close by the user.
  if (!Configuring() && Window() && !FFullPage) JSAssign("retfalse.beforeclose", {false}, Window());
  // A window the browser has hidden itself needs no second hide, and a full page has no window to
  // hide.
  if (!FHiddenByClient && !FFullPage) TZelControl::SetVisible(false);
  // A hide event arriving after this is ignored, because EvHide returns when the form is not
  // shown.
  FShown = false;
}

void TZelBaseJSForm::ApplyVisible(bool visible) {
  // The show step shows the window itself.
  if (!visible && JSComponent()) JSCall("hide", std::string_view());
}

void TZelBaseJSForm::SetModalResult(int value) {
  // Stored before Close runs, since Close copies it for the callback. Zero means no result and
  // leaves the form open.
  FModalResult = value;
  if (value != 0 && FShown) Close();
}

void TZelBaseJSForm::Close() {
  FModalLoopRunning = false;  // every close request ends a waiting ShowModal, even one refused
  // Stops re-entry: an OnClose handler that calls Close or sets a modal result comes back here and
  // returns at once.
  if (FClosing) return;
  FClosing = true;
  // Hiding is the default, so a form without an OnClose handler closes.
  TCloseAction action = caHide;
  // A form that is not shown skips OnClose and owes no callback, but is still freed or hidden
  // below.
  if (FShown) {
    FCallbackPending = true;
    if (FForm->OnClose) {
      try {
        FForm->OnClose(FForm, action);
      } catch (const ESessionEnded&) {
        // The end of the session must reach the caller, so the guard is lifted before the
        // exception goes on. An abort or an ordinary error ends here instead, and closing
        // continues with the action as the handler left it.
        FClosing = false;
        throw;
      } catch (const EAbort&) {
      } catch (const std::exception& e) {
        FForm->ReportError(e);
      }
    }
    if (action != caNone) FForm->CloseRules();
    // The close is refused: the form stays shown, and the result returns to 0 so that it does not
    // count at a later close.
    if (action == caNone) {
      FModalResult = 0;
      FClosing = false;
      return;
    }
    FShown = false;
  }
  // The callback receives this copy, so a later change of FModalResult does not alter the answer.
  FCloseModalResult = FModalResult;
  // Main and login forms are freed on close whatever FreeOnClose says.
  const bool freeOnClose = FFreeOnClose || (FWindowFlags & (zwfMainForm | zwfLoginForm));
  FClosing = false;
  if (freeOnClose) {
    TZelGUIMainModule* module = FForm->MainModule();
    // During a request or a running handler, methods of the form are still on the call stack, so
    // freeing it now would destroy objects they return to. The module does it later.
    if (module && (IsAjaxRequest() || FForm->HandlerRunning()))
      module->ReleaseLater(*FForm);
    else
      FreeComponent(FForm);
    // The form may be gone at this point, so no member may be touched after the branch above.
    return;
  }
  Hide();
  // Reset only after Hide, which reads the flag to decide whether a hide has to be sent.
  FHiddenByClient = false;
  FirePendingCallback();
}

void TZelBaseJSForm::FirePendingCallback() {
  if (!FCallbackPending) return;
  // Cleared before the call, so a callback that leads back here does not fire twice.
  FCallbackPending = false;
  if (FCallback) {
    // Calling a copy keeps the function object alive even if the callback replaces FCallback or
    // frees the form.
    TZelModalResultEvent callback = FCallback;
    callback(FForm, FCloseModalResult);
  }
}

void TZelBaseJSForm::QueueOrAlert(const std::string& message) {
  TExtThread* session = CurrentSession();
  // Without a rendered page or a session there is nowhere to show the message. It waits in the
  // queue until AfterRender sends it.
  if (Configuring() || !session) {
    FQueuedMessages.push_back(message);
    return;
  }
  session->JSCode("alert(" + QuoteJS(message) + ");");
}

// --- Rendering ------------------------------------------------------------------------------------

void TZelBaseJSForm::ConfigureControl() {
  TZelContainer::ConfigureControl();
  RenderWindow();
}

void TZelBaseJSForm::RenderWindow() {
  TExtObject* window = Window();
  TExtObject* panel = FormPanel();
  TExtThread* session = CurrentSession();
  if (!IsWeb() || !window || !panel || !session) return;
  const bool first = FWindowFlags & zwfFirstWindow;
  const bool main = FWindowFlags & zwfMainForm;

  if (!FFullPage) {
    // The panel is the window's only content added here, and the fit layout below stretches it
    // over the whole client area.
    if (TExtContainer* inner = InnerContainer()) inner->Add({panel});
    JSConfig("layout", {std::string("fit")}, window);
    // An Ext window closes on Escape by default; the empty function switches that off.
    JSConfig("onEsc", "Ext.emptyFn", window);
    JSConfig("zelFMask", "{beforeclose:true}", window);
    JSConfig("closeAction", {std::string(FFreeOnClose ? "destroy" : "hide")}, window);
    using E = TZelJSEvent;
    // The script text is a guard run in the browser: unless retfalse.beforeclose is true it
    // returns before anything is sent. Closes started by the server clear the flag first and so do
    // not come back as events.
    JSAddEvent("beforeclose", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvBeforeClose>(this),
               "if(!P0.retfalse||!P0.retfalse.beforeclose)return", window);
    JSAddEvent("activate", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvActivate>(this), "_saf_(P0)",
               window);
    JSAddEvent("deactivate", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvDeactivate>(this), window);
    // Must agree with SetFreeOnClose, which adds or removes this same listener when the property
    // changes after the render.
    if (!FFreeOnClose)
      JSAddEvent("hide", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvHide>(this), window);
    JSAddListener("deactivate", JSFunction("f", "_sdf_(f);"), window);
    if (FFormStyle == fsStayOnTop) JSConfig("alwaysOnTop", {true}, window);
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter) {
      // A screen width of 0 means the size is not known yet, and the position stays as set. On a
      // 1280 by 800 screen a 320 by 240 window goes to 480, 280.
      if (TZelGUIApplication* app = CurrentApplication(); app && app->ScreenWidth() > 0)
        SetBounds((app->ScreenWidth() - Width()) / 2, (app->ScreenHeight() - Height()) / 2, Width(), Height());
    }
    RenderBorder();
    RenderConfinement();
    RenderPlacement();
    // With server alignment the server places the controls, so it has to hear of size and position
    // changes. With client alignment these listeners are left out.
    if (FForm->EffectiveAlignment() == zelAlignmentServer) {
      JSAddEvent("resize", {"this", "%0.nm", "w", "%1", "h", "%2"}, nullptr,
                 E::Of<&TZelBaseJSForm::EvResize>(this), window);
      JSAddEvent("move", {"this", "%0.nm", "x", "%1", "y", "%2"}, nullptr, E::Of<&TZelBaseJSForm::EvMove>(this),
                 window);
      JSAddEvent("maximize", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvMaximize>(this), window);
      JSAddEvent("minimize", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvMinimize>(this), window);
      // Restoring shares the handler of maximizing, because both change the size and need the same
      // bookkeeping.
      JSAddEvent("restore", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvMaximize>(this), window);
    }
    JSConfig("title", {FCaption.empty() ? std::string("&#160;") : FCaption}, window);
  } else {
    using E = TZelJSEvent;
    // A full page has no window to activate, so the first rendering of the panel stands in for it
    // and leads to Activate.
    JSAddEvent("afterrender", {"this", "%0.nm"}, nullptr, E::Of<&TZelBaseJSForm::EvActivate>(this), panel);
    JSConfig("width", {std::string("100%")}, panel);
    JSConfig("height", {std::string("100%")}, panel);
  }
  if (main || first) session->JSCode("zelVars._mFrm_=" + JSNameOf(panel) + ";");
  if (first) {
    // The browser answers with a cinfo event, whose ci value HandleAjaxEvent passes to the
    // application.
    JSCallGlobal("ajaxRequest", {window, std::string("cinfo"), JSObject("ci:_gci_()")}, window);
  }
  if (main) RenderViewport();
  RenderKeys();
  if (FStackBase >= 0 && !FFullPage) JSConfig("zelStackBase", {FStackBase}, window);
  if (FForm->AutoScroll()) JSConfig("autoScroll", {true}, panel);
  if (first) JSCallGlobal("showBrowserWarning",
                          {std::string("Your browser is not supported.<br />You may experience compatibility issues.")},
                          window);
}

void TZelBaseJSForm::RenderBorder() {
  TExtObject* window = Window();
  // Dialogs get both buttons switched off in the switch below, and a borderless window has no
  // header to carry them.
  if (FBorderStyle != bsNone && FBorderStyle != bsDialog) {
    JSConfig("maximizable", {FBorderIcons.Contains(biMaximize)}, window);
    JSConfig("minimizable", {FBorderIcons.Contains(biMinimize)}, window);
  }
  if (!FBorderIcons.Contains(biSystemMenu)) JSConfig("closable", {false}, window);
  if (!FMovable) JSConfig("draggable", {false}, window);
  switch (FBorderStyle) {
    case bsNone:
      JSConfig("header", {false}, window);
      JSConfig("border", {false}, window);
      JSConfig("resizable", {false}, window);
      break;
    case bsSingle: JSConfig("resizable", {false}, window); break;
    case bsSizeable: JSConfig("resizable", {true}, window); break;
    case bsDialog:
      JSConfig("resizable", {false}, window);
      JSConfig("maximizable", {false}, window);
      JSConfig("minimizable", {false}, window);
      break;
    default: break;
  }
}

void TZelBaseJSForm::RenderViewport() {
  TExtThread* session = CurrentSession();
  TZelGUIMainModule* module = FForm->MainModule();
  auto* viewport = new TExtContainer();
  viewport->JSCreate("Ext.container.Viewport");
  JSHackObject(viewport);
  // Entered among this control's client objects, so the destructor's loop can free it with the
  // others. FViewport is only a second pointer to it.
  JSObjects().Entry("viewport").Object = viewport;
  FViewport = viewport;
  if (module) module->SetPageViewport(viewport);
  if (FFullPage) {
    // A fit layout makes the single panel fill the page. With server alignment the form takes its
    // size from EvViewportResize instead.
    JSConfig("layout", {std::string(FForm->EffectiveAlignment() == zelAlignmentClient ? "fit" : "border")}, viewport);
    JSConfig("style", {std::string("background:none")}, viewport);
  } else {
    JSConfig("layout", {std::string("border")}, viewport);
    JSConfig("autoScroll", {true}, viewport);
    JSConfig("style", {PageBackgroundStyle()}, viewport);
  }
  session->JSCode("zelVars._vport=" + JSNameOf(viewport) + ";");
  // Fixes the separators for the whole page, so that 1234.5 in a thousands format reads 1,234.5
  // whatever the locale would choose.
  session->JSCode("Ext.util.Format.decimalSeparator=\".\";");
  session->JSCode("Ext.util.Format.thousandSeparator=\",\";");
  using E = TZelJSEvent;
  JSAddEvent("resize", {"this", "%0.nm", "w", "%1", "h", "%2"}, nullptr, E::Of<&TZelBaseJSForm::EvViewportResize>(this),
             viewport);
}

// The page behind the windows: the server's background colour and the main module's picture.
std::string TZelBaseJSForm::PageBackgroundStyle() const {
  TZelGUIServerModule* server = ServerModule();
  // Without a server module the page is white. The picture is appended only when the main module
  // gives a URL.
  std::string style = "background:" + ColorToCSS(server ? server->BGColor() : clWhite) + ";";
  TZelGUIMainModule* module = FForm->MainModule();
  if (const std::string url = module ? module->BackgroundURL() : std::string(); !url.empty())
    style += "background-image: url(" + url + ")";
  return style;
}

// An fsMDIChild window of an fsMDIForm main form stays inside the main form's client area.
void TZelBaseJSForm::RenderConfinement() {
  // A true answer has to mean that the main module and its main form exist, as both are used
  // directly below.
  if (!FForm->ConfinedToMainForm()) return;
  TZelBaseForm* main = FForm->MainModule()->MainFormInstance();
  TExtObject* window = Window();
  JSConfig("constrain", {true}, window);
  JSConfig("constrainTo", std::string_view(JSNameOf(main->JSForm().FormPanel()) + ".getEl()"), window);
  JSCall("add", {window}, main->JSForm().Window());
}

// A window placed into a container (the form's SetParent): a container laying its children out
// on the client takes it into its layout, and it becomes the active form when shown.
void TZelBaseJSForm::RenderPlacement() {
  auto* parent = dynamic_cast<TZelContainer*>(Parent());
  if (!parent || parent->EffectiveAlignment() != zelAlignmentClient) return;
  TExtObject* window = Window();
  // A window that does not float is laid out by its container like any other child.
  JSConfig("floating", {false}, window);
  JSAddListener("show", JSFunction("P0", "_saf_(P0);"), window);
}

void TZelBaseJSForm::IconChanged() {
  // Before the first showing there is nothing to update: ShowStep sends the icon then.
  if (FShownOnce) SendIcon();
}

void TZelBaseJSForm::SendIcon() {
  if (FFullPage || !IsWeb() || !Window() || !CurrentSession()) return;
  const std::string url = FForm->IconURL();
  if (!url.empty()) JSCall("setIcon", {url}, Window());
}

std::string TZelBaseJSForm::MaskTargetName() const { return JSNameOf(FForm->MaskTargetObject()); }

std::string TZelBaseJSForm::DocumentKeyObject() const {
  TZelGUIMainModule* module = FForm->MainModule();
  if (!module) return "{}";
  const TZelDocumentKeyOptions keys = module->DocumentKeyOptions();
  std::string text;
  if (keys.Contains(dkDisableBackSpace)) text += "BS:true,";
  if (keys.Contains(dkDisableTab)) text += "tab:true,";
  if (keys.Contains(dkDisableESC)) text += "ESC:true,";
  if (keys.Contains(dkDisableF5)) text += "F5:true,";
  if (keys.Contains(dkDisableAll)) text += "all:true,";
  if (module->BrowserOptions().Contains(boDisableMouseRightClick)) text += "rClick:true,";
  // Each option ends in a comma, so the last one is cut off. Tab and F5 disabled give
  // "{tab:true,F5:true}", and no option at all gives "{}".
  if (!text.empty()) text.pop_back();
  return "{" + text + "}";
}

void TZelBaseJSForm::RenderKeys() {
  TExtThread* session = CurrentSession();
  TZelGUIMainModule* module = FForm->MainModule();
  TExtObject* panel = FormPanel();
  // These settings hold for the whole page, so only the first window sends them.
  if (FWindowFlags & zwfFirstWindow) {
    session->JSCode("_cwk_();");
    session->JSCode("_dko_(" + DocumentKeyObject() + ");");
  }
  if (module) {
    // The main module's keys become the page-wide setting only when this form has none of its own.
    // A form's own keys go to its panel further down.
    if (!FNavigateKeys.Enabled() && module->NavigateKeys().Enabled())
      session->JSCode("zelVars.gNavigate=" + module->NavigateKeys().ToJson() + ";");
    if (!FMonitoredKeys.Enabled() && module->MonitoredKeys().Enabled())
      session->JSCode("zelVars.mKeys=" + module->MonitoredKeys().ToJson() + ";");
  }
  if (FNavigateKeys.Enabled()) JSConfig("gNavigate", std::string_view(FNavigateKeys.ToJson()), panel);
  if (FMonitoredKeys.Enabled()) JSConfig("mKeys", std::string_view(FMonitoredKeys.ToJson()), panel);
  if (FKeyPreview) JSAssign("keyprv", {true}, panel);
}

void TZelBaseJSForm::AfterRender() {
  TZelContainer::AfterRender();
  // A window never shown explicitly still appears at the end of the event that created it.
  if (!FShownOnce) ShowStep(FModalRequested);
  std::vector<std::string> queued;
  // The queue is emptied into a local first, because QueueOrAlert may append to FQueuedMessages
  // again while this loop runs.
  queued.swap(FQueuedMessages);
  for (const std::string& message : queued) QueueOrAlert(message);
  // Comes last, so OnReady finds the form already shown and the waiting messages sent.
  FForm->RunHandler(FForm->OnReady);
}

// --- Client events --------------------------------------------------------------------------------

// The window's own events and the answers the server waits for reach the form whatever its state
// (a hidden window still closes, moves and takes the answer of its box); any other event (keys,
// activation, submit, the application's own) only while the form is shown and enabled.
bool TZelBaseJSForm::CanHandleEvent(const std::string& eventName) const {
  static constexpr std::string_view kAlways[] = {
      "beforeclose", "hide", "deactivate", "move", "resize", "maximize", "minimize", "restore",  // the window
      "callback", "promptcallback",                                                             // its boxes
      "cinfo", "bclose", "data", "load"};
  for (std::string_view name : kAlways)
    if (SameText(eventName, name)) return true;
  return FForm->ShownAndEnabled();
}

void TZelBaseJSForm::HandleAjaxEvent(TExtObject* object, const std::string& eventName) {
  // The refusal comes before any parameter is read, so a refused event reaches no handler of the
  // form.
  if (!CanHandleEvent(eventName)) return RefuseEvent(eventName);
  const TZelFormPin pin(FForm);  // answer callbacks run before the control's own event scope
  TExtThread* session = CurrentSession();
  TZelStrings params = TZelStrings::FromLines(session ? session->FParams : std::vector<std::string>{});
  if (SameText(eventName, "bclose")) {
    BrowserClosed();
    // The session is about to expire, so the container no longer gets this event.
    return;
  }
  if (SameText(eventName, "cinfo")) {
    const std::string info = params.Values("ci");
    if (TZelGUIApplication* app = CurrentApplication(); app && !info.empty()) app->SetClientInfo(info);
  } else if (SameText(eventName, "keydown") || SameText(eventName, "keyup")) {
    auto& handler = SameText(eventName, "keydown") ? FForm->OnKeyDown : FForm->OnKeyUp;
    uint16_t key = static_cast<uint16_t>(params.GetParam("key").AsInteger());
    TShiftState shift = TShiftState::FromBits(static_cast<uint64_t>(params.GetParam("shift").AsInteger()));
    if (handler) handler(FForm, key, shift);
  } else if (SameText(eventName, "keypress")) {
    const std::string key = params.Values("key");
    // An empty parameter reaches the handler as a zero character.
    char c = key.empty() ? '\0' : key[0];
    if (FForm->OnKeyPress) FForm->OnKeyPress(FForm, c);
  } else if (SameText(eventName, "submit")) {
    FForm->RunHandler(FForm->OnSubmit);
  } else if (SameText(eventName, "cancel")) {
    FForm->RunHandler(FForm->OnCancel);
  } else if (SameText(eventName, "callback") || SameText(eventName, "promptcallback")) {
    // A false answer ends the event here, and the container does not see it.
    if (!TakeDialogAnswer(eventName, params)) return;
  }
  // Apart from the early returns above, events that had a branch of their own also go on to the
  // container.
  TZelContainer::HandleAjaxEvent(object, eventName);
}

// The browser left the page: the main module hears of it, then the session times out now (also
// when its handler fails).
void TZelBaseJSForm::BrowserClosed() {
  TZelGUIMainModule* module = FForm->MainModule();
  if (module && module->OnBrowserClose) {
    try {
      module->OnBrowserClose(module);
    } catch (const ESessionEnded&) {
      // The session is already ending, so this path leaves without setting the expiry below.
      throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      FForm->ReportError(e);
    }
  }
  if (auto* session = dynamic_cast<TZelGUISession*>(CurrentSession())) session->ExpireIn(0);
}

void TZelBaseJSForm::DoAjaxEvent(const std::string& eventName, TZelStrings& params) {
  if (FForm->OnAjaxEvent) FForm->OnAjaxEvent(FForm, eventName, params);
}

// The user's wish to close takes the same way as a close from code, so OnClose can still refuse
// it.
void TZelBaseJSForm::EvBeforeClose(TExtObject*, const std::string&, TZelStrings*) { Close(); }

void TZelBaseJSForm::EvHide(TExtObject*, const std::string&, TZelStrings*) {
  // Hide clears FShown on the server first, so the echo of a hide sent from here stops at this
  // line. Only a hide that began in the browser goes on.
  if (!FShown) return;
  // Set before Close, so that Hide does not send the hide again and the destructor does not send a
  // close.
  FHiddenByClient = true;
  Close();
}

void TZelBaseJSForm::EvActivate(TExtObject*, const std::string&, TZelStrings*) { Activate(); }

void TZelBaseJSForm::Activate() {
  // The block runs at the first activation only, while OnActivate below runs each time.
  if (!FActivatedOnce) {
    FActivatedOnce = true;
    // Only a control that already has a client object can take the focus.
    if (auto* control = dynamic_cast<TZelControl*>(FActiveControl); control && control->JSComponent())
      JSCall("focus", std::string_view(), control->JSComponent());
    // Takes away the mask that the first ShowStep laid over the window.
    if (FForm->ScreenMask().Enabled()) CurrentSession()->JSCode("_hde_(" + MaskTargetName() + ",true);");
    // Makes the browser report the viewport's size as if it had just changed. The event arrives in
    // EvViewportResize, which gives OnScreenResize the initial size.
    if ((FWindowFlags & zwfMainForm) && FViewport)
      CurrentSession()->JSCode("ajaxRequest(" + JSNameOf(FViewport) + ",\"resize\",[\"w=\"+" + JSNameOf(FViewport) +
                               ".getWidth(),\"h=\"+" + JSNameOf(FViewport) + ".getHeight()]);");
    // A message box opened before this window would otherwise lie behind it.
    CurrentSession()->JSCode("if(Ext.Msg.isVisible())Ext.Msg.toFront();");
  }
  FForm->RunHandler(FForm->OnActivate);
}

void TZelBaseJSForm::EvDeactivate(TExtObject*, const std::string&, TZelStrings*) {
  FForm->RunHandler(FForm->OnDeactivate);
}

// The user resized the window: its size is taken without being sent back; the form panel and the
// controls follow on the server.
void TZelBaseJSForm::EvResize(TExtObject*, const std::string&, TZelStrings* params) {
  if (!params) return;
  const int w = params->GetParam("w").AsClientSize();
  const int h = params->GetParam("h").AsClientSize();
  // A report with a zero side is ignored, and the last real size stays.
  if (w == 0 || h == 0) return;
  // EvMaximize asks for this when it ran before the new size was known; this event then brings
  // that size.
  if (FRememberNextResize) {
    FMaximizeSize = {0, 0, w, h};
    FRememberNextResize = false;
  }
  // Read before TakeClientBounds overwrites them, because OnResize receives the old size.
  const int oldWidth = Width(), oldHeight = Height();
  FForm->TakeClientBounds(Left(), Top(), w, h);
  if (FForm->OnResize) FForm->OnResize(FForm, oldWidth, oldHeight);
}

void TZelBaseJSForm::EvMove(TExtObject*, const std::string&, TZelStrings* params) {
  if (!params) return;
  const int x = params->GetParam("x").AsClientPosition();
  const int y = params->GetParam("y").AsClientPosition();
  FForm->TakeClientBounds(x, y, Width(), Height());
}

void TZelBaseJSForm::EvMaximize(TExtObject*, const std::string&, TZelStrings*) {
  // Tells whether the new size has already arrived. If the remembered size is 1280 by 720 and the
  // form now has 320 by 240, the children are realigned and the new size is remembered. If both
  // are still 1280 by 720, the resize is yet to come, and the flag makes EvResize remember it.
  if (FMaximizeSize.Width != Width() || FMaximizeSize.Height != Height()) {
    RealignOwnChildren();
    FMaximizeSize = {0, 0, Width(), Height()};
  } else {
    FRememberNextResize = true;
  }
}

// Minimizing changes nothing on the server; the body is empty because RenderWindow registers a
// handler for the event.
void TZelBaseJSForm::EvMinimize(TExtObject*, const std::string&, TZelStrings*) {}

void TZelBaseJSForm::EvViewportResize(TExtObject*, const std::string&, TZelStrings* params) {
  if (!params) return;
  const int w = params->GetParam("w").AsClientSize();
  const int h = params->GetParam("h").AsClientSize();
  // Runs before the form takes the new size, and for windowed main forms as well.
  if (FForm->OnScreenResize) FForm->OnScreenResize(FForm, w, h);
  // Only a full page laid out by the server follows the viewport. A report of 0 by 0 is ignored,
  // so the form does not collapse.
  if (FFullPage && FForm->EffectiveAlignment() == zelAlignmentServer && w + h != 0)
    FForm->TakeClientBounds(0, 0, w, h);
}

// --- TZelJSForm -----------------------------------------------------------------------------------

TZelJSForm::TZelJSForm(TComponent* owner, int windowFlags) : TZelBaseJSForm(owner, windowFlags) {}

// Names TZelBaseJSForm as the parent, so what is registered there holds for this class too.
const TClassInfo& TZelJSForm::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelJSForm>("TZelJSForm", TZelBaseJSForm::StaticClassInfo()).Build();
  return info;
}

}  // namespace zel
