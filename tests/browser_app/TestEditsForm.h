// A test-only form window of edits, reachable at "/?form=edits": Name (plain), Code (mask 99-99),
// Secret (password), Echo (read-only), and the button Send. Send publishes what the server read
// from the fields (page variable zelEditsSeen: name, code, secret, each as the server's Text) and
// sets Echo to "Hello " + Name, a value set by the server.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel::testapp {

class TTestEditsForm : public TZelForm {
 public:
  static constexpr const char* kQueryValue = "edits";

  explicit TTestEditsForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Caption, bounds and controls, once the window half exists.
  void Build();

 protected:
  bool LoadsDescription() const override { return false; }

 private:
  void SendClick(TComponent*);
};

}  // namespace zel::testapp
