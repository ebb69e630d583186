#include "server/zelGUICacheEraser.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUICacheFiles.h"
#include "server/zelGUIServer.h"
#include "server/zelGUIServerStats.h"
#include "server/zelLogger.h"

namespace zel {

namespace {

constexpr const char* kClassName = "TZelGUICacheEraser";
constexpr int kBackgroundNice = 10;

}  // namespace

TZelGUICacheEraser::TZelGUICacheEraser(TZelGUIServerModule& module, std::string root, TZelLogger& log,
                                       std::function<void(const std::string&)> releaseSessionId)
    : FModule(module),
      FRoot(IncludeTrailingDelimiter(root)),
      FLog(log),
      FReleaseSessionId(std::move(releaseSessionId)) {}

TZelGUICacheEraser::~TZelGUICacheEraser() {
  Stop();
  DropQueue();
}

void TZelGUICacheEraser::Start() {
  if (FThread.Joinable()) return;
  FTerminated = false;
  FFinished = false;
  FThread = Thread(kStackBytes, [this] { Execute(); });
}

void TZelGUICacheEraser::Stop() {
  if (!FThread.Joinable()) return;
  FTerminated = true;
  FWake.SetEvent();
  while (!FFinished) std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
  FThread.Join();
  // The next start-up erases the whole module cache, so queued work can go.
  DropQueue();
}

// ---------------------------------------------------------------- the queue

void TZelGUICacheEraser::EraseSessionFolder(const std::string& sessionId) {
  if (!Trim(sessionId).empty()) Queue(sessionId);
}

void TZelGUICacheEraser::EraseFolder(const std::string& folder) {
  if (!Trim(folder).empty()) Queue("@" + folder);
}

void TZelGUICacheEraser::EraseFile(const std::string& file) {
  if (!Trim(file).empty()) Queue("#" + file);
}

size_t TZelGUICacheEraser::QueueLength() const {
  std::lock_guard lock(FQueueLock);
  return FQueue.size();
}

void TZelGUICacheEraser::Queue(const std::string& item) {
  {
    std::lock_guard lock(FQueueLock);
    FQueue.push_back(item);
    // A non-empty queue means the eraser is awake or will look again before it sleeps.
    if (FQueue.size() == 1) FWake.SetEvent();
  }
  FModule.Stats().Count(skPurgeQueue, 1);
}

bool TZelGUICacheEraser::TakeItem(std::string& item) {
  {
    std::lock_guard lock(FQueueLock);
    if (FQueue.empty()) return false;
    item = std::move(FQueue.front());
    FQueue.pop_front();
  }
  FModule.Stats().Count(skPurgeQueue, -1);
  return true;
}

void TZelGUICacheEraser::DropQueue() {
  size_t dropped = 0;
  {
    std::lock_guard lock(FQueueLock);
    dropped = FQueue.size();
    FQueue.clear();
  }
  // The statistic is the queue's length, which is now 0.
  if (dropped > 0) FModule.Stats().Count(skPurgeQueue, -static_cast<int64_t>(dropped));
}

// ---------------------------------------------------------------- the thread

void TZelGUICacheEraser::Execute() {
  // Deleting is background work: request threads come first. Not being allowed to lower the
  // priority changes nothing else.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId32()), kBackgroundNice);

  int deleted = 0;
  while (!FTerminated) {
    try {
      std::string item;
      if (!TakeItem(item)) {
        deleted = 0;
        FWake.WaitFor(kIdleWaitMs);
        continue;
      }
      deleted += ProcessItem(item);
      if (deleted > kPauseAfterFiles) {
        FWake.WaitFor(kPauseMs);
        deleted = 0;
      }
    } catch (const std::exception& e) {
      FLog.Log(kClassName, e.what());
      if (!FTerminated) FWake.WaitFor(kErrorWaitMs);
    } catch (...) {
      FLog.Log(kClassName, "Unknown exception");
      if (!FTerminated) FWake.WaitFor(kErrorWaitMs);
    }
  }
  FFinished = true;
}

// Returns the number of files deleted.
int TZelGUICacheEraser::ProcessItem(const std::string& item) {
  if (item[0] == '#') {
    DeleteFile(item.substr(1));
    return 0;
  }
  if (item[0] == '@') return FModule.EmptyCacheFolder(IncludeTrailingDelimiter(item.substr(1)), true, &FLog);
  return EraseSession(item);
}

void TZelGUICacheEraser::DeleteFile(const std::string& file) {
  if (::unlink(file.c_str()) != 0)
    FLog.Log(kClassName, "Error deleting file: \"" + file + "\" [OS Error:" + std::to_string(errno) + "]");
}

int TZelGUICacheEraser::EraseSession(const std::string& sessionId) {
  int count = 0;
  // Only a plain folder name may be joined to the root: "..", say, would erase far more.
  if (!IsSingleFolderName(sessionId)) {
    FLog.Log(kClassName, "Not a session folder: \"" + sessionId + "\"");
  } else {
    const std::string folder = FRoot + sessionId + "/";
    // A session that never wrote to the cache may have no folder: nothing to delete or report.
    if (DirectoryExists(folder)) count = FModule.EmptyCacheFolder(folder, true, &FLog);
  }
  FReleaseSessionId(sessionId);
  return count;
}

}  // namespace zel
