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

// The folder is made with the first answer that goes to a file; a session that keeps only short
// answers never has one.
TEST_F(AnswerCacheTest, FolderIsMadeWithTheFirstAnswerKeptOnDisk) {
  const std::string seqFolder = folder_ + "S1/_SEQ/";
  TZelAnswerCache cache(seqFolder);
  EXPECT_FALSE(cache.Store(1, "short"));
  EXPECT_FALSE(fs::exists(folder_ + "S1"));
  EXPECT_FALSE(cache.Store(2, longAnswer_));
  EXPECT_TRUE(fs::is_directory(seqFolder));
  EXPECT_EQ(cache.Lookup(2), longAnswer_);
}

TEST_F(AnswerCacheTest, UnwritableFileIsReportedAndNotStored) {
  // A file where the folder should be: neither the folder nor the answer's file can be made.
  temp_.Write("blocked", "a file");
  TZelAnswerCache cache(folder_ + "blocked/");
  const std::optional<std::string> failure = cache.Store(3, longAnswer_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("Error creating SEQ file:" + folder_ + "blocked/3, Error:", 0), 0u) << *failure;
  EXPECT_FALSE(cache.Lookup(3));
  EXPECT_FALSE(cache.Store(4, "short"));  // memory entries do not need the folder
  EXPECT_EQ(cache.Lookup(4), "short");
}

TEST_F(AnswerCacheTest, BytesHeldAreBoundedPerAnswerAndInAll) {
  TZelAnswerCache cache(folder_);
  // Too large to keep: reported, not stored, nothing written.
  const std::string huge(TZelAnswerCache::kMaxAnswerBytes + 1, 'h');
  const std::optional<std::string> refused = cache.Store(1, huge);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("SeqId: 1"), std::string::npos) << *refused;
  EXPECT_FALSE(cache.Lookup(1));
  EXPECT_FALSE(fs::exists(cache.FileName(1)));

  // Answers of the largest size kept: the oldest go so that the total stays within the bound.
  const std::string large(TZelAnswerCache::kMaxAnswerBytes, 'l');
  const int64_t count = 2 * TZelAnswerCache::kMaxSessionBytes / TZelAnswerCache::kMaxAnswerBytes;
  for (int64_t seq = 10; seq < 10 + count; ++seq) {
    EXPECT_FALSE(cache.Store(seq, large));
    EXPECT_LE(cache.Bytes(), TZelAnswerCache::kMaxSessionBytes);
    uintmax_t onDisk = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) onDisk += entry.file_size();
    EXPECT_LE(onDisk, TZelAnswerCache::kMaxSessionBytes);
  }
  EXPECT_EQ(cache.Lookup(10 + count - 1), large);  // the newest stays
  EXPECT_FALSE(cache.Lookup(10));
  EXPECT_EQ(cache.Count(), TZelAnswerCache::kMaxSessionBytes / TZelAnswerCache::kMaxAnswerBytes);
}

}  // namespace
}  // namespace zel::test
