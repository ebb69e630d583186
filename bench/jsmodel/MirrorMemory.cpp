// Heap bytes a session holds per mirror object once the answer that declared it has been sent:
// a plain registered object, a button (an Ext component added to a window's items, with its click
// listener, as the test application builds it), and a window (an Ext container). Counted with the
// allocator's own bookkeeping (mallinfo2: bytes in use), so the figure is the objects' own heap
// including allocation overhead, without the noise of the resident set.
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "jsmodel/Ext.h"
#include "jsmodel/ExtBridge.h"

namespace {

using namespace zel;

size_t HeapInUse() { return mallinfo2().uordblks; }

// The heap growth of `count` runs of build in one session, after the answer was cleared, per run.
double BytesPer(int count, const std::function<void(TExtThread&)>& build) {
  auto session = std::make_unique<TExtThread>("bench");
  TSessionScope scope(session.get());
  build(*session);  // warm-up: the session's first allocations are not the object's
  session->Response.Clear();
  session->JSReturns.clear();
  const size_t before = HeapInUse();
  for (int i = 0; i < count; ++i) {
    build(*session);
    session->Response.Clear();  // the answer goes out after each request
    session->JSReturns.clear();
  }
  const size_t after = HeapInUse();
  return static_cast<double>(after - before) / count;
}

void PlainObject(TExtThread&) {
  auto* obj = new TExtObject();  // the session's registry frees it
  obj->Create();
}

void Window(TExtThread&) {
  auto* window = new TExtContainer();
  window->JSCreate("Ext.window.Window");
  window->JSCode("title:\"A window\"");
  window->JSCode("width:480");
}

// A window with five buttons, as the test application's main form.
void WindowWithButtons(TExtThread&) {
  auto* window = new TExtContainer();
  window->JSCreate("Ext.window.Window");
  window->JSCode("title:\"A window\"");
  for (int i = 0; i < 5; ++i) {
    auto* button = new TExtComponent();
    button->FAsyncCall = true;
    button->JSAddTo("Ext.button.Button", window->FItems);
    button->JSCode("text:\"Button\"");
    button->FHandleEventIntercept = [](TExtObject*, const std::string&) {};
    button->Ajax("click", {}, true, "_S_ID");
    const std::string listener = FormatValues({button, true});
    button->JSCode(button->FJSName + ".on(\"click\"," + listener + ");");
  }
  window->Show();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 2000;
  std::printf("sizeof: TExtObject %zu, TExtObjectList %zu, TExtComponent %zu, TExtContainer %zu bytes\n",
              sizeof(TExtObject), sizeof(TExtObjectList), sizeof(TExtComponent), sizeof(TExtContainer));
  const double plain = BytesPer(count, PlainObject);
  const double window = BytesPer(count, Window);
  const double form = BytesPer(count / 5, WindowWithButtons);
  std::printf("heap per registered TExtObject:             %8.0f bytes\n", plain);
  std::printf("heap per window (TExtContainer):            %8.0f bytes\n", window);
  std::printf("heap per window with five buttons:          %8.0f bytes\n", form);
  std::printf("heap per button (component with listener): %8.0f bytes\n", (form - window) / 5);
  return 0;
}
