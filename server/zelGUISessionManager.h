// The session manager: the list of live sessions with their IDs, the time-out purge, and the pool of
// worker threads on which a session's events run when the application wants blocking calls.
//
// The hand-over. A request thread queues an event on the session's worker and waits on the
// session's event. The worker runs the handler; when the handler finishes, the worker returns to
// the pool and signals the session's event. A handler that has to wait for the browser (a modal
// form, a question) calls WaitForSessionEvent, which processes the session's later events on the
// same worker, one per request, signalling the session's event each time it runs out of events so
// that the request is answered. Request thread and worker never run session code at the same time.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Events.h"
#include "platform/core/Threads.h"
#include "server/zelGUIServer.h"
#include "server/zelGUIServerUtils.h"
#include "session/ExtHTTPServer.h"

namespace zel {

class TZelGUIServerModule;
class TZelGUISessionManager;
class TZelGUICacheEraser;

// Stack of a worker thread. A session that waits in a modal call holds one worker for as long as it
// waits, so thousands of them must fit: 512 KiB of address space each, of which only the pages a
// handler really touches become resident.
constexpr size_t kWorkerStackBytes = 512 * 1024;

// One queued event: the target object and the event text.
struct TZelSessionEvent {
  std::string EventText;
  TExtObject* Target = nullptr;
};

// How many sessions a new one may join: in all and from its address (0 or less: no limit).
struct TZelSessionQuota {
  int MaxSessions = 0;
  int MaxPerAddress = 0;
};

// The session list: sessions in creation order, the IDs issued (an ID stays reserved until the
// cache eraser has removed the session's folder) and the time-out purge.
class TZelGUISessions {
 public:
  // newSessionTimeoutMs: the time-out of a session whose browser never came back after its first
  // page (0 or less: sessionTimeoutMs).
  TZelGUISessions(TZelGUISessionManager& manager, int sessionTimeoutMs, int newSessionTimeoutMs = 0);
  ~TZelGUISessions();  // ClearSessions

  // 10 random characters from a secure source + the local time * 100000 in upper-case hex.
  static std::string NewSessionId(int length = 10);

  // A new session with busy count 1, added to the list. Its ID is NewSessionId, after the module's
  // NodeTag and a "-" when it has one. The quota is checked and the place taken
  // in one step under the list lock, so that concurrent creations never exceed it: beyond
  // MaxSessions "Can not create more sessions: [Max= n, Current= n]", beyond MaxPerAddress "Server
  // Limit Exceeded: Too Many Sessions Per IP Address." (EZelSessionException).
  TIdExtSession* CreateSession(const std::string& remoteAddress, const TSessionClass& sessionClass,
                               const TZelSessionQuota& quota = {});
  // The same refusals without taking a place (a request may fail early, before it ends older
  // sessions of its address).
  void CheckQuota(const std::string& remoteAddress, const TZelSessionQuota& quota) const;
  // The session with that ID (and, when address is not empty, that remote address, any case), with
  // its busy count raised; its activity time is refreshed unless it is ending, and it is marked as
  // seen again (its browser came back). nullptr: none.
  TIdExtSession* FindSession(const std::string& id, const std::string& address);
  // Lowers the busy count raised by CreateSession or FindSession.
  static void ClearSessionBusy(TIdExtSession& session);
  // Runs action under the list lock when a session with that ID is in the list (ending or not):
  // it cannot be destroyed, and its cache folder queued for erasing, while action runs. Leaves the
  // session's activity time and busy count alone. False: no such session.
  bool WithListedSession(const std::string& id, const std::function<void()>& action);

  void TerminateSessionsOfAddress(const std::string& address);
  void TerminateSessionsWithId(const std::string& id);
  void ReleaseSessionId(const std::string& id);
  bool IdIssued(const std::string& id) const;

  // One pass of the time-out purge (force: every session that is not busy goes).
  void PurgeSessions(bool force);
  void ClearSessions();

  int Count() const;
  int CountOfAddress(const std::string& address) const;
  int SessionTimeoutMs() const { return FSessionTimeoutMs; }
  // Calls fn for every session under the list lock (for the monitor and tests).
  void ForEach(const std::function<void(TIdExtSession&)>& fn) const;

