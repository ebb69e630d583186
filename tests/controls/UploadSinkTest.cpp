// The upload sink on its own: the file part streamed into its folder, the names it refuses and
// numbers, the limits checked as bytes arrive, and never a file left behind by a failed upload.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controls/zelUploadSink.h"
#include "tests/support/TempFolder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// Feeds hand-built multipart bodies to an upload sink and checks the outcome it reports and the
// files left in the folder. FilePart, FieldPart and Body assemble a request around the boundary in
// kType, and Upload plays the server: it writes pieces until the sink stops, finishes if it did
// not, and claims the result. A claimed success leaves its file in place, while a failed or
// unclaimed upload must leave none, which the tests check by listing the folder. Some tests drive
// the sink directly, to look at it between those steps.
constexpr const char* kType = "multipart/form-data; boundary=----b0undary";

// A delimiter line is two dashes plus the boundary, hence six dashes here against four in kType.
// The name goes in unescaped, so the tests can pass backslashes, NUL and broken UTF-8 through it.
std::string FilePart(const std::string& name, const std::string& data) {
  return "------b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n";
}
std::string FieldPart(const std::string& name, const std::string& value) {
  return "------b0undary\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}
// The closing delimiter is the boundary line with two more dashes. Leaving out this call gives a
// body that is cut off after a whole part.
std::string Body(const std::string& parts) { return parts + "------b0undary--\r\n"; }

std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UploadSinkTest : public ::testing::Test {
 protected:
  // Sends the body in pieces of `piece` bytes, as the server would, and claims the outcome.
  TZelUploadResult Upload(const std::string& body, uint64_t maxFile = 0, const std::string& type = kType,
                          size_t piece = 4096, uint64_t maxBody = 0) {
    // A limit of 0 means none: the 300000-byte upload below succeeds with both left at 0.
    TZelUploadTarget target;
    target.Folder = folder_;
    target.MaxFileSize = maxFile;
    target.MaxBodySize = maxBody;
    TZelUploadSink sink(target, type, this);
    // A sink may stop in the middle of the body, after which it gets neither more pieces nor
    // Finish. An empty body skips the loop and is judged by Finish alone.
    for (size_t at = 0; at < body.size() && !sink.Stopped(); at += piece)
      sink.Write(body.data() + at, std::min(piece, body.size() - at));
    if (!sink.Stopped()) sink.Finish();
    // Claimed before the sink is destroyed, because its destructor removes a file nobody claimed.
    return sink.Claim();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay ahead of folder_, which is initialised from it. The tests append names directly to
  // folder_, so the path has to end in a delimiter.
  test::TempFolder temp_;
  std::string folder_ = temp_.Path();
};

TEST_F(UploadSinkTest, StreamsTheFileIntoTheFolderAndNumbersAClash) {
  std::string data(300000, '\0');
  // The pattern starts with a NUL byte and varies along the file, so lost, repeated or swapped
  // pieces show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 7);
  // The file part need not be the last one, and pieces of any size do.
  const TZelUploadResult first =
      Upload(Body(FieldPart("a", "1") + FilePart("C:\\Users\\me\\report.tar.gz", data) + FieldPart("b", "2")), 0,
             kType, 1000);
  ASSERT_TRUE(first.Success) << first.Error;
  EXPECT_EQ(first.FileName, "report.tar.gz");
  EXPECT_EQ(first.TempFileName, folder_ + "report.tar.gz");
  EXPECT_EQ(first.Size, data.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 300000 bytes.
  EXPECT_TRUE(Read(first.TempFileName) == data);

  const TZelUploadResult second = Upload(Body(FilePart("/home/me/report.tar.gz", "2")));
  const TZelUploadResult third = Upload(Body(FilePart("report.tar.gz", "3")));
  // The number goes before the last extension only: report.tar + 1 + .gz.
  EXPECT_EQ(second.FileName, "report.tar1.gz");
  EXPECT_EQ(third.FileName, "report.tar2.gz");
  EXPECT_EQ(Read(third.TempFileName), "3");
  EXPECT_EQ(Files(), (std::vector<std::string>{"report.tar.gz", "report.tar1.gz", "report.tar2.gz"}));
}

TEST_F(UploadSinkTest, UploadsOfOneNameAtOnceNeverShareAFile) {
  constexpr int kUploads = 8;
  // Sized up front, so each thread writes its own element and nothing is reallocated under them.
  std::vector<TZelUploadResult> results(kUploads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i)
    threads.emplace_back([&, i] { results[i] = Upload(Body(FilePart("same.txt", std::string(50000, 'a' + i))), 0, kType, 512); });
  // All threads are joined before the first ASSERT, since leaving with a joinable thread would end
  // the process.
  for (auto& t : threads) t.join();
  std::set<std::string> names;
  for (int i = 0; i < kUploads; ++i) {
    ASSERT_TRUE(results[i].Success) << results[i].Error;
    names.insert(results[i].FileName);
    // Each upload has its own letter, so two uploads writing into one file would show here even if
    // the names differed.
    EXPECT_EQ(Read(results[i].TempFileName), std::string(50000, 'a' + i));
  }
  EXPECT_EQ(names.size(), size_t(kUploads));
}

TEST_F(UploadSinkTest, SizeLimitsHoldToTheByte) {
  // The limit is inclusive: 1000 bytes pass a limit of 1000, and 1001 do not. Pieces of 7 bytes
  // put the crossing inside the stream rather than at a convenient edge.
  const TZelUploadResult exact = Upload(Body(FilePart("exact.bin", std::string(1000, 'x'))), 1000, kType, 7);
  EXPECT_TRUE(exact.Success) << exact.Error;
  const TZelUploadResult over = Upload(Body(FilePart("over.bin", std::string(1001, 'x'))), 1000, kType, 7);
  EXPECT_FALSE(over.Success);
  EXPECT_EQ(over.Error, "File is bigger than maximum allowed size");
  const TZelUploadResult empty = Upload(Body(FilePart("empty.bin", "")), 1000);
  EXPECT_TRUE(empty.Success) << empty.Error;
  EXPECT_EQ(empty.Size, 0u);
  EXPECT_EQ(Read(empty.TempFileName), "");
  // The server's limit counts the whole body, whatever the component allows.
  const TZelUploadResult server = Upload(Body(FilePart("server.bin", std::string(5000, 'x'))), 0, kType, 100, 4000);
  EXPECT_EQ(server.Error, "File is bigger than maximum allowed size");
  // The two refused uploads had sent data before they hit a limit, and their files must be gone.
  EXPECT_EQ(Files(), (std::vector<std::string>{"empty.bin", "exact.bin"}));
}

TEST_F(UploadSinkTest, AnsweredBodyLimitStopsBeforeReading) {
  TZelUploadTarget target;
  target.Folder = folder_;
  target.MaxBodySize = 100;
  // The last argument announces 101 bytes, one over the limit, so the sink is stopped from the
  // start without any Write or Finish.
  TZelUploadSink sink(target, kType, this, 101);
  EXPECT_TRUE(sink.Stopped());
  EXPECT_EQ(sink.Claim().Error, "File is bigger than maximum allowed size");
}

// Names are judged after the path is cut off: "C:\dir\" leaves nothing and counts as no file
// chosen, while "a/.." leaves ".." and is an invalid name.
TEST_F(UploadSinkTest, MalformedBodiesAndNamesLeaveNoFile) {
  const std::string ok = FilePart("ok.txt", "data");
  struct Case {
    const char* what;
    std::string type;
    std::string body;
    std::string error;
  } cases[] = {
      {"no boundary", "multipart/form-data", Body(ok), "Parse Error"},
      {"wrong boundary", "multipart/form-data; boundary=other", Body(ok), "BOF Mark not found."},
      {"missing end mark", kType, ok.substr(0, ok.size() - 2), "EOF Mark not found."},
      {"file part complete but no closing delimiter", kType, ok, "EOF Mark not found."},
      {"empty body", kType, "", "PostStream Empty or Null."},
      {"no file part", kType, Body(FieldPart("a", "1")), "Parse Error"},
      {"empty name", kType, Body(FilePart("", "data")), "Please Select a File"},
      {"path without a name", kType, Body(FilePart("C:\\dir\\", "data")), "Please Select a File"},
      {"dot dot", kType, Body(FilePart("..", "data")), "Invalid File Name"},
      {"dot dot after a path", kType, Body(FilePart("a/..", "data")), "Invalid File Name"},
      {"dot", kType, Body(FilePart(".", "data")), "Invalid File Name"},
      {"NUL", kType, Body(FilePart(std::string("a\0b.txt", 7), "data")), "Invalid File Name"},
      {"control character", kType, Body(FilePart("a\x1b.txt", "data")), "Invalid File Name"},
      {"not UTF-8", kType, Body(FilePart("a\xff.txt", "data")), "Invalid File Name"},
  };
  for (const Case& c : cases) {
    // Pieces of 3 bytes split delimiters, headers and names, so each error must be found across
    // piece boundaries too.
    const TZelUploadResult result = Upload(c.body, 0, c.type, 3);
    EXPECT_FALSE(result.Success) << c.what;
    EXPECT_EQ(result.Error, c.error) << c.what;
    EXPECT_TRUE(Files().empty()) << c.what;
  }
}

TEST_F(UploadSinkTest, AnUnclaimedFileGoesWithTheSink) {
  TZelUploadTarget target;
  target.Folder = folder_;
  {
    // The inner block ends the sink's life: the finished file is still there before the brace and
    // gone after it.
    TZelUploadSink sink(target, kType, this);
    const std::string body = Body(FilePart("never.txt", "data"));
    sink.Write(body.data(), body.size());
    sink.Finish();
    EXPECT_EQ(Files(), std::vector<std::string>{"never.txt"});
  }
  EXPECT_TRUE(Files().empty());
}

TEST_F(UploadSinkTest, AFailedWriteAnswersTheErrorAndLeavesNoFile) {
  // A file size limit of the process makes the write fail half way, as a full disk would.
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Past the limit the system raises SIGXFSZ, which ends the process by default; ignored, it lets
  // the write return an error instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, to 65536 of the 200000 bytes, so the saved value can be set
  // again afterwards.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const TZelUploadResult result = Upload(Body(FilePart("big.bin", std::string(200000, 'x'))));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and signal apply to the whole process, so both are put back before any result is
  // checked.
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(result.Success);
  // rfind at position 0 tests for a prefix; the system's own wording after it is left open.
  EXPECT_EQ(result.Error.rfind("Cannot write \"big.bin\": ", 0), 0u) << result.Error;
  EXPECT_TRUE(Files().empty());
}

TEST_F(UploadSinkTest, AFolderThatCannotTakeTheFileAnswersTheError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string readOnly = folder_ + "ro/";
  fs::create_directories(readOnly);
  // Without the owner's write permission the folder can be listed and entered, but no file can be
  // created in it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  TZelUploadTarget target;
  target.Folder = readOnly;
  TZelUploadSink sink(target, kType, this);
  const std::string body = Body(FilePart("x.txt", "data"));
  sink.Write(body.data(), body.size());
  // Claimed without Finish: the failure is already known once the file part has been written to
  // the sink.
  const TZelUploadResult result = sink.Claim();
  fs::permissions(readOnly, fs::perms::owner_all);
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.Error.rfind("Cannot create \"x.txt\": ", 0), 0u) << result.Error;
  EXPECT_TRUE(fs::is_empty(readOnly));
}

// The name starts after the last slash, backslash or drive colon. Only exactly "." or ".." is
// refused for its dots, so "...txt" passes, while control characters including 0x7F do not.
TEST(UploadNameTest, PathIsRemovedAndBadNamesRefused) {
  EXPECT_EQ(UploadFileNameOf("C:\\a\\b.txt"), "b.txt");
  EXPECT_EQ(UploadFileNameOf("/x/y/z"), "z");
  EXPECT_EQ(UploadFileNameOf("D:name"), "name");
  EXPECT_EQ(UploadFileNameOf("plain # ?%.txt"), "plain # ?%.txt");
  EXPECT_TRUE(IsAcceptableUploadName("ünïcode .txt"));
  EXPECT_TRUE(IsAcceptableUploadName("...txt"));
  EXPECT_FALSE(IsAcceptableUploadName(".."));
  EXPECT_FALSE(IsAcceptableUploadName("a\tb"));
  EXPECT_FALSE(IsAcceptableUploadName("a\x7f"));
}

}  // namespace
}  // namespace zel
