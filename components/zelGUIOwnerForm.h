// IZelOwnerForm: what a control needs of the form that owns it. A control finds its form by
// walking its owner chain to the first component that implements this interface. The forms layer
// implements it; until then TZelRenderRoot (zelGUIRenderRoot.h) does.
#pragma once

#include <string>

namespace zel {

class TComponent;
class TExtObject;

class IZelOwnerForm {
 public:
  // The form's name: the client registry ("F") its controls are registered in. Empty: the
  // window object's JavaScript name + "_C" is used instead.
  virtual std::string FormName() const = 0;
  // The client object that holds the form's fields (the argument of _gv_).
  virtual TExtObject* FormWindowObject() const = 0;
  // A JS form renders every component it owns and gathers its field values into each event.
  virtual bool IsJSForm() const = 0;
  // The "_fp_" text of an event: the form's posted field values as name=value lines.
  virtual void DistributePostedValues(const std::string& text) = 0;
  // A child was attached, detached or reordered after render: the tab indexes must be recomputed.
  virtual void TabOrderChanged() = 0;
  // A control hands the form a modal result (a button with one, after its OnClick); a form whose
  // window is shown closes on a non-zero value. Forms without windows ignore it.
  virtual void SetModalResult(int) {}
  // A handler of the form or of one of its controls starts or ends (see TZelFormPin).
  virtual void HandlerStarted() {}
  virtual void HandlerEnded() {}

 protected:
  ~IZelOwnerForm() = default;
};

// The nearest owner of component (not component itself) that is a form, or nullptr.
IZelOwnerForm* FindOwnerForm(const TComponent* component);

// Keeps the form of a component whose event is being handled from being freed until the handler
// has finished: a handler may wait in a blocking call while later events (a close of that very
// form among them) are handled, and then go on using its form. Pins nest.
class TZelFormPin {
 public:
  // component: the event's target; a form pins itself, anything else its owner form.
  explicit TZelFormPin(TComponent* component);
  ~TZelFormPin();
  TZelFormPin(const TZelFormPin&) = delete;
  TZelFormPin& operator=(const TZelFormPin&) = delete;

 private:
  IZelOwnerForm* FForm;
};

}  // namespace zel
