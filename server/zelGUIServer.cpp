/*
 * Carries the server from start to end. Start reads the command line and the stored settings,
 * prepares the folders, creates the session manager, resolves the roots and opens the HTTP server;
 * later steps use what earlier ones set, so the order matters. Shutdown lets running requests
 * finish, stops the HTTP server, drops the sessions and then empties the cache folder. Errors
 * mostly meet in HandleException, which offers them to OnException and logs them. The current
 * module is reachable through one atomic pointer, and moduleLock_ guards the last error, the line
 * length and the recent addresses.
 */
#include "server/zelGUIServer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"
#include "platform/components/ClassBuilder.h"
#include "platform/components/Reader.h"
#include "platform/http/HttpServer.h"
#include "server/zelGUICacheFiles.h"
#include "server/zelGUIDispatcher.h"
#include "server/zelGUIFolders.h"
#include "server/zelGUIMime.h"
#include "server/zelGUIServerResources.h"
#include "server/zelGUIServerStats.h"
#include "server/zelGUISessionManager.h"
#include "server/zelLogger.h"

namespace zel {

namespace {

// Does not own the module: FirstInitHook stores it and the destructor takes it out again.
std::atomic<TZelGUIServerModule*> gServerModule{nullptr};

// An exception that escapes a thread ends the process; the module's report gets it into the log
// first. Installed once for however many modules are alive, the previous handler restored after.
std::mutex gTerminateLock;
// Counts the hooked modules under gTerminateLock. Only the steps from 0 to 1 and from 1 to 0 touch
// the process-wide handler, so a second module cannot save ReportAndTerminate as its own
// predecessor.
int gTerminateUsers = 0;
std::terminate_handler gPreviousTerminate = nullptr;

// Passes no exception object, so HandleException fetches the one in flight through
// CurrentException. The abort covers a missing previous handler and one that returns, since a
// terminate handler must not return.
[[noreturn]] void ReportAndTerminate() {
  if (TZelGUIServerModule* module = ServerModule()) module->HandleException(nullptr, nullptr, true, "");
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

void HookTerminate() {
  std::lock_guard lock(gTerminateLock);
  if (gTerminateUsers++ == 0) gPreviousTerminate = std::set_terminate(ReportAndTerminate);
}

void UnhookTerminate() {
  std::lock_guard lock(gTerminateLock);
  if (--gTerminateUsers == 0) std::set_terminate(gPreviousTerminate);
}

// A function-local static is built on first use, so a factory can be set even while other files'
// static objects are still being initialized.
TServerModuleFactory& ServerModuleFactorySlot() {
  static TServerModuleFactory factory;
  return factory;
}

// A debugger shows up as a tracer of the process.
bool DebuggerAttached() {
  // Linux writes the label "TracerPid:", 10 characters long, followed by the tracer's process ID,
  // or 0 when there is none. If the file cannot be read, the loop finds nothing and the answer is
  // false.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return StrToIntDef(line.substr(10), 0) != 0;
  return false;
}

// The exception being handled on this thread, kept alive by holder; nullptr when there is none or
// it is not a std::exception.
const std::exception* CurrentException(std::exception_ptr& holder) {
  holder = std::current_exception();
  if (!holder) return nullptr;
  try {
    // Rethrowing is the way to look at the object behind an exception_ptr. The caller must keep
    // holder for as long as it uses the returned pointer.
    std::rethrow_exception(holder);
  } catch (const std::exception& e) {
    return &e;
  } catch (...) {
  }
  return nullptr;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// How long answers already handed to connections get to reach the wire before shutdown stops the
// HTTP server: a small answer is written within a millisecond of its handler's end.
constexpr int kAnswerGraceMs = 20;

// The longest shutdown spends erasing the module cache folder.
constexpr int kShutdownEraseMs = 250;

}  // namespace

TZelGUIServerModule* ServerModule() { return gServerModule.load(); }
void SetServerModule(TZelGUIServerModule* module) { gServerModule.store(module); }
void SetServerModuleClass(TServerModuleFactory factory) { ServerModuleFactorySlot() = std::move(factory); }
const TServerModuleFactory& ServerModuleClass() { return ServerModuleFactorySlot(); }

TZelGUIServerModule::TZelGUIServerModule(TComponent* owner)
    : TZelGUIServerSettings(owner),
      log_(std::make_unique<TZelLogger>()),
      stats_(std::make_unique<TZelGUIServerStats>()),
      mime_(std::make_unique<TZelMimeTable>()),
      startTime_(Now()) {
  resources_ = std::make_unique<TZelGUIServerResources>();
  // Errors of the sample timer take the same path as others: OnException first, then the log,
  // under the timer's context.
  resources_->SampleTimer().SetOnException(
      [this](TZelThreadTimer&, const std::exception& e, const std::string& context) {
        HandleException(nullptr, &e, true, context);
      });
  dispatcher_ = std::make_unique<TZelGUIDispatcher>(*this);
  cacheFiles_ = std::make_unique<TZelGUICacheFiles>(*this);
  // Gets only a way to log here; its folders follow in ResolveRoots, once they are known.
  themeManager_ = std::make_unique<TZelThemeManager>([this](const std::string& line) { log_->Log(line); });
}

const TClassInfo& TZelGUIServerModule::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelGUIServerModule>("TZelGUIServerModule", TZelGUIServerSettings::StaticClassInfo()).Build();
  return info;
}

TZelGUIServerModule::~TZelGUIServerModule() {
  // startRan_ is set before the first step of Start, so this also runs after a start that failed
  // halfway, when the HTTP server and the session manager may still be null.
  if (startRan_) Shutdown();
  if (terminateHooked_) UnhookTerminate();
  TZelGUIServerModule* self = this;
  // Clears the global pointer only if it still names this module; another one may have been set
  // meanwhile.
  gServerModule.compare_exchange_strong(self, nullptr);
}

// ---------------------------------------------------------------- start-up

void TZelGUIServerModule::Start(const std::vector<std::string>& commandLine) {
  startRan_ = true;
  try {
    ParseCommandLine(commandLine);
    // Sets the executable's folder as the start folder, which /root then replaces, so it has to
    // come first. A relative /root ends the start with an exception.
    FirstInitHook();
    // /root=<absolute folder>: the start folder (log, cache, temp, files) instead of the
    // executable's, so that an installed program keeps its data where a service may write.
    const std::string root = CommandLineParam("root");
    if (!root.empty()) {
      if (root.front() != '/') throw std::invalid_argument("/root must name an absolute folder: " + root);
      SetStartFolder(root);
    }
    HookTerminate();
    terminateHooked_ = true;
    // Must precede the /nodetag loop, or the stored tag would win. In that loop the last of
    // several tags counts and an empty one clears it, whereas CommandLineParam returns the first.
    LoadStoredSettings();
    // /nodetag=<tag> overrides the stored NodeTag: one program, several nodes.
    for (const auto& [name, value] : commandLine_)
      if (name == "nodetag") SetNodeTag(value);
    // Entries are trimmed and lowered, and blank ones skipped. IsTrustedProxy compares plain text
    // in lower case, so the letters of an IPv6 address match in any case, but two different
    // spellings of one address do not.
    for (const std::string& proxy : SplitString(CommandLineParam("trustedproxy"), ','))
      if (!Trim(proxy).empty()) trustedProxies_.push_back(LowerCase(Trim(proxy)));
    if (OnBeforeInit) OnBeforeInit(this);
    // Read after OnBeforeInit, so a handler can still switch the server off. InitWebServer then
    // builds the HTTP server without activating it, and a later SetActive(true) opens it.
    enabledAtStart_ = Enabled();
    ServerFirstInit();
    // The eraser's root is the module cache, known once the folders are resolved.
    sessionManager_ = std::make_unique<TZelGUISessionManager>(*this, SessionTimeout());
  } catch (const std::exception& e) {
    // Reported and passed on, so the caller of Start sees a failed preparation. A failure inside
    // InitWebServer is reported there and does not reach the caller.
    HandleException(this, &e, true, "");
    throw;
  }
  // Needs serverRoot_ from ServerFirstInit, and has to finish before the HTTP server takes
  // requests, as it also builds the dispatcher's URL table.
  ResolveRoots();
  InitWebServer();
}

bool TZelGUIServerModule::IsTrustedProxy(const std::string& address) const {
  return std::find(trustedProxies_.begin(), trustedProxies_.end(), LowerCase(address)) != trustedProxies_.end();
}

void TZelGUIServerModule::ParseCommandLine(const std::vector<std::string>& args) {
  commandLine_.clear();
  for (const std::string& arg : args) {
    // Only arguments of the form /name=value count, and the first "=" splits them:
    // "/Root=/srv/a=b" gives "root" and "/srv/a=b". Others are skipped silently.
    size_t eq = arg.find('=');
    if (arg.empty() || arg[0] != '/' || eq == std::string::npos) continue;
    // Names in any case; values as given (a folder keeps its case).
    commandLine_.emplace_back(LowerCase(arg.substr(1, eq - 1)), arg.substr(eq + 1));
  }
  // A missing or non-numeric port becomes -1 and fails the range check, as 65536 does; GetPort
  // then falls back to the stored port.
  const int port = StrToIntDef(CommandLineParam("port"), -1);
  commandLinePort_.reset();
  if (port >= 0 && port <= 65535) commandLinePort_ = static_cast<uint16_t>(port);
  serviceMode_ = SameText(CommandLineParam("mode"), "service");
}

// The name must be given in lower case, as the stored ones are. The first match wins, and an
// absent parameter looks the same as one with an empty value.
std::string TZelGUIServerModule::CommandLineParam(const std::string& name) const {
  for (const auto& [n, v] : commandLine_)
    if (n == name) return v;
  return {};
}

uint16_t TZelGUIServerModule::GetPort() const {
  // /port=0 asks for a free port, named in the log once bound.
  return commandLinePort_.value_or(Port());
}

void TZelGUIServerModule::FirstInitHook() {
  SetServerModule(this);
  SetStartFolder(ExecutableFolder());
  SetModuleName(ExecutableName());
}

void TZelGUIServerModule::SetStartFolder(const std::string& folder) {
  startFolder_ = IncludeTrailingDelimiter(NormalizeDelimiters(folder));
  log_->SetRootPath(startFolder_);
}

void TZelGUIServerModule::SetModuleName(const std::string& name) {
  moduleName_ = name;
  // The cache folder's name has no dots: "my.app" is cached under "my_app".
  moduleCacheName_ = ReplaceAll(name, ".", "_");
  log_->SetModuleName(name);
}

void TZelGUIServerModule::LoadStoredSettings() {
  const std::string description = StoredDescription();
  if (!description.empty()) LoadFromDescription(*this, description);
}

void TZelGUIServerModule::ServerFirstInit() {
  const std::string className = ClassName();
  debugMode_ = DebuggerAttached();
  log_->Log(className, "Server First Init.");
  if (debugMode_) log_->Log(className, "Debug Mode = ON");
  if (startFolder_.empty()) SetStartFolder(ExecutableFolder());

  extUrl_ = "/ext-" + ExtJSVersion() + "/";
  touchUrl_ = "/touch-" + TouchVersion() + "/";
  serverRoot_ = CombineFolder(startFolder_, ServerRoot(), true);
  log_->SetEnabled(ServerLogger().Enabled());
  // Without this entry a ".urc" file would get the default type, which is not served.
  if (Options().Contains(soAllowSessionRecording)) mime_->Add("urc", "text/record");

  try {
    ForceDirectories(CombineFolder(serverRoot_, CacheFolder(), true));
    const std::string moduleCache = ModuleCachePath();
    if (DirectoryExists(moduleCache)) {
      log_->Log(className, "Erasing Cache Folder...");
      // The folder itself stays but its subfolders go, the resource cache among them, so the loop
      // that creates missing folders has to come after this.
      int count = EmptyCacheFolder(moduleCache, false, log_.get());
      log_->Log(className, "Cache Folder Erased. <" + std::to_string(count) + "> Files deleted.");
    } else {
      ForceDirectories(CacheRootPath());
      ForceDirectories(moduleCache);
    }
    for (const std::string& folder : {ResourceCachePath(), TempPath(), FilesPath()})
      if (!DirectoryExists(folder) && !ForceDirectories(folder))
        throw std::runtime_error("Cannot create folder " + folder + ": " + std::strerror(errno));
  } catch (const std::exception& e) {
    // Only logged: the start goes on to the roots and the HTTP server even when a folder could not
    // be prepared.
    log_->Log("PostInit", e.what());
  }
}

std::string TZelGUIServerModule::ResolveRoot(const std::string& setting, const std::string& tag,
                                             const std::string& folderName) const {
  // A macro that gave an absolute folder passes CombineFolder unchanged, a relative setting lands
  // below serverRoot_, and an empty one gives serverRoot_ itself.
  return CombineFolder(serverRoot_, ResolveFolderMacro(setting, tag, folderName, FrameworkInstallFolder()), true);
}

void TZelGUIServerModule::ResolveRoots() {
  const std::string version = ZelGUIVersion();
  extRoot_ = ResolveRoot(ExtRoot(), "[ext]", "ext-" + ExtJSVersion() + "/");
  zelPackagesRoot_ = ResolveRoot(ZelPackagesRoot(), "[zelpack]", "zelpackages/");
  const bool touchTagged = ContainsText(TouchRoot(), "[touch]");
  touchRoot_ = ResolveRoot(TouchRoot(), "[touch]", "touch-" + TouchVersion() + (touchTagged ? "/" : ""));
  zelRoot_ = ResolveRoot(ZelRoot(), "[zel]", "zel-" + version + "/");
  // Falls back to the folder without a version when the versioned one does not exist. For a
  // setting without the tag both calls give the same folder.
  if (!DirectoryExists(zelRoot_)) zelRoot_ = ResolveRoot(ZelRoot(), "[zel]", "zel/");
  zelMobileRoot_ = ResolveRoot(ZelMobileRoot(), "[zelm]", "zelm-" + version + "/");
  if (!DirectoryExists(zelMobileRoot_)) zelMobileRoot_ = ResolveRoot(ZelMobileRoot(), "[zelm]", "zelm/");

  // Stays empty when the file is missing or its first line is blank, and PackagesURLPrefix then
  // gives "zelpackages/"; a first line of "7" gives "zelpackages-7/".
  themesVersion_.clear();
  std::ifstream versionFile(zelPackagesRoot_ + "themes/#version.txt");
  std::string firstLine;
  if (versionFile && std::getline(versionFile, firstLine)) themesVersion_ = Trim(firstLine);
  dispatcher_->BuildUrlTable();
  themeManager_->SetFolders({zelRoot_, zelMobileRoot_, zelPackagesRoot_, FrameworkInstallFolder()});
}

void TZelGUIServerModule::InitWebServer() {
  try {
    log_->Log(ClassName(), "Starting HTTP Server...");
    http::THttpServerConfig config;
    config.MaxConnections = ServerLimits().MaxConnections();
    config.ServerSoftware = Title();
    // Service mode turns keep-alive on even when the option is off. The debugger rule comes after
    // it and so overrides both.
    keepAliveInForce_ = HTTPServerOptions().KeepAlive() || serviceMode_;
    if (debugMode_ && HTTPServerOptions().DisableKeepAliveInDebugMode()) keepAliveInForce_ = false;
    config.KeepAlive = keepAliveInForce_;
    config.TcpKeepAliveMs = HTTPServerOptions().MaxAliveSecs() * 1000;
    config.MaxConnectionsPerIP = ServerLimits().MaxConnectionsPerIP();
    // A trusted balancer bounds its connections itself (maxconn); its clients are held to
    // MaxConnectionsPerIP by the dispatcher.
    config.UnboundedPeers = trustedProxies_;
    // The keep-alive pool bound holds with a keep-alive period, as the recycling of connections
    // does: idle connections beyond MaxPoolSize are closed, busy ones keep serving.
    if (keepAliveInForce_ && HTTPServerOptions().MaxAliveSecs() > 0)
      config.MaxPoolSize = HTTPServerOptions().MaxPoolSize();
    for (const auto& binding : BindingList()) config.Bindings.push_back({binding.IP, binding.Port});
    // The place of the main port in the list: with two extra bindings it is 2. ListeningPort uses
    // it as an index into BoundPorts, so the main port must be added right here, and the SSL port
    // after it.
    effectiveBinding_ = config.Bindings.size();
    config.Bindings.push_back({"0.0.0.0", GetPort()});
    const uint16_t sslPort = SSL().SSLPort();
    if (SSL().Enabled()) {
      const auto& options = SSL().SSLOptions();
      config.Tls.Enabled = true;
      // These name files, hence no trailing delimiter; relative names are taken from the server
      // root.
      config.Tls.RootCertFile = CombineFolder(serverRoot_, options.RootCertFile(), false);
      config.Tls.CertFile = CombineFolder(serverRoot_, options.CertFile(), false);
      config.Tls.KeyFile = CombineFolder(serverRoot_, options.KeyFile(), false);
      config.Tls.Password = SSL().SSLPassword();
      // A separate binding is needed only for an SSL port of its own; one equal to the main port
      // would be bound twice.
      if (sslPort != 0 && sslPort != GetPort()) config.Bindings.push_back({"0.0.0.0", sslPort});
    }
    httpServer_ = std::make_unique<http::TIdHTTPServer>(config);
    // With SSLPort 0 the answer is yes for every port, otherwise only for that one, so the main
    // port can go on speaking plain HTTP. The port is captured by value because the callback
    // outlives this function.
    if (SSL().Enabled())
      httpServer_->OnQuerySSLPort = [sslPort](uint16_t port) { return sslPort == 0 || sslPort == port; };
    // Attached before activation, so that no request arrives without a dispatcher.
    dispatcher_->Attach(*httpServer_);
    if (enabledAtStart_ && Enabled()) {
      httpServer_->SetActive(true);
      started_ = true;
      LogStarted();
    }
  } catch (const std::exception& e) {
    HandleException(this, &e, true, "InitWebServer");
    // There is no desktop window to show it in: the operator's terminal gets it.
    std::fprintf(stderr, "zelGUI server: the HTTP server did not start: %s\n", e.what());
  }
}

void TZelGUIServerModule::LogStarted() {
  log_->Log(ClassName(), "HTTP Server Started. Port: " + std::to_string(ListeningPort()));
}

// ---------------------------------------------------------------- pause, resume, shutdown

bool TZelGUIServerModule::IsActive() const { return httpServer_ && httpServer_->Active() && !shuttingDown_; }

std::vector<uint16_t> TZelGUIServerModule::BoundPorts() const {
  return httpServer_ ? httpServer_->BoundPorts() : std::vector<uint16_t>{};
}

// The port really bound for the effective port (it differs when a free port was asked for).
uint16_t TZelGUIServerModule::ListeningPort() const {
  const auto ports = BoundPorts();
  // Gives 0 without an HTTP server or when the list of bound ports is too short.
  return effectiveBinding_ < ports.size() ? ports[effectiveBinding_] : 0;
}

// Polls without a time limit. Calling it from within a request would never end, since that request
// itself keeps the count above 0.
void TZelGUIServerModule::WaitForNoRequests() {
  while (dispatcher_->InFlight() > 0) SleepMs(5);
}

void TZelGUIServerModule::SetActive(bool active) {
  // Nothing to switch before InitWebServer has built the HTTP server or after ShutDownWebServer
  // has destroyed it.
  if (!httpServer_) return;
  if (!active) {
    // The flag comes first, so IsActive() already answers false while the running requests finish.
    // The HTTP server object is kept, and a later resume uses the same configuration.
    shuttingDown_ = true;
    WaitForNoRequests();
    httpServer_->SetActive(false);
  } else {
    shuttingDown_ = false;
    if (!httpServer_->Active()) {
      httpServer_->SetActive(true);
      // True only for a server that was not activated at start; later resumes are not logged
      // again.
      if (!started_) {
        started_ = true;
        LogStarted();
      }
    }
  }
}

void TZelGUIServerModule::ShutDownWebServer() {
  try {
    WaitForNoRequests();
    // The last answers were handed to their connections as the count fell to 0; stopping the
    // HTTP server shuts every connection down, so give their writes a moment to finish.
    SleepMs(kAnswerGraceMs);
    if (httpServer_) httpServer_->SetActive(false);
    httpServer_.reset();
    log_->Log(ClassName(), "HTTP Server Stopped.");
  } catch (const std::exception& e) {
    // Logged only, so that Shutdown still goes on to the sessions and the cache folder.
    log_->Log("ShutDownWebServer", e.what());
  }
}

void TZelGUIServerModule::DestroySessionManager() {
  try {
    sessionManager_.reset();
  } catch (const std::exception& e) {
    log_->Log(ClassName(), e.what());
  }
}

void TZelGUIServerModule::Shutdown() {
  // An explicit call and the one from the destructor may both come; the second ends here.
  if (shutdownDone_) return;
  shutdownDone_ = true;
  shuttingDown_ = true;
  log_->Log(ClassName(), "Shutting Down Server.");
  // The HTTP server goes first, so that no request uses a session while the manager is destroyed,
  // and the sessions go before the folder that holds their cache files.
  ShutDownWebServer();
  DestroySessionManager();
  try {
    // Within a bound: every session left a folder, and deleting tens of thousands of them can take
    // many seconds on a busy disk. What is left, the next start-up erases with the rest.
    if (DirectoryExists(ModuleCachePath()))
      EmptyCacheFolder(ModuleCachePath(), false, log_.get(), TickMs() + kShutdownEraseMs);
  } catch (const std::exception& e) {
    log_->Log(ClassName(), e.what());
  }
  log_->Log(ClassName(), "Server Shutdown Completed.");
}

// ---------------------------------------------------------------- folders

std::string TZelGUIServerModule::HideServerPaths(std::string text) const {
  if (text.find('/') == std::string::npos) return text;
  std::vector<std::pair<std::string, std::string>> folders = {
      {extRoot_, "[ext]/"},     {zelRoot_, "[zel]/"},   {zelPackagesRoot_, "[zelpack]/"},
      {zelMobileRoot_, "[zelm]/"}, {touchRoot_, "[touch]/"}, {serverRoot_, ""},
      {startFolder_, ""}};
  if (!serverRoot_.empty()) {
    folders.push_back({CacheRootPath(), "cache/"});
    folders.push_back({TempPath(), "temp/"});
    folders.push_back({FilesPath(), "files/"});
  }
  // The longest first: a folder inside another is named by its own name.
  std::sort(folders.begin(), folders.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [folder, name] : folders) {
    // Leaves out folders not set yet and the root "/", whose replacement would touch every slash
    // in the text.
    if (folder.size() < 2 || folder.back() != '/') continue;
    text = ReplaceAll(text, folder, name);
    // The folder itself, written without its final "/" (and not the start of a longer name).
    const std::string bare = folder.substr(0, folder.size() - 1);
    // "[zel]/" becomes "[zel]"; the server root and the start folder, which have an empty name,
    // become ".".
    const std::string bareName = name.empty() ? "." : name.substr(0, name.size() - 1);
    for (size_t at = text.find(bare); at != std::string::npos; at = text.find(bare, at)) {
      const size_t end = at + bare.size();
      // With the folder "/srv/app", the text "/srv/app: denied" is changed, while "/srv/app2" and
      // "/srv/app.old" are other names and stay.
      const bool whole = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                                  text[end] == '_' || text[end] == '-' || text[end] == '.');
      if (!whole) {
        at = end;
        continue;
      }
      text.replace(at, bare.size(), bareName);
      // Continues behind the inserted name, so the replacement is not searched again.
      at += bareName.size();
    }
  }
  return text;
}

std::string TZelGUIServerModule::FilesPath() const { return CombineFolder(serverRoot_, FilesFolder(), true); }
std::string TZelGUIServerModule::TempPath() const { return CombineFolder(serverRoot_, TempFolder(), true); }
std::string TZelGUIServerModule::CacheRootPath() const {
  // The two parts are joined as plain text, so the setting needs its own trailing delimiter:
  // "data/" gives "data/cache/".
  return CombineFolder(serverRoot_, CacheFolder() + "cache/", true);
}
std::string TZelGUIServerModule::ModuleCachePath() const { return CacheRootPath() + moduleCacheName_ + "/"; }
std::string TZelGUIServerModule::ResourceCachePath() const { return ModuleCachePath() + "res/"; }
std::string TZelGUIServerModule::LogPath() const { return log_->RootPath() + log_->Path(); }
std::string TZelGUIServerModule::ZelURLPrefix() const { return "zel-" + ZelGUIVersion() + "/"; }
std::string TZelGUIServerModule::ZelMobileURLPrefix() const { return "zelm-" + ZelGUIVersion() + "/"; }
std::string TZelGUIServerModule::PackagesURLPrefix() const {
  return themesVersion_.empty() ? std::string("zelpackages/") : "zelpackages-" + themesVersion_ + "/";
}

int TZelGUIServerModule::EmptyCacheFolder(const std::string& folderIn, bool removeFolder, TZelLogger* log,
                                          int64_t untilTick) {
  const std::string folder = IncludeTrailingDelimiter(Trim(folderIn));
  // Emptying the root would walk through the whole file system.
  if (folder == "/") return 0;
  // A tick of 0 means no limit. The time is checked before each entry and handed down to
  // subfolders, and when it is up the count so far is returned.
  const auto timeIsUp = [untilTick] { return untilTick != 0 && TickMs() >= untilTick; };
  int count = 0;
  try {
    if (timeIsUp()) return 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) throw std::runtime_error(std::strerror(errno));
    // The names are collected and the directory closed before anything is deleted, so deletions
    // cannot disturb the listing and the recursion does not hold one open handle per level.
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      // Skips "." and "..", and with them every name starting with a dot. A subfolder holding such
      // an entry does not become empty, so its rmdir fails and is logged.
      if (name.empty() || name[0] == '.') continue;
      struct stat st {};
      // lstat does not follow links: a link to a folder counts as a file, so only the link is
      // removed and its target is not entered.
      bool isDir = ::lstat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      entries.emplace_back(name, isDir);
    }
    ::closedir(dir);
    for (const auto& [name, isDir] : entries) {
      if (timeIsUp()) return count;
      if (isDir) {
        // Adds the files deleted below; the folders themselves are not counted.
        count += EmptyCacheFolder(folder + name + "/", true, log, untilTick);
      } else if (::unlink((folder + name).c_str()) == 0) {
        ++count;
      } else if (log) {
        log->Log("", "Error deleting file: \"" + folder + name + "\" [OS Error:" + std::to_string(errno) + "]");
      }
    }
    // When time ran out in a subfolder, this folder may still hold it, and rmdir would only log an
    // error.
    if (timeIsUp()) return count;
    if (removeFolder && ::rmdir(ExcludeTrailingDelimiter(folder).c_str()) != 0 && log)
      log->Log("", "Error deleting folder: \"" + folder + "\" [OS Error:" + std::to_string(errno) + "]");
  } catch (const std::exception& e) {
    // Each level catches its own errors, so an unreadable subfolder does not keep its neighbours
    // from being erased.
    if (log) log->Log("EmptyCacheFolder: ", e.what());
  }
  return count;
}

