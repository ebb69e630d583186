// A server module for tests: runs in a temporary folder of its own with a description given by the
// test, on a free port.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>

#include <algorithm>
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

// A test with a server module in root_ (a "root/" folder inside a temporary folder, so that files
// outside the server root can be placed beside it), on a free port.
class ServerFixture : public ::testing::Test {
 protected:
  // Starts the module with "Port = 0" and the given property lines; port_ is where it listens.
  void Start(const std::string& lines = "", bool listening = true) {
    module_ = std::make_unique<TTestServerModule>(root_, Description("  Port = 0\n" + lines));
    module_->Start({});
    if (!listening) return;
    port_ = module_->ListeningPort();
    ASSERT_NE(port_, 0);
  }
  void TearDown() override { module_.reset(); }

  TempFolder temp_;
  std::string root_ = temp_.Path() + "root/";
  std::unique_ptr<TTestServerModule> module_;
  uint16_t port_ = 0;
};

}  // namespace zel::test
