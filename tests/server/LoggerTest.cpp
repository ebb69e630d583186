/*
 * Tests the logger against real files: entries go into a temporary folder, and the files are read
 * back and compared byte for byte. The fixture fixes the module name, thread id and clock before a
 * test starts, so expected lines and dated file names can be written out in full. Tests that need
 * another clock, thread id, root or path replace it before they log, since these decide what the
 * next entry looks like and where it lands.
 */
#include "server/zelLogger.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/StrUtils.h"
#include "tests/support/TempFolder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

TDateTime At(int year, int month, int day, int hour, int minute, int second, int msec = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, msec});
}

// Binary mode keeps the \r\n line ends as they are on disk. A missing file gives an empty string,
// so a lost entry shows up as a failed comparison instead of an exception.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_.SetRootPath(root_.string());
    logger_.SetModuleName("app.exe");
    logger_.SetThreadIdSource([] { return 0x1A2Bu; });
    logger_.SetClock([] { return At(2024, 3, 5, 9, 5, 7); });
  }
  // Declared first because root_ takes its path from it. Members are destroyed in reverse order,
  // so the logger goes before the folder it writes to.
  test::TempFolder folder_;
  fs::path root_{folder_.Path()};
  TZelLogger logger_;
};

TEST_F(LoggerTest, LineLayoutAndDailyFileName) {
  EXPECT_EQ(TZelLogger::FormatLine("app.exe", 0x1A2B, At(2024, 3, 5, 9, 5, 7), "PostInit", "x"),
            "app.exe: 00001A2B: 09:05:07 [PostInit]:x\r\n");

  logger_.Log("PostInit", "x");
  logger_.Log("y");
  EXPECT_EQ(ReadAll(root_ / "log" / "A2024-03-05.log"),
            "app.exe: 00001A2B: 09:05:07 [PostInit]:x\r\n"
            "app.exe: 00001A2B: 09:05:07 []:y\r\n");
}

// The file stays open between entries; a file renamed (rotated), deleted or with its whole folder
// removed by someone else does not swallow the next entry.
TEST_F(LoggerTest, RotatedOrDeletedFileIsOpenedAnew) {
  const fs::path file = root_ / "log" / "A2024-03-05.log";
  logger_.Log("1");
  // On Linux an open handle follows a renamed file. If the logger did not notice the change, "2"
  // would end up in rotated.log.
  fs::rename(file, root_ / "log" / "rotated.log");
  logger_.Log("2");
  EXPECT_EQ(ReadAll(root_ / "log" / "rotated.log"), "app.exe: 00001A2B: 09:05:07 []:1\r\n");
  EXPECT_EQ(ReadAll(file), "app.exe: 00001A2B: 09:05:07 []:2\r\n");
  fs::remove(file);
  logger_.Log("3");
  EXPECT_EQ(ReadAll(file), "app.exe: 00001A2B: 09:05:07 []:3\r\n");
  fs::remove_all(root_ / "log");
  logger_.Log("4");
  EXPECT_EQ(ReadAll(file), "app.exe: 00001A2B: 09:05:07 []:4\r\n");
  logger_.LogIn("", "5", "sub");  // another file, then back to the first
  // The first file still holds "4", so returning to it must append; opening it with truncation
  // would lose that entry.
  logger_.Log("6");
  EXPECT_EQ(ReadAll(root_ / "log" / "sub" / "A2024-03-05.log"), "app.exe: 00001A2B: 09:05:07 []:5\r\n");
  EXPECT_EQ(ReadAll(file), "app.exe: 00001A2B: 09:05:07 []:4\r\napp.exe: 00001A2B: 09:05:07 []:6\r\n");
}

