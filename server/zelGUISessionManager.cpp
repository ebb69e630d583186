#include "server/zelGUISessionManager.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/core/Abort.h"
#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUICacheEraser.h"
#include "server/zelGUIServer.h"
#include "server/zelGUIServerStats.h"
#include "server/zelLogger.h"

namespace zel {

namespace {

constexpr const char* kManagerContext = "TZelGUISessionManager";
constexpr int kPurgeIntervalMs = 5000;
constexpr size_t kManagerStackBytes = 256 * 1024;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The worker whose thread this is (nullptr on other threads).
thread_local const TZelSessionWorkerThread* tCurrentWorker = nullptr;

// Bytes from the kernel's secure random source.
void SecureRandomBytes(unsigned char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::getrandom(buffer + done, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("No secure random source for session IDs.");
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// ================================================================ session list

TZelGUISessions::TZelGUISessions(TZelGUISessionManager& manager, int sessionTimeoutMs, int newSessionTimeoutMs)
    : FManager(manager), FSessionTimeoutMs(sessionTimeoutMs), FNewSessionTimeoutMs(newSessionTimeoutMs) {
  FSessions.reserve(128);
}

TZelGUISessions::~TZelGUISessions() { ClearSessions(); }

std::string TZelGUISessions::NewSessionId(int length) {
  static constexpr char kChars[] = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM123456789";
  constexpr unsigned kCount = sizeof kChars - 1;              // 61
  constexpr unsigned kLimit = 256 - 256 % kCount;              // bytes below this map uniformly
  std::string id;
  unsigned char buffer[32];
  while (static_cast<int>(id.size()) < length) {
    SecureRandomBytes(buffer, sizeof buffer);
    for (unsigned char b : buffer) {
      if (b >= kLimit) continue;
      id += kChars[b % kCount];
      if (static_cast<int>(id.size()) == length) break;
    }
  }
  // The time part: local date-time * 100000, rounded half to even, upper-case hex.
  const double stamp = std::nearbyint(Now() * 100000.0);
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(stamp));
  return id + hex;
}

TIdExtSession* TZelGUISessions::CreateSession(const std::string& remoteAddress, const TSessionClass& sessionClass,
                                              const TZelSessionQuota& quota) {
  const std::string addressKey = LowerCase(Trim(remoteAddress));
  {
    // The place is taken before the session is built (which takes a while), so that concurrent
    // creations see each other.
    std::lock_guard lock(FListLock);
    CheckQuotaLocked(addressKey, quota);
    ++FPlacesOfAddress[addressKey];
    ++FPlaces;
  }
  std::string id;
  // A tagged node's IDs start with its tag and a "-", a character the random part never holds.
  const std::string& tag = FManager.Module().NodeTag();
  const std::string prefix = tag.empty() ? std::string() : tag + "-";
  std::unique_ptr<TIdExtSession> session;
  try {
    {
      std::lock_guard lock(FIdLock);
      do {
        id = prefix + NewSessionId(10);
      } while (FIssuedIds.count(id));
      FIssuedIds.insert(id);
    }
    try {
      session = sessionClass();
      if (!session) throw std::runtime_error("The session class made no session.");
      session->SetSessionTimeoutMs(FSessionTimeoutMs);
      session->CreateInitialized(this, remoteAddress, id);
    } catch (...) {
      // A session that never existed has no folder: its ID goes back at once.
      session.reset();
      ReleaseSessionId(id);
      throw;
    }
  } catch (...) {
    std::lock_guard lock(FListLock);
    --FPlaces;
    ForgetAddress(addressKey);
    throw;
  }
  ++session->FBusyCount;
  TIdExtSession* result = session.get();
  FManager.Module().Stats().Count(skSessions, 1);
  std::lock_guard lock(FListLock);
  FById.emplace(id, result);
  FSessions.push_back(std::move(session));
  return result;
}

void TZelGUISessions::CheckQuota(const std::string& remoteAddress, const TZelSessionQuota& quota) const {
  std::lock_guard lock(FListLock);
  CheckQuotaLocked(LowerCase(Trim(remoteAddress)), quota);
}

void TZelGUISessions::CheckQuotaLocked(const std::string& addressKey, const TZelSessionQuota& quota) const {
  if (quota.MaxSessions > 0 && FPlaces >= quota.MaxSessions)
    throw EZelSessionException("Can not create more sessions: [Max= " + std::to_string(quota.MaxSessions) +
                               ", Current= " + std::to_string(FPlaces) + "]");
  if (quota.MaxPerAddress > 0) {
    auto it = FPlacesOfAddress.find(addressKey);
    if (it != FPlacesOfAddress.end() && it->second >= quota.MaxPerAddress)
      throw EZelSessionException("Server Limit Exceeded: Too Many Sessions Per IP Address.");
  }
}

void TZelGUISessions::ForgetAddress(const std::string& addressKey) {
  auto it = FPlacesOfAddress.find(addressKey);
  if (it != FPlacesOfAddress.end() && --it->second <= 0) FPlacesOfAddress.erase(it);
}

int TZelGUISessions::CountOfAddress(const std::string& address) const {
  std::lock_guard lock(FListLock);
  auto it = FPlacesOfAddress.find(LowerCase(Trim(address)));
  return it == FPlacesOfAddress.end() ? 0 : it->second;
}

TIdExtSession* TZelGUISessions::FindSession(const std::string& id, const std::string& address) {
  std::lock_guard lock(FListLock);
  auto it = FById.find(id);
  if (it == FById.end()) return nullptr;
  TIdExtSession* session = it->second;
  if (!address.empty() && !SameText(session->FRemoteHost, address)) return nullptr;
  if (!session->Terminated()) session->SetLastTimeStamp(Now());
  session->FSeenAgain = true;
  ++session->FBusyCount;
  return session;
}

void TZelGUISessions::ClearSessionBusy(TIdExtSession& session) { --session.FBusyCount; }

bool TZelGUISessions::WithListedSession(const std::string& id, const std::function<void()>& action) {
  std::lock_guard lock(FListLock);
  if (FById.find(id) == FById.end()) return false;
  action();
  return true;
}

void TZelGUISessions::TerminateSessionsOfAddress(const std::string& address) {
  const std::string trimmed = Trim(address);
  std::lock_guard lock(FListLock);
  for (auto& session : FSessions)
    if (!session->FIsMonitor && SameText(session->FRemoteHost, trimmed)) session->ExpireIn(0);
}

void TZelGUISessions::TerminateSessionsWithId(const std::string& id) {
  const std::string trimmed = Trim(id);
  std::lock_guard lock(FListLock);
  for (auto& session : FSessions)
    if (!session->FIsMonitor && SameText(session->FSessionId, trimmed)) session->ExpireIn(0);
}

void TZelGUISessions::ReleaseSessionId(const std::string& id) {
  std::lock_guard lock(FIdLock);
  FIssuedIds.erase(id);
}

bool TZelGUISessions::IdIssued(const std::string& id) const {
  std::lock_guard lock(FIdLock);
  return FIssuedIds.count(id) != 0;
}

int TZelGUISessions::Count() const {
  std::lock_guard lock(FListLock);
  return static_cast<int>(FSessions.size());
}

void TZelGUISessions::ForEach(const std::function<void(TIdExtSession&)>& fn) const {
  std::lock_guard lock(FListLock);
  for (const auto& session : FSessions) fn(*session);
}

// A session whose browser never came back after its first page (a page fetched and abandoned, or
// a client making sessions in a loop) has the short time-out; an ending one keeps the time-out its
// expiry was set against.
int TZelGUISessions::TimeoutOf(const TIdExtSession& session) const {
  if (FNewSessionTimeoutMs <= 0 || session.FSeenAgain.load() || session.Terminated()) return FSessionTimeoutMs;
  return std::min(FSessionTimeoutMs, FNewSessionTimeoutMs);
}

void TZelGUISessions::PurgeSessions(bool force) {
  std::lock_guard lock(FListLock);
  for (size_t i = FSessions.size(); i-- > 0;) {
    TIdExtSession* session = FSessions[i].get();
    if (!session || session->FBusyCount.load() != 0) continue;
    const int timeoutMs = TimeoutOf(*session);
    const int64_t idleMs = MilliSecondsBetween(session->LastTimeStamp(), Now());
    const bool timedOut = idleMs > timeoutMs;
    if (!timedOut && !force) continue;
    if (!force && !session->Terminated()) {
      int extendMs = 0;
      if (session->DoSessionTimeout(extendMs) && extendMs > 0) {
        // It lives extendMs more milliseconds.
        const int64_t backMs = std::max<int64_t>(0, int64_t(timeoutMs) - extendMs);
        session->SetLastTimeStamp(Now() - double(backMs) / 86400000.0);
        continue;
      }
    }
    // The slot stays empty until the pass ends: erasing from the middle of the list for every
    // purged session would make a pass quadratic in the number of sessions.
    std::unique_ptr<TIdExtSession> owned = std::move(FSessions[i]);
    FById.erase(owned->FSessionId);
    --FPlaces;
    ForgetAddress(LowerCase(Trim(owned->FRemoteHost)));
    DestroySession(std::move(owned));
  }
  std::erase(FSessions, nullptr);
}

// Detaches the worker (waiting until its handler has unwound), frees the session and queues its
// cache folder for the eraser, which releases the ID once the folder is gone.
void TZelGUISessions::DestroySession(std::unique_ptr<TIdExtSession> session) {
  const std::string id = session->FSessionId;
  const bool monitor = session->FIsMonitor;
  try {
    FManager.DetachWorker(*session, true);
    session.reset();
  } catch (const std::exception& e) {
    FManager.Module().Log().Log(kManagerContext, std::string("RemoveSession") + ":" + e.what());
  }
  FManager.Module().Stats().Count(skSessions, -1);
  if (monitor) FManager.Module().Stats().Count(skMonitorSessions, 0);
  FManager.CacheEraser().EraseSessionFolder(id);
}

void TZelGUISessions::ClearSessions() {
  std::lock_guard lock(FListLock);
  while (!FSessions.empty()) {
    std::unique_ptr<TIdExtSession> owned = std::move(FSessions.back());
    FSessions.pop_back();
    if (!owned) continue;
    FById.erase(owned->FSessionId);
    --FPlaces;
    ForgetAddress(LowerCase(Trim(owned->FRemoteHost)));
    DestroySession(std::move(owned));
  }
  std::lock_guard idLock(FIdLock);
  FIssuedIds.clear();
}

// ================================================================ worker

TZelSessionWorkerThread::TZelSessionWorkerThread(IZelWorkerPool& pool) : FPool(pool) {}

TZelSessionWorkerThread::~TZelSessionWorkerThread() {
  Terminate();
  if (FThread.Joinable()) FThread.Join();
}

// The thread starts at once but sleeps on its wake event until the first event is queued.
void TZelSessionWorkerThread::Start() {
  FFinished = false;
  FThread = Thread(kWorkerStackBytes, [this] { Execute(); });
}

void TZelSessionWorkerThread::Terminate() {
  FTerminated = true;
  FWake.SetEvent();
}

void TZelSessionWorkerThread::DiscardQueue() {
  std::lock_guard lock(FQueueLock);
  FQueue.clear();
}

void TZelSessionWorkerThread::QueueEvent(TExtObject* target, const std::string& eventText) {
  {
    std::lock_guard lock(FQueueLock);
    FQueue.push_back({eventText, target});
  }
  FWake.SetEvent();
}

void TZelSessionWorkerThread::Bind(TIdExtSession& session) {
  session.FWorkerThread = this;
  session.FSessionEvent.ResetEvent();
  FAttached = true;
  FSession = &session;
}

void TZelSessionWorkerThread::Unbind() {
  DiscardQueue();
  FAttached = false;
  if (TIdExtSession* session = FSession) {
    session->FWorkerThread = nullptr;
    FSession = nullptr;
    session->FSessionEvent.SetEvent();
  }
  FWake.ResetEvent();
}

void TZelSessionWorkerThread::Execute() {
  FThreadId = std::this_thread::get_id();
  tCurrentWorker = this;
  FWake.WaitFor();
  while (!FTerminated.load()) {
    ++FRunCounter;
    try {
      ProcessNextEvent();
    } catch (const EAbort&) {
      // A detached or terminated worker: the handler has unwound, the job is over.
    } catch (const std::exception& e) {
      if (TIdExtSession* session = FSession) {
        try {
          session->OnError(e, "Unhandled Exception: TZelSessionWorkerThread.Execute()");
        } catch (...) {
        }
      } else {
        FPool.ReportWorkerFailure(e);
      }
      FWake.WaitFor(1000);
    }
    if (FTerminated.load()) {
      --FRunCounter;
      break;
    }
    FPool.ReleaseWorker(*this);
    --FRunCounter;
    FWake.WaitFor();
  }
  FFinished = true;
}

bool TZelSessionWorkerThread::ProcessNextEvent() {
  if (FTerminated.load() || !FAttached.load()) throw ESessionEnded();
  std::optional<TZelSessionEvent> event;
  {
    std::lock_guard lock(FQueueLock);
    if (!FQueue.empty()) {
      event = std::move(FQueue.front());
      FQueue.erase(FQueue.begin());
    }
  }
  TIdExtSession* session = FSession;
  if (!session) throw EAssertionFailed("Attached Session is nil.");
  if (event) {
    struct Depth {
      std::atomic<int>& depth;
      explicit Depth(std::atomic<int>& d) : depth(d) { ++depth; }
      ~Depth() { --depth; }
    } depth(FEventDepth);
    try {
      session->ExecuteEvent(event->Target, event->EventText);
    } catch (const EAbort&) {
      throw;  // unwinds to the top of the job, silently
    } catch (const std::exception& e) {
      session->OnError(e, e.what());
    }
    return true;
  }
  // Nothing queued: the request thread may answer now; sleep until the next event arrives.
  session->FSessionEvent.SetEvent();
  if (FAttached.load()) FWake.WaitFor();
  return false;
}

// ================================================================ manager

TZelGUISessionManager::TZelGUISessionManager(TZelGUIServerModule& module, int sessionTimeoutMs)
    : FModule(module), FPoolLimit(module.ServerLimits().ThreadPoolSize()) {
  FSessions = std::make_unique<TZelGUISessions>(*this, sessionTimeoutMs, module.ServerLimits().NewSessionTimeout());
  FEraser = std::make_unique<TZelGUICacheEraser>(module, module.ModuleCachePath(), module.Log(),
                                                 [this](const std::string& id) { FSessions->ReleaseSessionId(id); });
  FEraser->Start();
  FThread = Thread(kManagerStackBytes, [this] { Execute(); });
}

TZelGUISessionManager::~TZelGUISessionManager() {
  TZelLogger& log = FModule.Log();
  log.Log(kManagerContext, "Terminating Session manager.");
  log.Log(kManagerContext, "Stopping Cache Eraser...");
  FEraser->Stop();
  log.Log(kManagerContext, "Cache Eraser Stopped.");
  FTerminated = true;
  FWakeEvent.SetEvent();
  {
    std::lock_guard lock(FPoolLock);
    for (TAutoResetEvent* waiter : FWorkerWaiters) waiter->SetEvent();
  }
  if (FThread.Joinable()) FThread.Join();
  FSessions->ClearSessions();
  log.Log(kManagerContext, "Destroying Worker Threads.");
  DestroyWorkerThreads();
  FSessions.reset();
  FEraser.reset();
  log.Log(kManagerContext, "Session manager terminated.");
}

void TZelGUISessionManager::Execute() {
  while (!FTerminated.load()) {
    try {
      FSessions->PurgeSessions(false);
    } catch (const std::exception& e) {
      FModule.Log().Log(kManagerContext, std::string("Execute") + ":" + e.what());
      FModule.HandleException(nullptr, &e, false, kManagerContext);
    }
    FWakeEvent.WaitFor(kPurgeIntervalMs);
  }
  FFinished = true;
}

void TZelGUISessionManager::ReportException(const std::string& message, const std::exception& e) {
  FModule.Log().Log(kManagerContext, message + ":" + e.what());
  FModule.HandleException(nullptr, &e, false, message);
}

void TZelGUISessionManager::UpdateStats() {
  TZelGUIServerStats& stats = FModule.Stats();
  stats.SetCounter(skWorkersCreated, FWorkersCreated.load());
  stats.SetCounter(skWorkersBusy, FWorkersBusy.load());
  stats.SetCounter(skWorkersIdle, FWorkersIdle.load());
}

// Under the pool lock: an idle worker that is not being torn off its last session, taken out of the
// idle list; else a new one while the pool may grow; else none.
TZelSessionWorkerThread* TZelGUISessionManager::TakeFreeWorker() {
  for (size_t i = FIdleWorkers.size(); i-- > 0;) {
    if (FIdleWorkers[i]->FDetaching.load()) continue;
    TZelSessionWorkerThread* worker = FIdleWorkers[i];
    FIdleWorkers.erase(FIdleWorkers.begin() + static_cast<std::ptrdiff_t>(i));
    FWorkersIdle = static_cast<int>(FIdleWorkers.size());
    return worker;
  }
  if (FPoolLimit > 0 && FWorkersCreated.load() >= FPoolLimit) return nullptr;
  ++FWorkersCreated;
  try {
    auto created = std::make_unique<TZelSessionWorkerThread>(*this);
    created->Start();
    TZelSessionWorkerThread* worker = created.get();
    FWorkers.push_back(std::move(created));
    return worker;
  } catch (const std::exception& e) {
    --FWorkersCreated;
    ReportException("TZelSessionWorkerThread.Create", e);
    throw;
  }
}

int TZelGUISessionManager::WorkerWaiters() {
  std::lock_guard lock(FPoolLock);
  return static_cast<int>(FWorkerWaiters.size());
}

// Under the pool lock: the oldest request waiting for a worker tries again.
void TZelGUISessionManager::WakeFirstWorkerWaiter() {
  if (!FWorkerWaiters.empty()) FWorkerWaiters.front()->SetEvent();
}

TZelSessionWorkerThread* TZelGUISessionManager::GetSessionWorker(TIdExtSession& session) {
  // Requests that find the pool full wait in line: a worker that comes free goes to the one that has
  // waited longest, never to a request that arrived later.
  struct TPlaceInLine {
    explicit TPlaceInLine(TZelGUISessionManager& owner) : manager(owner) {}
    TZelGUISessionManager& manager;
    TAutoResetEvent turn;
    bool queued = false;
    bool First() const { return manager.FWorkerWaiters.front() == &turn; }
    // Under the pool lock.
    void Leave() {
      if (!queued) return;
      const bool first = First();
      std::erase(manager.FWorkerWaiters, &turn);
      queued = false;
      if (first) manager.WakeFirstWorkerWaiter();  // the next in line may find a worker too
    }
    ~TPlaceInLine() {
      std::lock_guard lock(manager.FPoolLock);
      Leave();
    }
  } line(*this);
  const int waitMs = std::clamp(FModule.GetAjaxTimeout() - 2000, 1, 20000);
  const int64_t deadline = TickMs() + waitMs;
  while (true) {
    TZelSessionWorkerThread* worker = nullptr;
    try {
      std::lock_guard lock(FPoolLock);
      if (session.FWorkerThread) return session.FWorkerThread;  // a wait is in progress on it
      if (FTerminated.load()) return nullptr;
      if (FWorkerWaiters.empty() || (line.queued && line.First())) worker = TakeFreeWorker();
      if (worker) {
        line.Leave();
        worker->Bind(session);
        ++FWorkersBusy;
      } else if (!line.queued) {
        FWorkerWaiters.push_back(&line.turn);
        line.queued = true;
      }
    } catch (const std::exception& e) {
      ReportException("Fatal Error: TZelGUISessionManager.GetSessionWorker", e);
      throw;
    }
    if (worker) {
      UpdateStats();
      return worker;
    }
    const int64_t left = deadline - TickMs();
    if (left <= 0 || !line.turn.WaitFor(static_cast<long>(left))) {
      std::lock_guard lock(FPoolLock);
      if (session.FWorkerThread) return session.FWorkerThread;
      if (FTerminated.load()) return nullptr;
      throw EZelSessionException("TZelGUISessionManager.GetSessionWorker: Unable to create more threads.");
    }
  }
}

void TZelGUISessionManager::ReleaseWorker(TZelSessionWorkerThread& worker) {
  {
    std::lock_guard lock(FPoolLock);
    --FWorkersBusy;
    FIdleWorkers.push_back(&worker);
    FWorkersIdle = static_cast<int>(FIdleWorkers.size());
    worker.Unbind();
    WakeFirstWorkerWaiter();
  }
  UpdateStats();
}

void TZelGUISessionManager::ReportWorkerFailure(const std::exception& e) {
  FModule.HandleException(nullptr, &e, true, "Fatal Exception: TZelSessionWorkerThread.Execute()");
}

void TZelGUISessionManager::DetachWorker(TIdExtSession& session, bool wait) {
  TZelSessionWorkerThread* worker = nullptr;
  {
    std::lock_guard lock(FPoolLock);
    worker = session.FWorkerThread;
    if (!worker) return;
    worker->FDetaching = true;
    worker->FAttached = false;
  }
  worker->FWake.SetEvent();
  session.FSessionEvent.SetEvent();
  if (wait) {
    // The aborted handler usually unwinds within microseconds: yield first, then sleep briefly, so
    // that destroying many waiting sessions (under the list lock) does not stall every lookup.
    auto waitUntilZero = [](const std::atomic<int>& counter) {
      for (int spins = 0; counter.load() > 0; ++spins) {
        if (spins < 200)
          std::this_thread::yield();
        else
          SleepMs(1);
      }
    };
    waitUntilZero(worker->FEventDepth);
    waitUntilZero(worker->FRunCounter);
  }
  std::lock_guard lock(FPoolLock);
  worker->FDetaching = false;
  WakeFirstWorkerWaiter();  // it may be idle already: free for a waiting request now
}

bool TZelGUISessionManager::RunOnWorker(TIdExtSession& session, TExtObject* target, const std::string& eventText) {
  session.FEventTick = static_cast<uint64_t>(TickMs());
  TZelSessionWorkerThread* worker = GetSessionWorker(session);
  if (!worker) return false;
  worker->QueueEvent(target, eventText);
  session.FSessionEvent.WaitFor();
  return true;
}

void TZelGUISessionManager::DestroyWorkerThreads() {
  try {
    while (FWorkersBusy.load() > 0) SleepMs(5);
    std::lock_guard lock(FPoolLock);
    // All are told first, so that they end side by side rather than one after the other.
    for (TZelSessionWorkerThread* worker : FIdleWorkers) worker->Terminate();
    for (TZelSessionWorkerThread* worker : FIdleWorkers) {
      while (!worker->Finished() && worker->FThread.Joinable()) {
        worker->FWake.SetEvent();
        SleepMs(1);
      }
      worker->DiscardQueue();
      --FWorkersCreated;
    }
    FIdleWorkers.clear();
    FWorkers.clear();
    FWorkersIdle = 0;
  } catch (const std::exception& e) {
    FModule.Log().Log("DestroyWorkerThreads", e.what());
  }
}

// ================================================================ a pool of one

TZelSingleWorkerPool::TZelSingleWorkerPool() : FWorker(std::make_unique<TZelSessionWorkerThread>(*this)) {
  FWorker->Start();
}

TZelSingleWorkerPool::~TZelSingleWorkerPool() {
  TIdExtSession* session = nullptr;
  {
    std::lock_guard lock(FLock);
    session = FWorker->FSession;
  }
  if (session) DetachWorker(*session);
  FWorker.reset();
}

void TZelSingleWorkerPool::RunOnWorker(TIdExtSession& session, TExtObject* target, const std::string& eventText) {
  {
    std::lock_guard lock(FLock);
    if (!session.FWorkerThread) FWorker->Bind(session);
  }
  FWorker->QueueEvent(target, eventText);
  session.FSessionEvent.WaitFor();
}

void TZelSingleWorkerPool::DetachWorker(TIdExtSession& session) {
  {
    std::lock_guard lock(FLock);
    if (session.FWorkerThread != FWorker.get()) return;
    FWorker->FAttached = false;
  }
  FWorker->FWake.SetEvent();
  while (FWorker->EventDepth() > 0 || FWorker->RunCounter() > 0) std::this_thread::yield();
  std::lock_guard lock(FLock);
  if (FWorker->FSession) FWorker->Unbind();
}

void TZelSingleWorkerPool::ReleaseWorker(TZelSessionWorkerThread& worker) {
  std::lock_guard lock(FLock);
  worker.Unbind();
}

// ================================================================ the wait step

bool WaitForSessionEvent(TIdExtSession& session, bool synchronousOperations) {
  if (!synchronousOperations) return false;
  TZelSessionWorkerThread* worker = session.FWorkerThread;
  // A handler on a worker that no longer serves this session: its session ended under it.
  if (tCurrentWorker && tCurrentWorker != worker) throw ESessionEnded();
  // Whether a call may wait depends only on where it runs, never on the request being served: a
  // wait serves the session's later requests one after another, whatever they are.
  if (!worker || !worker->IsCurrentThread()) throw EAbort();
  while (!worker->ProcessNextEvent()) {
  }
  return true;
}

int SessionEventDepth(const TIdExtSession& session) {
  const TZelSessionWorkerThread* worker = session.FWorkerThread;
  return worker ? worker->EventDepth() : -1;
}

bool OnSessionWorker(const TIdExtSession& session) {
  const TZelSessionWorkerThread* worker = session.FWorkerThread;
  return worker && worker->IsCurrentThread();
}

}  // namespace zel