// ---------------------------------------------------------------- limits, exceptions, addresses

void TZelGUIServerModule::RaiseMaxLineLength(size_t n) {
  std::lock_guard lock(moduleLock_);
  // Only ever raises the value, so the order in which threads call this does not matter.
  if (n > maxLineLength_) maxLineLength_ = n;
}

size_t TZelGUIServerModule::MaxLineLength() const {
  std::lock_guard lock(moduleLock_);
  return maxLineLength_;
}

std::string TZelGUIServerModule::LastError() const {
  std::lock_guard lock(moduleLock_);
  return lastError_;
}

bool TZelGUIServerModule::HandleException(TComponent* sender, const std::exception* e, bool log,
                                          const std::string& context) {
  std::exception_ptr holder;
  if (!e) e = CurrentException(holder);
  bool handled = false;
  if (OnException && e) {
    try {
      OnException(sender, *e, handled);
    } catch (const std::exception& inner) {
      // A handler that throws gets its own log entry, and the original exception is still logged
      // below.
      LogException(this, &inner, "TZelGUIServerModule.HandleException");
    }
  }
  // The log flag alone decides here: an exception the handler marked as handled is logged too.
  if (log) LogException(sender ? sender : this, e, context);
  return handled;
}

void TZelGUIServerModule::LogException(TComponent* sender, const std::exception* e, const std::string& context) {
  std::exception_ptr holder;
  if (!e) e = CurrentException(holder);
  // A session exception left out of the log does not change lastError_ either.
  if (e && dynamic_cast<const EZelSessionException*>(e) &&
      !ServerLogger().Options().Contains(logSessionExceptions))
    return;
  // There is no code address to show here; the field keeps the line's layout.
  const std::string text = e ? ExceptionClassName(*e) + " : " + e->what() + " : Addr: $00000000"
                             : std::string("Exception Object is nil");
  log_->Log(context, text);
  // Taken only after the log call, so threads waiting for moduleLock_ are not held up by the log.
  std::lock_guard lock(moduleLock_);
  lastError_ = text;
}

