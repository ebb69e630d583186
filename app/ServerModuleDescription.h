// The delivered application's stored description of its server module (object ZelServerModule of
// class TZelServerModule): the settings it gives that differ from, or restate, the class defaults.
#pragma once

namespace zel {

extern const char kZelServerModuleDescription[];

}  // namespace zel
