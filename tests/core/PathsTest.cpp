// Folder creation: missing parents made, existing folders accepted, a file in the way refused, and
// threads making the same new folders at once all succeed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Paths.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

class TForceDirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = (fs::temp_directory_path() / ("zel_paths_" + std::to_string(::getpid()))).string();
    fs::create_directories(root_);
    std::ofstream(root_ + "/file") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_;
};

TEST_F(TForceDirectoriesTest, MakesWhatIsMissingAndRefusesAFileInTheWay) {
  struct Case {
    const char* path;  // under the test's folder
    bool made;
  };
  const Case cases[] = {
      {"/one", true},                // a new folder in an existing one
      {"/one", true},                // already there
      {"/one/", true},               // trailing delimiter
      {"/a/b/c/d/", true},           // missing parents
      {"/a//b/e", true},             // doubled delimiter
      {"/file", false},              // a file of that name
      {"/file/sub", false},          // a file as a parent
      {"/one/../two/three", true},   // a step back
  };
  for (const Case& c : cases) {
    const std::string path = root_ + c.path;
    EXPECT_EQ(ForceDirectories(path), c.made) << c.path;
    EXPECT_EQ(DirectoryExists(path), c.made) << c.path;
  }
  EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(TForceDirectoriesTest, ThreadsMakingTheSameFoldersAllSucceed) {
  const std::string path = root_ + "/x/y/z/session/_SEQ/";
  std::vector<int> results(8, -1);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = ForceDirectories(path) ? 1 : 0; });
  for (auto& t : threads) t.join();
  for (int r : results) EXPECT_EQ(r, 1);
  EXPECT_TRUE(DirectoryExists(path));
}

}  // namespace
}  // namespace zel
