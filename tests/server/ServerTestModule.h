// A server module for tests: runs in a temporary folder of its own with a description given by the
// test, on a free port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "server/zelGUIServer.h"
#include "tests/support/TempFolder.h"

namespace zel::test {

class TTestServerModule : public TZelGUIServerModule {
 public:
  TTestServerModule(std::string startFolder, std::string description)
      : startFolder_(std::move(startFolder)), description_(std::move(description)) {}

 protected:
  void FirstInitHook() override {
    SetServerModule(this);
    SetStartFolder(startFolder_);
    SetModuleName("zeltest.bin");
  }
  std::string StoredDescription() const override { return description_; }

 private:
  std::string startFolder_;
  std::string description_;
};

// The text of every log file of a start folder, in name order.
inline std::string ReadLogs(const std::string& startFolder) {
  std::string text;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(startFolder + "log", ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

// A description of the test module with the given property lines.
inline std::string Description(const std::string& lines) {
  return "object ZelServerModule: TZelServerModule\n" + lines + "end\n";
}

}  // namespace zel::test
