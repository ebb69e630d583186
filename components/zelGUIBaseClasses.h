// The two roots of the framework's components: TZelGUIBaseComponent (non-visual, on the platform's
// TComponent) and TZelGUIBaseControl (visual, on the platform's TControl). Both record at
// construction whether they are web instances: only a web instance creates client objects and
// emits JavaScript. A web instance is one constructed while a session is current on the thread
// and the process-wide design flag is off; every other instance stays a plain platform object
// (the server never relies on those, so they get no desktop companion).
#pragma once

#include "components/zelGUIFont.h"
#include "platform/components/Component.h"
#include "platform/components/Control.h"

namespace zel {

// The process-wide design flag: while it is on, new components are never web instances (tools
// that read or write descriptions without a browser set it). Off by default.
bool DesignMode();
void SetDesignMode(bool on);
// Whether a component constructed now on this thread is a web instance.
bool IsWebContext();

class TZelGUIBaseComponent : public TComponent {
 public:
  explicit TZelGUIBaseComponent(TComponent* owner);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool IsWeb() const { return FIsWeb; }
  bool IsNotWeb() const { return !FIsWeb; }

 private:
  const bool FIsWeb;
};

// Its font is a TZelFont: it records what changed since the control last sent it.
class TZelGUIBaseControl : public TControl {
 public:
  explicit TZelGUIBaseControl(TComponent* owner);

  TZelFont& WebFont() { return static_cast<TZelFont&>(Font()); }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool IsWeb() const { return FIsWeb; }
  bool IsNotWeb() const { return !FIsWeb; }

 private:
  const bool FIsWeb;
};

}  // namespace zel
