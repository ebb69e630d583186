// The silent abort: unwinds code like any exception but is never reported as an error. A session's
// worker raises it to end a handler that waits for a browser that will not come back.
#pragma once

#include <exception>

namespace zel {

class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// The silent abort of a handler whose session ended while it waited (its worker was detached or
// terminated). Its forms are about to be freed: the handler must unwind to the worker's top and
// run no more application code, so framework code that swallows an EAbort lets this one pass, and
// application code must not catch it (catch EAbort or std::exception only to rethrow).
class ESessionEnded : public EAbort {};

}  // namespace zel
