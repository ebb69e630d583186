// Registers the standard controls by class name, so descriptions can create them. The application
// and the tests call it once at start-up.
#pragma once

namespace zel {

void RegisterStandardControls();

}  // namespace zel
