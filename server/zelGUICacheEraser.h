// The cache eraser: a background thread that deletes the cache folders of ended sessions (and any
// folder or file queued for deletion), so that request threads never wait for the disk. A session's
// ID is released only once its folder is gone, so no new session reuses a folder still on disk.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace zel {

class TZelGUIServerModule;
class TZelLogger;

class TZelGUICacheEraser {
 public:
  // root: the module cache folder (with a trailing "/"); releaseSessionId is called after a
  // session's folder has been deleted.
  TZelGUICacheEraser(TZelGUIServerModule& module, std::string root, TZelLogger& log,
                     std::function<void(const std::string&)> releaseSessionId);
  ~TZelGUICacheEraser();  // Stop

  void Start();
  // Terminates the thread and waits until it has finished; items still queued are dropped.
  void Stop();

  // Queue a session ID (its folder below root is deleted, then the ID released), a folder ("@") or
  // a file ("#"). Empty texts are ignored.
  void EraseSessionFolder(const std::string& sessionId);
  void EraseFolder(const std::string& folder);
  void EraseFile(const std::string& file);

  bool Finished() const { return FFinished.load(); }

 private:
  TZelGUIServerModule& FModule;
  std::string FRoot;
  TZelLogger& FLog;
  std::function<void(const std::string&)> FReleaseSessionId;
  std::atomic<bool> FFinished{true};
};

}  // namespace zel