 private:
  void DestroySession(std::unique_ptr<TIdExtSession> session);
  // Under the list lock: the purge's limit for this session.
  int TimeoutOf(const TIdExtSession& session) const;
  void CheckQuotaLocked(const std::string& addressKey, const TZelSessionQuota& quota) const;
  void ForgetAddress(const std::string& addressKey);  // under the list lock

  TZelGUISessionManager& FManager;
  const int FSessionTimeoutMs;
  const int FNewSessionTimeoutMs;
  std::vector<std::unique_ptr<TIdExtSession>> FSessions;  // creation order
  std::unordered_map<std::string, TIdExtSession*> FById;
  // Places taken by sessions in the list and by those being created, in all and per address
  // (lower case), under the list lock.
  int FPlaces = 0;
  std::unordered_map<std::string, int> FPlacesOfAddress;
  std::unordered_set<std::string> FIssuedIds;
  mutable TZelCriticalSection FListLock;
  mutable TZelCriticalSection FIdLock;
};

class TZelSessionWorkerThread;

// What a worker needs of the pool it belongs to: the session manager's pool, or a pool of one
// worker for a session served without a server (the forms' test kit).
class IZelWorkerPool {
 public:
  // Called by a worker when its job is over: back to the pool, the session's event signalled.
  virtual void ReleaseWorker(TZelSessionWorkerThread& worker) = 0;
  // A failure at the top of a worker's job while no session was attached.
  virtual void ReportWorkerFailure(const std::exception& e) = 0;

 protected:
  ~IZelWorkerPool() = default;
};

// A pooled worker: bound to one session from GetSessionWorker until its job ends, running that
// session's events, nested waits included, on its own stack.
class TZelSessionWorkerThread {
 public:
  explicit TZelSessionWorkerThread(IZelWorkerPool& pool);
  ~TZelSessionWorkerThread();  // terminates and joins

  // Request thread: appends the event and wakes the worker. The caller then waits on the session's
  // event.
  void QueueEvent(TExtObject* target, const std::string& eventText);
  // Worker: processes the next queued event of the attached session (true), or, with none queued,
  // lets the waiting request thread answer and sleeps until the next event is queued (false).
  // Raises ESessionEnded when the worker was terminated or detached from its session.
  bool ProcessNextEvent();

  int EventDepth() const { return FEventDepth.load(); }
  int RunCounter() const { return FRunCounter.load(); }
  bool Attached() const { return FAttached.load(); }
  bool Finished() const { return FFinished.load(); }
  TIdExtSession* Session() const { return FSession; }
  // Whether the calling thread is this worker: only there may a handler wait for the browser.
  bool IsCurrentThread() const { return FThreadId.load() == std::this_thread::get_id(); }

 private:
  friend class TZelGUISessionManager;
  friend class TZelSingleWorkerPool;
  void Start();
  void Execute();
  void Terminate();
  void DiscardQueue();
  // Under the pool's lock: bound to the session / taken off it, its waiting request signalled.
  void Bind(TIdExtSession& session);
  void Unbind();

  IZelWorkerPool& FPool;
  std::atomic<std::thread::id> FThreadId{};
  TIdExtSession* FSession = nullptr;  // guarded by the pool lock
  TAutoResetEvent FWake;
  std::atomic<bool> FAttached{false};
  std::atomic<bool> FDetaching{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<int> FRunCounter{0};
  std::atomic<int> FEventDepth{0};
  std::vector<TZelSessionEvent> FQueue;
  TZelCriticalSection FQueueLock;
  Thread FThread;
};

class TZelGUISessionManager : public IZelWorkerPool {
 public:
  // Creates the list, the cache eraser (root: the module cache) and starts the purge thread.
  TZelGUISessionManager(TZelGUIServerModule& module, int sessionTimeoutMs);
  // The shutdown sequence with its log lines: eraser, purge thread, sessions, workers.
  ~TZelGUISessionManager();

  TZelGUISessions& Sessions() { return *FSessions; }
  TZelGUICacheEraser& CacheEraser() { return *FEraser; }
  TZelGUIServerModule& Module() { return FModule; }

