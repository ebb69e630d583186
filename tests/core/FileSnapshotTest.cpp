// The kept text of a small file: read once, read again after a change only once the check
// interval has passed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/FileSnapshot.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

class TFileSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zel_snapshot_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    file_ = (folder_ / "list.txt").string();
    base_ = fs::file_time_type::clock::now();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the file with a modification time `second` seconds after the test's start, so that
  // two writes within one clock tick still differ.
  void Write(const std::string& text, long second) {
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(file_, base_ + std::chrono::seconds(second));
  }

  fs::path folder_;
  std::string file_;
  fs::file_time_type base_;
};

TEST_F(TFileSnapshotTest, ChangesShowOnceTheIntervalHasPassed) {
  struct Case { int intervalMs; const char* afterEdit; const char* afterRemoval; };
  const Case cases[] = {
      {0, "second", ""},               // every call looks at the file
      {3600000, "first", "first"},     // within the interval the kept text stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intervalMs);
    TFileSnapshot snapshot(c.intervalMs);
    Write("first", 1000);
    EXPECT_EQ(snapshot.Text(file_), "first");
    Write("second", 2000);
    EXPECT_EQ(snapshot.Text(file_), c.afterEdit);
    fs::remove(file_);
    EXPECT_EQ(snapshot.Text(file_), c.afterRemoval);
  }
}

TEST_F(TFileSnapshotTest, MissingFileIsEmptyUntilItAppearsAndAnotherPathIsReadAtOnce) {
  TFileSnapshot snapshot(0);
  EXPECT_EQ(snapshot.Text(file_), "");
  Write("now here", 1000);
  EXPECT_EQ(snapshot.Text(file_), "now here");

  TFileSnapshot slow(3600000);
  EXPECT_EQ(slow.Text(file_), "now here");
  const std::string other = (folder_ / "other.txt").string();
  std::ofstream(other, std::ios::binary) << "other text";
  EXPECT_EQ(slow.Text(other), "other text");
}

// A rewrite with the same size and a new time is seen (a list edited in place keeps its size).
TEST_F(TFileSnapshotTest, SameSizeNewTimeIsReadAgain) {
  TFileSnapshot snapshot(0);
  Write("aaaa", 1000);
  EXPECT_EQ(snapshot.Text(file_), "aaaa");
  Write("bbbb", 1001);
  EXPECT_EQ(snapshot.Text(file_), "bbbb");
}

}  // namespace
}  // namespace zel
