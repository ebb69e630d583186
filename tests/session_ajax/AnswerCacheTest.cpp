// The answer cache: short answers in memory, long ones in files, the oldest entry out with its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "session/zelGUIAnswerCache.h"
#include "tests/support/TempFolder.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

class AnswerCacheTest : public ::testing::Test {
 protected:
  TempFolder temp_;
  std::string folder_ = temp_.Path();
  const std::string longAnswer_ = std::string(300, 'a') + "\xC3\xA9";
};

TEST_F(AnswerCacheTest, ShortAnswersStayInMemoryLongOnesGoToFilesAndBothComeBack) {
  TZelAnswerCache cache(folder_);
  const std::string exactly256(256, 's');
  // 256 characters of two bytes each: short by characters although 512 bytes long.
  std::string wide;
  for (int i = 0; i < 256; ++i) wide += "\xC3\xA9";
  EXPECT_FALSE(cache.Store(1, exactly256));
  EXPECT_FALSE(cache.Store(2, longAnswer_));
  EXPECT_FALSE(cache.Store(3, ""));
  EXPECT_FALSE(cache.Store(4, wide));

  EXPECT_EQ(cache.Lookup(1), exactly256);
  EXPECT_EQ(cache.Lookup(2), longAnswer_);
  EXPECT_EQ(cache.Lookup(3), "");  // an empty answer is an answer, not a missing file
  EXPECT_EQ(cache.Lookup(4), wide);
  EXPECT_FALSE(cache.Lookup(5));
  EXPECT_FALSE(fs::exists(cache.FileName(1)));
  EXPECT_TRUE(fs::exists(cache.FileName(2)));
  EXPECT_FALSE(fs::exists(cache.FileName(4)));
}

TEST_F(AnswerCacheTest, ASequenceIsStoredOnceTheFirstAnswerStays) {
  TZelAnswerCache cache(folder_);
  EXPECT_FALSE(cache.Store(7, "first"));
  EXPECT_FALSE(cache.Store(7, "second"));
  EXPECT_FALSE(cache.Store(8, longAnswer_));
  EXPECT_FALSE(cache.Store(8, "short now"));
  EXPECT_EQ(cache.Lookup(7), "first");
  EXPECT_EQ(cache.Lookup(8), longAnswer_);
  EXPECT_EQ(cache.Count(), 2u);
}

TEST_F(AnswerCacheTest, OldestEntryGoesWithItsFileBeyond64AndTheRestGoWithTheCache) {
  std::string lastFile;
  {
    TZelAnswerCache cache(folder_);
    for (int seq = 0; seq <= 64; ++seq) EXPECT_FALSE(cache.Store(seq, longAnswer_ + std::to_string(seq)));
    EXPECT_EQ(cache.Count(), 64u);
    EXPECT_FALSE(cache.Lookup(0));
    EXPECT_FALSE(fs::exists(cache.FileName(0)));
    EXPECT_EQ(cache.Lookup(1), longAnswer_ + "1");
    EXPECT_EQ(cache.Lookup(64), longAnswer_ + "64");
    lastFile = cache.FileName(64);
    EXPECT_TRUE(fs::exists(lastFile));
  }
  EXPECT_FALSE(fs::exists(lastFile));
}

TEST_F(AnswerCacheTest, UnwritableFileIsReportedAndNotStored) {
  TZelAnswerCache cache(folder_ + "missing/");
  const std::optional<std::string> failure = cache.Store(3, longAnswer_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("Error creating SEQ file:" + folder_ + "missing/3, Error:", 0), 0u) << *failure;
  EXPECT_FALSE(cache.Lookup(3));
  EXPECT_FALSE(cache.Store(4, "short"));  // memory entries do not need the folder
  EXPECT_EQ(cache.Lookup(4), "short");
}

}  // namespace
}  // namespace zel::test