// Tells whether the address was seen within its lifetime, and restarts that time if so. With 5000
// ms the first call stores the address and answers false, a call 3000 ms later answers true, and
// one 6000 ms after that finds it expired, stores it anew and answers false. A lifetime of 0
// forgets the address.
bool TZelGUIServerModule::RecentAddressCheck(const std::string& addressIn, int lifetimeMs) {
  // Bounds the size of an entry; a fully written IPv6 address has 39 characters.
  const std::string address = Trim(addressIn).substr(0, 40);
  if (address.empty()) return false;
  std::lock_guard lock(moduleLock_);
  const TDateTime now = Now();
  // Runs backwards so that erasing an entry does not shift those still to be visited; testing
  // before the decrement keeps the unsigned index from wrapping on an empty list.
  for (size_t i = recentAddresses_.size(); i-- > 0;) {
    RecentAddress& entry = recentAddresses_[i];
    const bool expired = MilliSecondsBetween(entry.time, now) > entry.lifetimeMs;
    if (expired || (entry.address == address && lifetimeMs == 0)) {
      recentAddresses_.erase(recentAddresses_.begin() + static_cast<ptrdiff_t>(i));
      continue;
    }
    if (entry.address == address) {
      // Only the time is renewed; the entry keeps the lifetime it was stored with. Returning here
      // leaves expired entries further down for a later call.
      entry.time = now;
      return true;
    }
  }
  if (lifetimeMs > 0) recentAddresses_.push_back({address, now, lifetimeMs});
  return false;
}

}  // namespace zel
