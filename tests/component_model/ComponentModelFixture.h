// A session with one form ("Form1", 400 x 300; a TZelRenderRoot unless a test needs a form of its
// own) for the tests of the component model and of the controls, and the steps of its life: the
// first render, the next event, a later render.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/zelGUIRenderRoot.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel::test {

template <class TForm>
class TFormFixture : public ::testing::Test {
 protected:
  TFormFixture() : scope(&session) {
    session.FParams = {"SCRIPT_NAME=/app"};
    form = &NewComponent<TForm>(owner);
    form->SetName("Form1");
    form->SetBounds(0, 0, 400, 300);
  }

  // What the browser receives; every answer must also compile.
  std::string Answer() {
    std::string text = session.CleanResponse();
    ExpectValidJS(text);
    return text;
  }
  // The form's render pass and its answer.
  std::string Render() {
    RenderForm(*form);
    return Answer();
  }
  // The next event arrives (an Ajax request with these parameters): an empty answer, and the
  // bounds sent so far count as sent.
  void NextEvent(std::vector<std::string> params = {}) {
    session.Response.Clear();
    session.FIsAjax = true;
    session.FParams = {"SCRIPT_NAME=/app"};
    for (std::string& p : params) session.FParams.push_back(std::move(p));
    form->SnapshotBounds();
  }

  // A control owned by the form, parented to parent.
  TZelControl& AddControl(const std::string& name, TControl* parent, std::string_view extClass = "Ext.Component") {
    auto& control = NewComponent<TZelControl>(*form, extClass);
    control.SetName(name);
    control.SetParent(parent);
    return control;
  }
  template <class T>
  T& AddContainer(const std::string& name, TControl* parent) {
    auto& container = NewComponent<T>(*form);
    container.SetName(name);
    container.SetParent(parent);
    return container;
  }
  static TZelBounds Bounds(const TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }
  // The JavaScript name of the control's main object as the answer shows it.
  static std::string ObjectName(const TZelControl& c) { return RemoveNameDelimiters(c.JSComponent()->FJSName); }

  TExtThread session;
  TSessionScope scope;
  TComponent owner;  // frees the form (and its controls) while the session is still current
  TForm* form;
};

using ComponentModelTest = TFormFixture<TZelRenderRoot>;

}  // namespace zel::test
