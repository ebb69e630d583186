/*
 * Builds a window whose server-side state can be read from page variables, which its handlers set
 * by writing scripts into the current session's answer. The constructor adds nothing: Build makes
 * the controls and hooks the handlers, so it must run before the window is shown. The show and
 * Ajax event handlers share one routine that publishes the bounds.
 */
#include "tests/browser_app/TestWindowForm.h"

#include <chrono>
#include <string>
#include <thread>

#include "controls/zelButton.h"
#include "jsmodel/ExtThread.h"
#include "platform/components/ClassBuilder.h"

namespace zel::testapp {

TTestWindowForm::TTestWindowForm(TComponent* owner) : TZelForm(owner) {}

const TClassInfo& TTestWindowForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TTestWindowForm>("TTestWindowForm", TZelForm::StaticClassInfo()).Build();
  return info;
}

void TTestWindowForm::Build() {
  SetName("WinForm");
  SetCaption("Probe");
  // SetBounds takes the outer size, so the frame is added: with a frame 10 wide, the window is 310
  // wide and its client area stays 300.
  SetBounds(40, 30, kClientWidth + JSForm().FrameWidth(), kClientHeight + JSForm().FrameHeight());
  auto& foot = NewComponent<TZelControl>(*this, "Ext.Component");
  foot.SetName("Foot");
  foot.SetParent(this);
  foot.SetBounds(0, 0, 100, 30);
  foot.SetAlign(alBottom);
  // "Slow": a handler that takes a while, the window under a load mask meanwhile.
  auto& slow = NewComponent<TZelButton>(*this);
  slow.SetName("Slow");
  slow.SetParent(this);
  slow.SetCaption("Slow");
  slow.SetBounds(10, 10, 75, 25);
  slow.ScreenMask().SetEnabled(true);
  slow.ScreenMask().SetMessage("Working...");
  slow.ScreenMask().SetTarget(this);
  slow.SetOnClick([](TComponent*) {
    // The script is written only after the sleep, so zelSlowDone appears no sooner than the
    // handler's end.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSlowHandlerMs));
    if (TExtThread* session = CurrentSession()) session->JSCode("zelSlowDone=true;");
  });
  OnShow = [this](TComponent*) { PublishBounds(); };
  OnAjaxEvent = [this](TComponent*, const std::string&, TZelStrings&) { PublishBounds(); };
  OnDestroy = [](TComponent*) {
    if (TExtThread* session = CurrentSession()) session->JSCode("zelWinFreed=true;");
  };
}

void TTestWindowForm::PublishBounds() {
  TExtThread* session = CurrentSession();
  // With no current session there is no answer to write into.
  if (!session) return;
  session->JSCode("zelWinBounds={x:" + std::to_string(Left()) + ",y:" + std::to_string(Top()) +
                  ",w:" + std::to_string(Width()) + ",h:" + std::to_string(Height()) +
                  ",cw:" + std::to_string(ClientWidth()) + ",ch:" + std::to_string(ClientHeight()) + "};");
}

}  // namespace zel::testapp