TEST_F(LoggerTest, ControlCharactersCannotForgeLines) {
  // CR, LF and DEL come out as \x and two hex digits, in the context as well as the message. The
  // text posing as a second entry therefore stays inside the first; the only real \r\n is the
  // entry's own end.
  logger_.Log("Ctx\n", "File not found: /a\r\napp.exe: 00000001: 00:00:00 [X]:forged\x7F");
  EXPECT_EQ(ReadAll(root_ / "log" / "A2024-03-05.log"),
            "app.exe: 00001A2B: 09:05:07 [Ctx\\x0A]:File not found: /a\\x0D\\x0Aapp.exe: 00000001: 00:00:00 "
            "[X]:forged\\x7F\r\n");
}

TEST_F(LoggerTest, PrefixSubFolderAndWindowsDelimiters) {
  logger_.SetRootPath(root_.string() + "\\base");
  logger_.SetPath("log_isapi\\");
  logger_.SetFileNamePrefix("S");
  EXPECT_EQ(logger_.RootPath(), root_.string() + "/base/");
  EXPECT_EQ(logger_.Path(), "log_isapi/");

  logger_.LogIn("Ctx", "m", "conn\\");
  EXPECT_TRUE(fs::exists(root_ / "base" / "log_isapi" / "conn" / "S2024-03-05.log"));
}

TEST_F(LoggerTest, DefaultsToTheExecutablesFolder) {
  TZelLogger fresh;
  const std::string exeFolder = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(fresh.RootPath(), exeFolder);
  EXPECT_EQ(fresh.Path(), "log/");
  EXPECT_TRUE(fresh.Enabled());
  fresh.SetRootPath("/tmp");
  fresh.SetRootPath("");
  EXPECT_EQ(fresh.RootPath(), exeFolder);
}

TEST_F(LoggerTest, MidnightSplitsIntoTwoFiles) {
  std::vector<TDateTime> times = {At(2024, 12, 31, 23, 59, 59, 900), At(2025, 1, 1, 0, 0, 0, 100)};
  // The clock must be read just once per entry: a second reading would pair the date of one time
  // with the hour of the next, and two entries would run past the end of times.
  size_t next = 0;
  logger_.SetClock([&] { return times[next++]; });
  logger_.Log("C", "before");
  logger_.Log("C", "after");
  EXPECT_EQ(ReadAll(root_ / "log" / "A2024-12-31.log"), "app.exe: 00001A2B: 23:59:59 [C]:before\r\n");
  EXPECT_EQ(ReadAll(root_ / "log" / "A2025-01-01.log"), "app.exe: 00001A2B: 00:00:00 [C]:after\r\n");
}

TEST_F(LoggerTest, DisabledCreatesNothing) {
  logger_.SetEnabled(false);
  logger_.LogIn("C", "m", "sub");
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(LoggerTest, UnwritableFolderIsIgnored) {
  // A file where a folder should be: the folder cannot be created, whoever runs the test.
  std::ofstream(root_ / "blocker") << "x";
  logger_.SetRootPath((root_ / "blocker").string());
  EXPECT_NO_THROW(logger_.Log("C", "lost"));
  EXPECT_EQ(ReadAll(root_ / "blocker"), "x");
}

TEST_F(LoggerTest, ConcurrentWritersGiveWholeLines) {
  logger_.SetThreadIdSource([] { return 7u; });
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  const std::string payload(150, 'p');
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) logger_.Log("T" + std::to_string(t), payload);
    });
  }
  for (auto& w : writers) w.join();

  const std::string text = ReadAll(root_ / "log" / "A2024-03-05.log");
  // The text ends in '\n', so the split leaves an empty last piece, which is checked and dropped.
  // The rest must be 8 * 200 = 1600 lines, each still ending in '\r'.
  std::vector<std::string> lines = SplitString(text, '\n');
  ASSERT_EQ(lines.back(), "");
  lines.pop_back();
  ASSERT_EQ(lines.size(), size_t{kThreads * kLines});
  for (const std::string& line : lines) {
    ASSERT_TRUE(StartsText("app.exe: 00000007: 09:05:07 [T", line)) << line;
    ASSERT_TRUE(EndsText("]:" + payload + "\r", line)) << line;
  }
}

}  // namespace
}  // namespace zel
