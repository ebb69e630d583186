// The silent abort: unwinds code like any exception but is never reported as an error. A session's
// worker raises it to end a handler that waits for a browser that will not come back.
#pragma once

#include <exception>

namespace zel {

class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace zel
