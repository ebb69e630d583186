// The server module: the one object per process that holds the server's settings (its published
// part is TZelGUIServerSettings, loaded from the application's stored description) and owns what is
// process-wide: the HTTP server, the dispatcher, the log, statistics, compression and the MIME table.
// It runs start-up (first init, folders, cache erase, HTTP server) and the shutdown sequence.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/FileSnapshot.h"
#include "server/zelGUIServerSettings.h"
#include "server/zelGUIServerUtils.h"
#include "themes/zelGUITheme.h"

namespace zel {

namespace http {
class TIdHTTPServer;
}
class TZelLogger;
class TZelGUIServerStats;
class TZelMimeTable;
class TZelGUIDispatcher;
class TZelGUISessionManager;
class TZelGUICacheFiles;
class TZelGUIServerResources;
class TIdExtSession;

// Makes a new, not yet initialised session of the application's session class.
using TSessionClass = std::function<std::unique_ptr<TIdExtSession>()>;

using TCommandLineParams = std::vector<std::pair<std::string, std::string>>;

class TZelGUIServerModule : public TZelGUIServerSettings {
 public:
  explicit TZelGUIServerModule(TComponent* owner = nullptr);
  ~TZelGUIServerModule() override;  // runs Shutdown when Start ran

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The construction sequence after the defaults: parse the command line (/name=value; names in any
  // case; /port, /mode=service, /root=<start folder>, /nodetag=<NodeTag>,
  // /trustedproxy=<addresses>), run the first-init hook,
  // read the stored settings, fire OnBeforeInit, first init (folders, cache erase), resolve the
  // client roots and start the HTTP server (when Enabled). An exception is reported and re-raised,
  // except a failing HTTP start, which is reported and leaves the server without a listener.
  void Start(const std::vector<std::string>& commandLine);
  // The shutdown sequence with its log lines; runs once.
  void Shutdown();

  // --- Settings as the rest of the server uses them
  uint16_t GetPort() const;  // the command-line port when given (0: a free one), else Port
  int GetSessionTimeout() const { return SessionTimeout(); }
  int GetAjaxTimeout() const { return AjaxTimeout(); }
  std::string GetTitle() const { return Title(); }
  const TCommandLineParams& CommandLineParams() const { return commandLine_; }
  std::string CommandLineParam(const std::string& name) const;
  // /trustedproxy=<address>[,<address>...]: peers (a load balancer) whose X-Forwarded-For names
  // the client. Without it every request's client is its TCP peer, as a forged header is ignored.
  // Their connections are not held to MaxConnections and MaxConnectionsPerIP (the balancer bounds
  // them); each client they name is held to MaxConnectionsPerIP requests in progress instead.
  bool IsTrustedProxy(const std::string& address) const;

  // --- Folders (all end with "/")
  const std::string& StartFolder() const { return startFolder_; }
  const std::string& ServerRootPath() const { return serverRoot_; }
  std::string FilesPath() const;
  std::string TempPath() const;
  std::string CacheRootPath() const;
  std::string ModuleCachePath() const;    // cache root + module name with "." as "_"
  std::string ResourceCachePath() const;  // module cache + "res/"
  std::string LogPath() const;            // where the log files go
  const std::string& ExtRootPath() const { return extRoot_; }
  const std::string& ZelRootPath() const { return zelRoot_; }
  const std::string& ZelMobileRootPath() const { return zelMobileRoot_; }
  const std::string& ZelPackagesRootPath() const { return zelPackagesRoot_; }
  const std::string& TouchRootPath() const { return touchRoot_; }
  const std::string& ThemesVersion() const { return themesVersion_; }
  // URL prefixes of the client libraries: "/ext-<ExtJSVersion>/", "/touch-<TouchVersion>/",
  // "zel-<ZelGUIVersion>/", "zelm-<ZelGUIVersion>/", "zelpackages[-<themes version>]/".
  const std::string& ExtURLPrefix() const { return extUrl_; }
  const std::string& TouchURLPrefix() const { return touchUrl_; }
  std::string ZelURLPrefix() const;
  std::string ZelMobileURLPrefix() const;
  std::string PackagesURLPrefix() const;
  const std::string& ModuleName() const { return moduleName_; }
  const std::string& ModuleCacheName() const { return moduleCacheName_; }

  // --- State
  bool IsActive() const;
  // Pause (503 meanwhile, waits until no request is in flight, stops listening) and resume.
  void SetActive(bool active);
  bool Started() const { return started_; }
  bool ShuttingDown() const { return shuttingDown_.load(); }
  bool DebugMode() const { return debugMode_; }
  bool ServiceMode() const { return serviceMode_; }
  bool KeepAliveInForce() const { return keepAliveInForce_; }
  TDateTime StartTime() const { return startTime_; }
  std::string LastError() const;
  std::vector<uint16_t> BoundPorts() const;  // the ports really listened on
  uint16_t ListeningPort() const;            // the effective port as bound (0: not listening)

  // --- Limits shared by all connections
  void RaiseMaxLineLength(size_t n);
  size_t MaxLineLength() const;

  // --- Exceptions: the central report (OnException, then the log) and the log line alone.
  // e == nullptr takes the exception being handled, when there is one.
  bool HandleException(TComponent* sender, const std::exception* e, bool log, const std::string& context);
  void LogException(TComponent* sender, const std::exception* e, const std::string& context);

  // Message text for a browser: every folder of the server replaced by its name as the settings
  // write it ("[ext]/", "[zel]/", "[zelpack]/") or by its path below the server root, so that no
  // answer or page shows where the server lies on disk. The log keeps the full text.
  std::string HideServerPaths(std::string text) const;

  // Recent-address table: true when the address has a live entry (its time is refreshed); else,
  // with a lifetime above 0, adds an entry. Lifetime 0 removes the address's entry.
  bool RecentAddressCheck(const std::string& address, int lifetimeMs);

  // Deletes everything below folder except names starting with "."; with removeFolder also the
  // folder. Returns the number of files deleted; failures are logged and skipped. With untilTick
  // (a TickMs value) it stops once that time has come and leaves the rest in place.
  int EmptyCacheFolder(const std::string& folder, bool removeFolder, TZelLogger* log, int64_t untilTick = 0);

  TZelLogger& Log() { return *log_; }
  TZelGUIServerStats& Stats() { return *stats_; }
  TZelGUIServerResources& Resources() { return *resources_; }
  const TZelMimeTable& MimeTable() const { return *mime_; }
  TZelGUIDispatcher& Dispatcher() { return *dispatcher_; }
  // The session manager exists from start-up until shutdown; nullptr outside that time.
  TZelGUISessionManager* SessionManager() { return sessionManager_.get(); }

  // The class of the browser sessions this server creates. Empty: no session can be created.
  void SetSessionClass(TSessionClass sessionClass) { sessionClass_ = std::move(sessionClass); }
  const TSessionClass& SessionClass() const { return sessionClass_; }
  // A mobile main form is registered (the dispatcher's platform switch); none in this system.
  virtual bool HasMobileMainForm() const { return false; }
  TZelCriticalSection& ModuleLock() { return moduleLock_; }
  TZelCriticalSection& CacheFileLock() { return cacheFileLock_; }
  // Names, URLs and shared-file writers of the cache tree.
  TZelGUICacheFiles& CacheFiles() { return *cacheFiles_; }
  // The metrics of the client themes; their folders are known once the roots are resolved.
  TZelThemeManager& ThemeManager() { return *themeManager_; }
  // The Ext installation's list of theme scripts (zel-themes.txt), asked for by every page: kept,
  // and looked at again at most once a second so an installation updated meanwhile is seen.
  TFileSnapshot& ThemeScriptList() { return themeScriptList_; }

 protected:
  // The first-init hook: publishes the instance as the process-wide server module and sets the
  // start folder and module name from the executable. Tests override it to run in a folder of
  // their own (call SetStartFolder / SetModuleName).
  virtual void FirstInitHook();
  // The application's stored description of this module; empty: defaults only.
  virtual std::string StoredDescription() const { return {}; }

  void SetStartFolder(const std::string& folder);
  void SetModuleName(const std::string& name);

 private:
  void ParseCommandLine(const std::vector<std::string>& args);
  void LoadStoredSettings();
  void ServerFirstInit();
  void ResolveRoots();
  void InitWebServer();
  void LogStarted();
  void ShutDownWebServer();
  void WaitForNoRequests();
  void DestroySessionManager();
  std::string ResolveRoot(const std::string& setting, const std::string& tag, const std::string& folderName) const;

  std::unique_ptr<TZelLogger> log_;
  std::unique_ptr<TZelGUIServerStats> stats_;
  std::unique_ptr<TZelGUIServerResources> resources_;
  std::unique_ptr<TZelMimeTable> mime_;
  std::unique_ptr<TZelGUIDispatcher> dispatcher_;
  std::unique_ptr<http::TIdHTTPServer> httpServer_;
  std::unique_ptr<TZelGUISessionManager> sessionManager_;
  std::unique_ptr<TZelGUICacheFiles> cacheFiles_;
  std::unique_ptr<TZelThemeManager> themeManager_;  // logs through log_, so declared after it
  TSessionClass sessionClass_;
  TFileSnapshot themeScriptList_;

  TCommandLineParams commandLine_;
  std::vector<std::string> trustedProxies_;
  std::optional<uint16_t> commandLinePort_;  // none: not given or not a port number
  size_t effectiveBinding_ = 0;   // index of the effective port's binding
  std::string startFolder_, serverRoot_;
  std::string extRoot_, zelRoot_, zelMobileRoot_, zelPackagesRoot_, touchRoot_, themesVersion_;
  std::string extUrl_, touchUrl_;
  std::string moduleName_, moduleCacheName_;
  TDateTime startTime_ = 0;
  std::string lastError_;
  size_t maxLineLength_ = 65536;
  struct RecentAddress {
    std::string address;
    TDateTime time;
    int lifetimeMs;
  };
  std::vector<RecentAddress> recentAddresses_;

  bool started_ = false;
  bool startRan_ = false;
  bool shutdownDone_ = false;
  bool debugMode_ = false;
  bool serviceMode_ = false;
  bool keepAliveInForce_ = false;
  bool enabledAtStart_ = true;
  bool terminateHooked_ = false;
  std::atomic<bool> shuttingDown_{false};

  mutable TZelCriticalSection moduleLock_;
  TZelCriticalSection cacheFileLock_;
};

// The process-wide server module (set by the first-init hook, cleared when it is destroyed).
TZelGUIServerModule* ServerModule();
void SetServerModule(TZelGUIServerModule* module);

// The application's server-module class, registered before the program's entry code runs.
using TServerModuleFactory = std::function<std::unique_ptr<TZelGUIServerModule>()>;
void SetServerModuleClass(TServerModuleFactory factory);
const TServerModuleFactory& ServerModuleClass();

}  // namespace zel
