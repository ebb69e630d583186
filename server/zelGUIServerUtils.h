// The exceptions the server host raises and reports (and its recursive lock, from the core layer).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/core/CriticalSection.h"

namespace zel {

// A failure inside a session; its message becomes the answer or a client alert.
class EZelSessionException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The exception's class name as the log writes it: without namespaces.
std::string ExceptionClassName(const std::exception& e);

}  // namespace zel