  // The worker bound to the session, binding an idle or new one. Waits for a free worker when the
  // pool is full, in line (the longest waiting request gets the next free worker); fails with
  // "TZelGUISessionManager.GetSessionWorker: Unable to create more threads." when none came in
  // time. nullptr when the manager is shutting down.
  TZelSessionWorkerThread* GetSessionWorker(TIdExtSession& session);
  void ReleaseWorker(TZelSessionWorkerThread& worker) override;
  void ReportWorkerFailure(const std::exception& e) override;
  // Tears the session's worker off it; with wait, returns once the aborted handler has unwound.
  void DetachWorker(TIdExtSession& session, bool wait);

  // Request thread: hands the event to the session's worker and returns when the worker has
  // finished it or waits for the browser. False when no worker could be had (shutting down).
  bool RunOnWorker(TIdExtSession& session, TExtObject* target, const std::string& eventText);

  // Wakes the purge loop at once (tests; shutdown).
  void WakePurge() { FWakeEvent.SetEvent(); }
  bool Terminated() const { return FTerminated.load(); }
  int WorkersCreated() const { return FWorkersCreated.load(); }
  int WorkersBusy() const { return FWorkersBusy.load(); }
  int WorkersIdle() const { return FWorkersIdle.load(); }
  int PoolLimit() const { return FPoolLimit; }
  int WorkerWaiters();  // requests waiting in line for a worker

 private:
  friend class TZelSessionWorkerThread;
  void Execute();
  void UpdateStats();
  void DestroyWorkerThreads();
  void ReportException(const std::string& message, const std::exception& e);
  TZelSessionWorkerThread* TakeFreeWorker();
  void WakeFirstWorkerWaiter();

  TZelGUIServerModule& FModule;
  std::unique_ptr<TZelGUISessions> FSessions;
  std::unique_ptr<TZelGUICacheEraser> FEraser;
  TAutoResetEvent FWakeEvent;
  // Requests waiting for a worker, oldest first, each woken through its own event (pool lock).
  std::deque<TAutoResetEvent*> FWorkerWaiters;
  const int FPoolLimit;
  std::atomic<int> FWorkersCreated{0};
  std::atomic<int> FWorkersBusy{0};
  std::atomic<int> FWorkersIdle{0};
  std::vector<std::unique_ptr<TZelSessionWorkerThread>> FWorkers;  // every worker, idle or bound
  std::vector<TZelSessionWorkerThread*> FIdleWorkers;
  TZelCriticalSection FPoolLock;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  Thread FThread;
};

// A pool of one worker for one session at a time, for serving a session's events without a server
// (the forms' test kit): the same hand-over as the session manager's.
class TZelSingleWorkerPool : public IZelWorkerPool {
 public:
  TZelSingleWorkerPool();
  // Aborts a waiting handler of the bound session, then ends the worker.
  ~TZelSingleWorkerPool();

  // Hands the event to the worker (bound to the session first) and returns when the worker has
  // finished it or waits for the next event. The caller is the session's one request thread.
  void RunOnWorker(TIdExtSession& session, TExtObject* target, const std::string& eventText);
  // Tears the worker off the session; returns once the aborted handler has unwound.
  void DetachWorker(TIdExtSession& session);
  TZelSessionWorkerThread& Worker() { return *FWorker; }

  void ReleaseWorker(TZelSessionWorkerThread& worker) override;
  void ReportWorkerFailure(const std::exception& e) override {}

 private:
  TZelCriticalSection FLock;
  std::unique_ptr<TZelSessionWorkerThread> FWorker;
};

// The wait step of blocking calls: processes the session's events on its worker until one has been
// processed (true). False at once when synchronous operations are off. Raises ESessionEnded when
// the calling worker was detached from the session or terminated (the session ended: the handler
// must unwind); EAbort when the session has no worker or the caller is not that worker (the first
// page, and code run while a response is assembled on the request thread, must never sleep on the
// worker's behalf: the response would never be sent).
bool WaitForSessionEvent(TIdExtSession& session, bool synchronousOperations);

// The event depth of the session's worker (handlers running or waiting on it), -1 when no worker
// serves the session. Read by the request thread only while the worker is parked or gone.
int SessionEventDepth(const TIdExtSession& session);
// Whether the calling thread is the worker serving the session.
bool OnSessionWorker(const TIdExtSession& session);

}  // namespace zel
