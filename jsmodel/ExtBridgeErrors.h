// Failures of the JS model. Their messages reach the browser as an alert.
#pragma once

#include <stdexcept>
#include <string>

namespace zel {

// A rule of code emission was broken ("Missing ';' in command: ...", "Config Option: ...",
// "Param count must be even", ...).
class EExtBridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Emission without a session serving the thread: a programming error.
class ENilSessionError : public std::logic_error {
 public:
  ENilSessionError() : std::logic_error("Attempt to access nil session reference") {}
  static constexpr const char* kSource = "Source\\Core\\ExtBridge";
};

}  // namespace zel
