#include "tests/browser_app/TestServerModule.h"

#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"

namespace zel::testapp {

namespace {

const char kDescription[] = R"(object TestServerModule: TTestServerModule
  Title = 'zelGUI Test Application'
end
)";

// A 1 x 1 icon (one opaque blue pixel): with an icon of its own the page links its favicon, and the
// browser does not go looking for /favicon.ico.
std::string TestIcon() {
  static const unsigned char kIcon[] = {
      0, 0, 1, 0, 1, 0,                                       // icon file, one image
      1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0,      // 1 x 1, 32 bits, 48 bytes at 22
      40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0,       // bitmap header: height doubled
      0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      255, 0, 0, 255,                                          // the pixel (BGRA)
      0, 0, 0, 0};                                             // AND mask row
  return std::string(reinterpret_cast<const char*>(kIcon), sizeof kIcon);
}

}  // namespace

TTestServerModule::TTestServerModule() {
  SetFavicon(TestIcon());
  OnBeforeInit = [this](TComponent*) { ApplyCommandLine(); };
}

const TClassInfo& TTestServerModule::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TTestServerModule>("TTestServerModule", TZelGUIServerModule::StaticClassInfo()).Build();
  return info;
}

std::string TTestServerModule::StoredDescription() const { return kDescription; }

void TTestServerModule::ApplyCommandLine() {
  FSynchronousOperations = CommandLineParam("sync") != "0";
  const int timeoutMs = StrToIntDef(CommandLineParam("sessiontimeout"), 0);
  if (timeoutMs > 0) SetSessionTimeout(timeoutMs);
}

TTestServerModule* TestServerModule() { return dynamic_cast<TTestServerModule*>(ServerModule()); }

}  // namespace zel::testapp
