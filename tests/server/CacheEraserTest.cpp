// The cache eraser thread: session folders deleted before their IDs are released, folder and file
// items, errors logged without stopping the loop, Stop dropping queued work, and mass deletions.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DateTime.h"
#include "server/zelGUICacheEraser.h"
#include "server/zelGUIServerStats.h"
#include "tests/server/ServerTestModule.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

class CacheEraserTest : public ServerFixture {
 protected:
  void SetUp() override {
    Start("  Enabled = False\n", false);
    cache_ = module_->ModuleCachePath();
    eraser_ = std::make_unique<TZelGUICacheEraser>(*module_, cache_, module_->Log(),
                                                   [this](const std::string& id) { Released(id); });
  }
  void TearDown() override {
    eraser_.reset();
    ServerFixture::TearDown();
  }

  // The release callback: records the ID and whether its folder was still on disk at that moment.
  virtual void Released(const std::string& id) {
    std::lock_guard lock(mutex_);
    released_.push_back(id);
    if (fs::exists(cache_ + id)) releasedWithFolder_.push_back(id);
    cond_.notify_all();
  }

  // Waits (generously) until n IDs have been released.
  bool WaitReleased(size_t n) {
    std::unique_lock lock(mutex_);
    return cond_.wait_for(lock, std::chrono::seconds(60), [&] { return released_.size() >= n; });
  }

  std::string Logs() const { return ReadLogs(root_); }

  std::string cache_;
  std::unique_ptr<TZelGUICacheEraser> eraser_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<std::string> released_;
  std::vector<std::string> releasedWithFolder_;
};

TEST_F(CacheEraserTest, SessionFolderIsGoneBeforeItsIdIsReleased) {
  temp_.Write("root/cache/zeltest_bin/S1/a.png", "x");
  temp_.Write("root/cache/zeltest_bin/S1/_SEQ/1.js", "x");
  temp_.Write("root/cache/zeltest_bin/S1/$z$z$z/b.png", "x");
  temp_.Write("root/cache/zeltest_bin/KEEP/c.png", "x");
  eraser_->Start();
  eraser_->EraseSessionFolder("S1");
  eraser_->EraseSessionFolder("NOFOLDER");  // a session that never wrote to the cache
  ASSERT_TRUE(WaitReleased(2));

  EXPECT_EQ(released_, (std::vector<std::string>{"S1", "NOFOLDER"}));
  EXPECT_TRUE(releasedWithFolder_.empty());
  EXPECT_FALSE(fs::exists(cache_ + "S1"));
  EXPECT_TRUE(fs::exists(cache_ + "KEEP/c.png"));
  EXPECT_EQ(module_->Stats().Current(skPurgeQueue), 0);
  EXPECT_GE(module_->Stats().Peak(skPurgeQueue), 1);
  EXPECT_EQ(Logs().find("NOFOLDER"), std::string::npos) << Logs();
  EXPECT_EQ(Logs().find("EmptyCacheFolder"), std::string::npos) << Logs();
}

TEST_F(CacheEraserTest, EmptyTextsAreNotQueued) {
  eraser_->EraseSessionFolder("  ");
  eraser_->EraseFolder("");
  eraser_->EraseFile(" ");
  EXPECT_EQ(eraser_->QueueLength(), 0u);
  EXPECT_EQ(module_->Stats().Current(skPurgeQueue), 0);
}

