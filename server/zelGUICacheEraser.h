// The cache eraser: a background thread that deletes the cache folders of ended sessions (and any
// folder or file queued for deletion), so that request threads never wait for the disk. A session's
// ID is released only once its folder is gone, so no new session reuses a folder still on disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "platform/core/Events.h"
#include "platform/core/Threads.h"
#include "server/zelGUIServerUtils.h"

namespace zel {

class TZelGUIServerModule;
class TZelLogger;

class TZelGUICacheEraser {
 public:
  static constexpr size_t kStackBytes = 256 * 1024;
  static constexpr long kIdleWaitMs = 60000;
  // After more than this many deleted files the eraser pauses, so mass deletions yield the disk.
  static constexpr int kPauseAfterFiles = 1000;
  static constexpr long kPauseMs = 100;
  static constexpr long kErrorWaitMs = 10000;
  static constexpr int kStopPollMs = 10;

  // root: the module cache folder (with a trailing "/"); releaseSessionId is called on the eraser
  // thread after a session's folder has been deleted.
  TZelGUICacheEraser(TZelGUIServerModule& module, std::string root, TZelLogger& log,
                     std::function<void(const std::string&)> releaseSessionId);
  ~TZelGUICacheEraser();  // Stop
  TZelGUICacheEraser(const TZelGUICacheEraser&) = delete;
  TZelGUICacheEraser& operator=(const TZelGUICacheEraser&) = delete;

  // Starts the thread (once; a running eraser is left alone).
  void Start();
  // Terminates the thread and waits until it has finished; items still queued are dropped.
  void Stop();

  // Queue a session ID (its folder below root is deleted, then the ID released), a folder ("@") or
  // a file ("#"). Texts that are empty after trimming are ignored.
  void EraseSessionFolder(const std::string& sessionId);
  void EraseFolder(const std::string& folder);
  void EraseFile(const std::string& file);

  bool Finished() const { return FFinished.load(); }
  bool Terminated() const { return FTerminated.load(); }  // Stop has begun
  size_t QueueLength() const;

 private:
  void Queue(const std::string& item);
  bool TakeItem(std::string& item);
  void DropQueue();
  void Execute();
  int ProcessItem(const std::string& item);
  void DeleteFile(const std::string& file);
  int EraseSession(const std::string& sessionId);

  TZelGUIServerModule& FModule;
  std::string FRoot;
  TZelLogger& FLog;
  std::function<void(const std::string&)> FReleaseSessionId;

  std::deque<std::string> FQueue;  // guarded by FQueueLock
  mutable TZelCriticalSection FQueueLock;
  TAutoResetEvent FWake;  // signalled when the queue stops being empty, and to stop
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{true};
  Thread FThread;
};

}  // namespace zel
