/*
 * Registers ten control classes in one call, each passed as a template argument, so a new control
 * needs its full type included here and a RegisterClass line of its own.
 */
#include "controls/zelStandardControls.h"

#include "controls/zelButton.h"
#include "controls/zelEdit.h"
#include "controls/zelFileUpload.h"
#include "controls/zelGroupBox.h"
#include "controls/zelImageList.h"
#include "controls/zelLabel.h"
#include "controls/zelPanel.h"

namespace zel {

void RegisterStandardControls() {
  RegisterClass<TZelButton>();
  RegisterClass<TZelLabel>();
  RegisterClass<TZelEdit>();
  RegisterClass<TZelPanel>();
  RegisterClass<TZelSimplePanel>();
  RegisterClass<TZelGroupBox>();
  RegisterClass<TZelImageList>();
  RegisterClass<TZelAction>();
  RegisterClass<TZelScreenMask>();
  RegisterClass<TZelFileUpload>();
}

}  // namespace zel