// Folder and file items, dot-files, and failures that are logged while the loop goes on. The
// session ID queued last marks the moment every earlier item has been handled.
TEST_F(CacheEraserTest, FolderAndFileItemsAndErrorsAreLoggedAndSkipped) {
  const std::string folder = temp_.Path() + "work/";
  temp_.Write("work/sub/a.txt", "x");
  temp_.Write("work/b.txt", "x");
  temp_.Write("work/.keep", "x");
  const std::string single = temp_.Write("single.txt", "x");
  const std::string whole = temp_.Path() + "whole";
  temp_.Write("whole/x/y.txt", "x");
  const std::string notAFolder = temp_.Write("plain.txt", "x");

  eraser_->Start();
  eraser_->EraseFolder(folder);
  eraser_->EraseFolder(whole);                     // without a trailing delimiter
  eraser_->EraseFile(single);
  eraser_->EraseFile(notAFolder + "/child.txt");   // its parent is a file: cannot be deleted
  eraser_->EraseFolder(notAFolder);                // not a folder: cannot be enumerated
  eraser_->EraseSessionFolder("MARK");
  ASSERT_TRUE(WaitReleased(1));

  EXPECT_FALSE(fs::exists(folder + "sub"));
  EXPECT_FALSE(fs::exists(folder + "b.txt"));
  EXPECT_TRUE(fs::exists(folder + ".keep"));  // dot-files survive, so the folder stays too
  EXPECT_FALSE(fs::exists(whole));
  EXPECT_FALSE(fs::exists(single));
  EXPECT_TRUE(fs::exists(notAFolder));

  const std::string log = Logs();
  EXPECT_NE(log.find("[]:Error deleting folder: \"" + folder + "\" [OS Error:39]"), std::string::npos) << log;
  EXPECT_NE(log.find("[TZelGUICacheEraser]:Error deleting file: \"" + notAFolder + "/child.txt\" [OS Error:20]"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[EmptyCacheFolder: ]:"), std::string::npos) << log;
  EXPECT_EQ(module_->Stats().Current(skPurgeQueue), 0);
}

// Emptying with a time bound (as shutdown does) stops once the time has come and leaves the rest
// in place without an error; without one, or before it, everything goes.
TEST_F(CacheEraserTest, EmptyingWithinATimeBound) {
  const std::string folder = cache_ + "bounded/";
  const std::string relative = folder.substr(temp_.Path().size());
  for (const char* file : {"S1/favicon.ico", "S1/_SEQ/3", "S2/a.txt", "b.txt"}) temp_.Write(relative + file, "x");
  EXPECT_EQ(module_->EmptyCacheFolder(folder, false, &module_->Log(), TickMs() - 1), 0);
  EXPECT_TRUE(fs::exists(folder + "S1/_SEQ/3"));
  EXPECT_TRUE(fs::exists(folder + "b.txt"));
  EXPECT_EQ(module_->EmptyCacheFolder(folder, false, &module_->Log(), TickMs() + 3600 * 1000), 4);
  EXPECT_TRUE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(Logs().find("Error deleting"), std::string::npos) << Logs();
}

TEST_F(CacheEraserTest, SessionIdThatIsNotOneFolderNameDeletesNothing) {
  temp_.Write("root/cache/zeltest_bin/S/a.txt", "x");
  eraser_->Start();
  eraser_->EraseSessionFolder("..");
  eraser_->EraseSessionFolder("S/../..");
  ASSERT_TRUE(WaitReleased(2));
  EXPECT_TRUE(fs::exists(cache_ + "S/a.txt"));
  EXPECT_NE(Logs().find("[TZelGUICacheEraser]:Not a session folder: \"S/../..\""), std::string::npos) << Logs();
}

// A failing release raises inside the loop: the exception is logged, the loop waits, and Stop
// still ends it at once.
class ThrowingEraserTest : public CacheEraserTest {
 protected:
  void Released(const std::string& id) override {
    CacheEraserTest::Released(id);
    throw std::runtime_error("release failed for " + id);
  }
};

TEST_F(ThrowingEraserTest, ExceptionIsLoggedAndStopEndsTheWait) {
  eraser_->Start();
  eraser_->EraseSessionFolder("BAD");
  ASSERT_TRUE(WaitReleased(1));
  eraser_->Stop();
  EXPECT_TRUE(eraser_->Finished());
  EXPECT_NE(Logs().find("[TZelGUICacheEraser]:release failed for BAD"), std::string::npos) << Logs();
}

// The first release blocks until the test lets it go, so later items are certainly still queued
// when Stop is called.
class BlockingEraserTest : public CacheEraserTest {
 protected:
  void Released(const std::string& id) override {
    CacheEraserTest::Released(id);
    if (id == "BLOCK") letGo_.get_future().wait();
  }
  std::promise<void> letGo_;
};

TEST_F(BlockingEraserTest, StopDropsQueuedItemsAndReturns) {
  temp_.Write("root/cache/zeltest_bin/A/a.txt", "x");
  temp_.Write("root/cache/zeltest_bin/B/b.txt", "x");
  eraser_->Start();
  eraser_->EraseSessionFolder("BLOCK");
  ASSERT_TRUE(WaitReleased(1));
  eraser_->EraseSessionFolder("A");
  eraser_->EraseSessionFolder("B");
  EXPECT_EQ(module_->Stats().Current(skPurgeQueue), 2);

  auto stopped = std::async(std::launch::async, [this] { eraser_->Stop(); });
  while (!eraser_->Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  letGo_.set_value();
  stopped.get();

  EXPECT_TRUE(eraser_->Finished());
  EXPECT_EQ(released_, std::vector<std::string>{"BLOCK"});
  EXPECT_EQ(eraser_->QueueLength(), 0u);
  EXPECT_EQ(module_->Stats().Current(skPurgeQueue), 0);
  EXPECT_TRUE(fs::exists(cache_ + "A/a.txt"));
  EXPECT_TRUE(fs::exists(cache_ + "B/b.txt"));
}

TEST_F(CacheEraserTest, StopWithoutStartAndStartTwiceAreHarmless) {
  eraser_->Stop();
  eraser_->Start();
  eraser_->Start();
  eraser_->EraseSessionFolder("S");
  ASSERT_TRUE(WaitReleased(1));
  eraser_->Stop();
  eraser_->Stop();
  EXPECT_TRUE(eraser_->Finished());
}

// Ending 2000 sessions at once: the eraser pauses after each 1000 deleted files and still empties
// every folder and releases every ID.
TEST_F(CacheEraserTest, TwoThousandSessionsAreAllErased) {
  constexpr int kSessions = 2000;
  std::vector<std::string> ids;
  for (int i = 0; i < kSessions; ++i) {
    ids.push_back("S" + std::to_string(i));
    temp_.Write("root/cache/zeltest_bin/" + ids.back() + "/f.png", "x");
  }
  eraser_->Start();
  for (const auto& id : ids) eraser_->EraseSessionFolder(id);
  ASSERT_TRUE(WaitReleased(kSessions));

  EXPECT_EQ(released_, ids);
  EXPECT_TRUE(releasedWithFolder_.empty());
  for (const auto& entry : fs::directory_iterator(cache_))
    EXPECT_FALSE(entry.path().filename().string().starts_with("S")) << entry.path();
  EXPECT_EQ(module_->Stats().Current(skPurgeQueue), 0);
  EXPECT_GE(module_->Stats().Peak(skPurgeQueue), 1);
}

}  // namespace
}  // namespace zel::test
