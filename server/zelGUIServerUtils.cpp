#include "server/zelGUIServerUtils.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zel {

void TZelCriticalSection::Enter() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id());
  ++recursion_;
}

bool TZelCriticalSection::TryEnter() {
  if (!mutex_.try_lock()) return false;
  owner_.store(std::this_thread::get_id());
  ++recursion_;
  return true;
}

void TZelCriticalSection::Leave() {
  if (!OwnedByCurrentThread()) throw EAssertionFailed("Assertion failure (zelGUIServerUtils, line 439)");
  if (--recursion_ == 0) owner_.store(std::thread::id{});
  mutex_.unlock();
}

std::string ExceptionClassName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace zel
