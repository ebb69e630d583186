// The server module's published settings: TZelGUIServerSettings holds every stored setting of the
// server module with its default and its normalisation, and owns the nested setting objects (SSL,
// limits, logger, messages, compression...). TZelGUIServerModule derives from it and adds the
// run-time behaviour; the application's description of its module is read into these properties.
//
// Folder settings use "/" as delimiter; a value written with "\" (as stored descriptions have it)
// is accepted and turned into "/".
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/Collection.h"
#include "platform/components/Colors.h"
#include "platform/components/Component.h"
#include "platform/core/Set.h"
#include "platform/http/HttpTypes.h"
#include "server/zelGUICompression.h"

namespace zel {

// --- Enumerations and sets of the settings ----------------------------------------------------------

enum TZelServerOption {
  soAutoPlatformSwitch,                  // send mobile devices to the mobile entry
  soDisableBrowserCompatibilityMessage,  // no message for unsupported browsers
  soRestartSessionOnTimeout,             // a timed-out session restarts instead of showing a message
  soAllowSessionRecording,               // MIME type "urc" and the "records/" folder
};
using TZelServerOptions = TSet<TZelServerOption>;

enum TZelFaviconOption { foVisible, foLocalCache };
using TZelFaviconOptions = TSet<TZelFaviconOption>;

enum TZelSuppressError { errObjectNotFound, errAjax };
using TZelSuppressErrors = TSet<TZelSuppressError>;

enum TZelMainFormDisplayMode { mfWindow, mfPage };
enum TZelImageFormat { cfJpeg, cfPNG };
enum TZelSessionRestrict { srNone, srOnePerIP, srOnePerPC };

enum TZelLoggerOption { logIndyExceptions, logSessionExceptions };
using TZelLoggerOptions = TSet<TZelLoggerOption>;

enum TZelSSLVersion { sslvSSLv2, sslvSSLv23, sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2 };
using TZelSSLVersions = TSet<TZelSSLVersion>;
enum TZelSSLMode { sslmUnassigned, sslmClient, sslmServer, sslmBoth };
enum TZelSSLVerifyModeFlag { sslvrfPeer, sslvrfFailIfNoPeerCert, sslvrfClientOnce };
using TZelSSLVerifyMode = TSet<TZelSSLVerifyModeFlag>;

// --- Event types --------------------------------------------------------------------------------

using TZelNotifyEvent = std::function<void(TComponent* Sender)>;
using TZelExceptionEvent = std::function<void(TComponent* Sender, const std::exception& E, bool& Handled)>;
using TZelControlPanelLoginEvent = std::function<void(TComponent* ASession, const std::string& AUser,
                                                      const std::string& APassword, bool& LoginValid, int LoginAttempt)>;
using TZelHTTPCommandEvent =
    std::function<void(http::TIdHTTPRequestInfo& ARequestInfo, http::TIdHTTPResponseInfo& AResponseInfo, bool& Handled)>;
using TZelHTTPDocumentEvent = std::function<void(const std::string& Document, const std::vector<std::string>& InParams,
                                                 http::TIdHTTPRequestInfo& ARequestInfo,
                                                 http::TIdHTTPResponseInfo& AResponseInfo, bool& Handled)>;

// --- Nested setting objects -----------------------------------------------------------------------

// Message texts and the HTML pages in which "[###message###]" and "[###url###]" are replaced.
class TZelServerMessages : public TPersistent {
 public:
  TZelServerMessages();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::vector<std::string>& ExceptionTemplate() const { return exceptionTemplate_; }
  void SetExceptionTemplate(const std::vector<std::string>& v) { exceptionTemplate_ = v; }
  const std::vector<std::string>& InvalidSessionTemplate() const { return invalidSessionTemplate_; }
  void SetInvalidSessionTemplate(const std::vector<std::string>& v) { invalidSessionTemplate_ = v; }
  const std::vector<std::string>& TerminateTemplate() const { return terminateTemplate_; }
  void SetTerminateTemplate(const std::vector<std::string>& v) { terminateTemplate_ = v; }
  const std::string& InvalidSessionMessage() const { return invalidSessionMessage_; }
  void SetInvalidSessionMessage(const std::string& v) { invalidSessionMessage_ = v; }
  const std::string& TerminateMessage() const { return terminateMessage_; }
  void SetTerminateMessage(const std::string& v) { terminateMessage_ = v; }

 private:
  std::vector<std::string> exceptionTemplate_, invalidSessionTemplate_, terminateTemplate_;
  std::string invalidSessionMessage_ = "Invalid session or session Timeout.";
  std::string terminateMessage_ = "Web session terminated.";
};

// The TLS options handed to OpenSSL.
class TZelSSLOptions : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& RootCertFile() const { return rootCertFile_; }
  void SetRootCertFile(const std::string& v) { rootCertFile_ = v; }
  const std::string& CertFile() const { return certFile_; }
  void SetCertFile(const std::string& v) { certFile_ = v; }
  const std::string& KeyFile() const { return keyFile_; }
  void SetKeyFile(const std::string& v) { keyFile_ = v; }
  TZelSSLVersion Method() const { return method_; }
  void SetMethod(TZelSSLVersion v) { method_ = v; }
  TZelSSLVersions SSLVersions() const { return versions_; }
  void SetSSLVersions(TZelSSLVersions v) { versions_ = v; }
  TZelSSLMode Mode() const { return mode_; }
  void SetMode(TZelSSLMode v) { mode_ = v; }
  TZelSSLVerifyMode VerifyMode() const { return verifyMode_; }
  void SetVerifyMode(TZelSSLVerifyMode v) { verifyMode_ = v; }
  int VerifyDepth() const { return verifyDepth_; }
  void SetVerifyDepth(int v) { verifyDepth_ = v; }

 private:
  std::string rootCertFile_ = "root.pem", certFile_ = "cert.pem", keyFile_ = "key.pem";
  TZelSSLVersion method_ = sslvTLSv1_1;
  TZelSSLVersions versions_{sslvTLSv1_1};
  TZelSSLMode mode_ = sslmUnassigned;
  TZelSSLVerifyMode verifyMode_;
  int verifyDepth_ = 0;
};

class TZelSSL : public TPersistent {
 public:
  TZelSSL();
  ~TZelSSL() override;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  TZelSSLOptions& SSLOptions() { return *options_; }
  const TZelSSLOptions& SSLOptions() const { return *options_; }
  void SetSSLOptions(const TZelSSLOptions& v) { options_->Assign(v); }
  // Handed to OpenSSL when it asks for the private key's pass phrase.
  const std::string& SSLPassword() const { return password_; }
  void SetSSLPassword(const std::string& v) { password_ = v; }
  // 0: every port speaks TLS; else only this port (bound in addition when it is not Port).
  uint16_t SSLPort() const { return port_; }
  void SetSSLPort(uint16_t v) { port_ = v; }

 private:
  bool enabled_ = false;
  std::unique_ptr<TZelSSLOptions> options_;
  std::string password_;
  uint16_t port_ = 0;
};

class TZelServerLogger : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  TZelLoggerOptions Options() const { return options_; }
  void SetOptions(TZelLoggerOptions v) { options_ = v; }

 private:
  bool enabled_ = true;
  TZelLoggerOptions options_{logIndyExceptions, logSessionExceptions};
};

class TZelHTTPServerOptions : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool DisableKeepAliveInDebugMode() const { return disableKeepAliveInDebugMode_; }
  void SetDisableKeepAliveInDebugMode(bool v) { disableKeepAliveInDebugMode_ = v; }
  bool KeepAlive() const { return keepAlive_; }
  void SetKeepAlive(bool v) { keepAlive_ = v; }
  int MaxAliveSecs() const { return maxAliveSecs_; }
  void SetMaxAliveSecs(int v) { maxAliveSecs_ = v; }
  int MaxPoolSize() const { return maxPoolSize_; }
  void SetMaxPoolSize(int v) { maxPoolSize_ = v; }

 private:
  bool disableKeepAliveInDebugMode_ = true;
  bool keepAlive_ = true;
  int maxAliveSecs_ = 120;
  int maxPoolSize_ = 200;
};

// Client-side retry of failed Ajax requests.
class TZelConnectionFailureRecovery : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool DetailedLog() const { return detailedLog_; }
  void SetDetailedLog(bool v) { detailedLog_ = v; }
  bool FullSequenceLog() const { return fullSequenceLog_; }
  void SetFullSequenceLog(bool v) { fullSequenceLog_ = v; }
  bool LogEnabled() const { return logEnabled_; }
  void SetLogEnabled(bool v) { logEnabled_ = v; }
  const std::string& ErrorMessage() const { return errorMessage_; }
  void SetErrorMessage(const std::string& v) { errorMessage_ = v; }
  const std::string& RetryMessage() const { return retryMessage_; }
  void SetRetryMessage(const std::string& v) { retryMessage_ = v; }
  bool ShowMessage() const { return showMessage_; }
  void SetShowMessage(bool v) { showMessage_ = v; }
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor v) { textColor_ = v; }
  int ShowMaskAfterErrorCount() const { return showMaskAfterErrorCount_; }
  void SetShowMaskAfterErrorCount(int v) { showMaskAfterErrorCount_ = v < 0 ? 0 : v; }  // negative means 0

 private:
  bool enabled_ = true, detailedLog_ = false, fullSequenceLog_ = false, logEnabled_ = true;
  std::string errorMessage_ = "Connection Error", retryMessage_ = "Retrying...";
  bool showMessage_ = true;
  TColor textColor_ = 11162880;
  int showMaskAfterErrorCount_ = 1;
};

// Settings for running inside a host web server: stored only.
class TZelISAPI : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool AsyncMode() const { return asyncMode_; }
  void SetAsyncMode(bool v) { asyncMode_ = v; }
  bool ThreadPoolEnabled() const { return threadPoolEnabled_; }
  void SetThreadPoolEnabled(bool v) { threadPoolEnabled_ = v; }
  int ThreadPoolsize() const { return threadPoolsize_; }
  void SetThreadPoolsize(int v) { threadPoolsize_ = v; }
  int ThreadRecycleCount() const { return threadRecycleCount_; }
  void SetThreadRecycleCount(int v) { threadRecycleCount_ = v; }

 private:
  bool asyncMode_ = false, threadPoolEnabled_ = true;
  int threadPoolsize_ = 100, threadRecycleCount_ = 100;
};

// The numbers the dispatcher and the session manager enforce.
class TZelGUIServerLimits : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  int ThreadPoolSize() const { return threadPoolSize_; }
  void SetThreadPoolSize(int v) { threadPoolSize_ = v; }
  int MaxSessions() const { return maxSessions_; }
  void SetMaxSessions(int v) { maxSessions_ = v; }
  int MaxRequests() const { return maxRequests_; }
  void SetMaxRequests(int v) { maxRequests_ = v; }
  int MaxConnections() const { return maxConnections_; }
  void SetMaxConnections(int v) { maxConnections_ = v; }
  // Open connections from one client address; further ones get 503. 0 or less = unlimited.
  int MaxConnectionsPerIP() const { return maxConnectionsPerIP_; }
  void SetMaxConnectionsPerIP(int v) { maxConnectionsPerIP_ = v; }
  int MaxGDIObjects() const { return maxGDIObjects_; }
  void SetMaxGDIObjects(int v) { maxGDIObjects_ = v; }
  TZelSessionRestrict SessionRestrict() const { return sessionRestrict_; }
  void SetSessionRestrict(TZelSessionRestrict v) { sessionRestrict_ = v; }
  // Sessions one client address may hold at once; 0 or less = no limit. The default lets a few
  // people behind one address work in several windows each, yet makes filling MaxSessions (250)
  // take 25 addresses; an operator whose users share one address (a company's NAT) raises it.
  static constexpr int kDefaultMaxSessionsPerIP = 10;
  int MaxSessionsPerIP() const { return maxSessionsPerIP_; }
  void SetMaxSessionsPerIP(int v) { maxSessionsPerIP_ = v; }
  // Time-out (ms) of a session whose browser never came back after its first page; 0 or less:
  // the session time-out.
  int NewSessionTimeout() const { return newSessionTimeout_; }
  void SetNewSessionTimeout(int v) { newSessionTimeout_ = v; }
  // Largest request body of a file upload in bytes (the file and its form around it), checked as
  // the bytes arrive, whatever the upload component allows; 0 or less: no limit.
  int64_t MaxUploadSize() const { return maxUploadSize_; }
  void SetMaxUploadSize(int64_t v) { maxUploadSize_ = v; }
  // Bytes one session's uploaded files may hold on disk at once (those being written and those
  // its application received and keeps where they were written); 0 or less: no limit.
  int64_t MaxSessionUploadBytes() const { return maxSessionUploadBytes_; }
  void SetMaxSessionUploadBytes(int64_t v) { maxSessionUploadBytes_ = v; }

 private:
  int64_t maxUploadSize_ = int64_t(4) << 30;
  int64_t maxSessionUploadBytes_ = int64_t(4) << 30;
  int threadPoolSize_ = 250, maxSessions_ = 250, maxRequests_ = 50, maxConnections_ = 500, maxGDIObjects_ = 10000;
  int maxConnectionsPerIP_ = 100;
  TZelSessionRestrict sessionRestrict_ = srNone;
  int maxSessionsPerIP_ = kDefaultMaxSessionsPerIP, newSessionTimeout_ = 60000;
};

// One extra listening address of the Bindings collection.
class TZelSocketBinding : public TCollectionItem {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& IP() const { return ip_; }
  void SetIP(const std::string& v) { ip_ = v; }
  uint16_t Port() const { return port_; }
  void SetPort(uint16_t v) { port_ = v; }

 private:
  std::string ip_;
  uint16_t port_ = 0;
};
using TZelSocketBindings = TCollectionOf<TZelSocketBinding>;

// A binding as the HTTP server takes it.
struct TZelBindingAddress {
  std::string IP;
  uint16_t Port = 0;
};

// --- The server module's settings ---------------------------------------------------------------

class TZelGUIServerSettings : public TComponent {
 public:
  static constexpr const char* kDefaultExtJSVersion = "6.2.0.981";
  static constexpr const char* kDefaultTouchVersion = "2.4.2";

  explicit TZelGUIServerSettings(TComponent* owner = nullptr);
  ~TZelGUIServerSettings() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool AutoCoInitialize() const { return autoCoInitialize_; }  // stored only: no COM here
  void SetAutoCoInitialize(bool v) { autoCoInitialize_ = v; }

  // Folders: trimmed, "\" turned into "/", a trailing "/" added when not empty.
  const std::string& CacheFolder() const { return cacheFolder_; }
  void SetCacheFolder(const std::string& v);
  const std::string& FilesFolder() const { return filesFolder_; }
  void SetFilesFolder(const std::string& v);  // empty: "files/"
  const std::string& TempFolder() const { return tempFolder_; }
  void SetTempFolder(const std::string& v);  // empty: "temp/"
  // Client-library roots; empty falls back to the macro ("[ext]/", "[zel]/"...).
  const std::string& ExtRoot() const { return extRoot_; }
  void SetExtRoot(const std::string& v);
  const std::string& ZelRoot() const { return zelRoot_; }
  void SetZelRoot(const std::string& v);
  const std::string& ZelPackagesRoot() const { return zelPackagesRoot_; }
  void SetZelPackagesRoot(const std::string& v);
  const std::string& ServerRoot() const { return serverRoot_; }
  void SetServerRoot(const std::string& v);

  int SessionTimeout() const { return sessionTimeout_; }  // ms
  void SetSessionTimeout(int v) { sessionTimeout_ = v; }
  uint16_t Port() const { return port_; }
  void SetPort(uint16_t v) { port_ = v; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }
  TColor BGColor() const { return bgColor_; }
  void SetBGColor(TColor v) { bgColor_ = v; }
  TColor BGColorLogin() const { return bgColorLogin_; }
  void SetBGColorLogin(TColor v) { bgColorLogin_ = v; }
  const std::string& CharSet() const { return charSet_; }
  void SetCharSet(const std::string& v) { charSet_ = v; }
  const std::string& Favicon() const { return favicon_; }  // the icon file's bytes
  void SetFavicon(const std::string& v) { favicon_ = v; }
  TZelFaviconOptions FaviconOptions() const { return faviconOptions_; }
  void SetFaviconOptions(TZelFaviconOptions v) { faviconOptions_ = v; }
  int AjaxTimeout() const { return ajaxTimeout_; }  // ms
  void SetAjaxTimeout(int v) { ajaxTimeout_ = v; }
  bool AsyncRequest() const { return asyncRequest_; }
  void SetAsyncRequest(bool v) { asyncRequest_ = v; }
  TZelImageFormat DefaultImageFormat() const { return defaultImageFormat_; }
  void SetDefaultImageFormat(TZelImageFormat v) { defaultImageFormat_ = v; }
  bool UseGlobalImageCache() const { return useGlobalImageCache_; }
  void SetUseGlobalImageCache(bool v) { useGlobalImageCache_ = v; }
  TZelSuppressErrors SuppressErrors() const { return suppressErrors_; }
  void SetSuppressErrors(TZelSuppressErrors v) { suppressErrors_ = v; }
  // A read-only marker: always True, never stored.
  bool StandAloneServer() const { return true; }
  void SetStandAloneServer(bool) {}
  const std::string& UnavailableErrMsg() const { return unavailableErrMsg_; }
  void SetUnavailableErrMsg(const std::string& v) { unavailableErrMsg_ = v; }
  const std::string& LoadingMessage() const { return loadingMessage_; }
  void SetLoadingMessage(const std::string& v) { loadingMessage_ = v; }
  TZelSocketBindings& Bindings() { return *bindings_; }
  const TZelSocketBindings& Bindings() const { return *bindings_; }
  void SetBindings(const TZelSocketBindings& v) { bindings_->Assign(v); }
  std::vector<TZelBindingAddress> BindingList() const;
  const std::vector<std::string>& BlockedIPList() const { return blockedIPList_; }
  void SetBlockedIPList(const std::vector<std::string>& v) { blockedIPList_ = v; }
  const std::string& ExtJSVersion() const { return extJSVersion_; }
  void SetExtJSVersion(const std::string& v);  // empty restores the default
  // The framework's build version (read-only, never stored).
  std::string ZelGUIVersion() const;
  void SetZelGUIVersion(const std::string&) {}
  TZelMainFormDisplayMode MainFormDisplayMode() const { return mainFormDisplayMode_; }
  void SetMainFormDisplayMode(TZelMainFormDisplayMode v) { mainFormDisplayMode_ = v; }
  bool AllowMultiIP() const { return allowMultiIP_; }
  void SetAllowMultiIP(bool v) { allowMultiIP_ = v; }
  const std::vector<std::string>& CustomFiles() const { return customFiles_; }
  void SetCustomFiles(const std::vector<std::string>& v) { customFiles_ = v; }
  const std::vector<std::string>& CustomCSS() const { return customCSS_; }
  void SetCustomCSS(const std::vector<std::string>& v) { customCSS_ = v; }
  const std::vector<std::string>& CustomMeta() const { return customMeta_; }
  void SetCustomMeta(const std::vector<std::string>& v) { customMeta_ = v; }

  // Nested settings: owned; the setters copy the values.
  TZelServerMessages& ServerMessages() { return *serverMessages_; }
  const TZelServerMessages& ServerMessages() const { return *serverMessages_; }
  void SetServerMessages(const TZelServerMessages& v) { serverMessages_->Assign(v); }
  TZelISAPI& ISAPIOptions() { return *isapiOptions_; }
  const TZelISAPI& ISAPIOptions() const { return *isapiOptions_; }
  void SetISAPIOptions(const TZelISAPI& v) { isapiOptions_->Assign(v); }
  bool AllowWebMonitor() const { return allowWebMonitor_; }
  void SetAllowWebMonitor(bool v) { allowWebMonitor_ = v; }
  const std::string& ExtLocale() const { return extLocale_; }
  void SetExtLocale(const std::string& v) { extLocale_ = v; }
  TZelHTTPCompression& Compression() { return *compression_; }
  const TZelHTTPCompression& Compression() const { return *compression_; }
  TZelGUIServerLimits& ServerLimits() { return *serverLimits_; }
  const TZelGUIServerLimits& ServerLimits() const { return *serverLimits_; }
  void SetServerLimits(const TZelGUIServerLimits& v) { serverLimits_->Assign(v); }
  TZelSSL& SSL() { return *ssl_; }
  const TZelSSL& SSL() const { return *ssl_; }
  void SetSSL(const TZelSSL& v) { ssl_->Assign(v); }
  TZelServerOptions Options() const { return options_; }
  void SetOptions(TZelServerOptions v) { options_ = v; }
  TZelServerLogger& ServerLogger() { return *serverLogger_; }
  const TZelServerLogger& ServerLogger() const { return *serverLogger_; }
  void SetServerLogger(const TZelServerLogger& v) { serverLogger_->Assign(v); }
  TZelConnectionFailureRecovery& ConnectionFailureRecovery() { return *connectionFailureRecovery_; }
  const TZelConnectionFailureRecovery& ConnectionFailureRecovery() const { return *connectionFailureRecovery_; }
  void SetConnectionFailureRecovery(const TZelConnectionFailureRecovery& v) { connectionFailureRecovery_->Assign(v); }

  // "/" + the path without one leading and one trailing "/"; empty stays empty.
  const std::string& UrlPath() const { return urlPath_; }
  void SetUrlPath(const std::string& v);
  // Trimmed and lower-cased.
  const std::string& UrlReferer() const { return urlReferer_; }
  void SetUrlReferer(const std::string& v);
  TZelHTTPServerOptions& HTTPServerOptions() { return *httpServerOptions_; }
  const TZelHTTPServerOptions& HTTPServerOptions() const { return *httpServerOptions_; }
  void SetHTTPServerOptions(const TZelHTTPServerOptions& v) { httpServerOptions_->Assign(v); }

  TZelNotifyEvent OnBeforeInit;
  TZelExceptionEvent OnException;
  TZelControlPanelLoginEvent OnControlPanelLogin;
  TZelHTTPCommandEvent OnHTTPCommand;
  TZelHTTPDocumentEvent OnHTTPDocument;

  const std::string& ZelMobileRoot() const { return zelMobileRoot_; }
  void SetZelMobileRoot(const std::string& v);
  const std::string& TouchRoot() const { return touchRoot_; }
  void SetTouchRoot(const std::string& v);
  const std::string& TouchVersion() const { return touchVersion_; }
  void SetTouchVersion(const std::string& v);  // empty restores the default
  // The node this process is among several behind a load balancer: empty (one process), or 1 to 16
  // lower-case letters and digits. Every session ID starts with it and a "-", and every URL of a
  // session carries it, so that the balancer can send each request to the process that owns it.
  const std::string& NodeTag() const { return nodeTag_; }
  void SetNodeTag(const std::string& v);  // anything else fails with std::invalid_argument

 private:
  bool enabled_ = true, autoCoInitialize_ = false;
  std::string cacheFolder_, filesFolder_ = "files/", tempFolder_ = "temp/";
  std::string extRoot_ = "[ext]/", zelRoot_ = "[zel]/", zelPackagesRoot_ = "[zelpack]/", serverRoot_;
  int sessionTimeout_ = 600000;
  uint16_t port_ = 8077;
  std::string title_ = "New Application";
  TColor bgColor_ = 8404992, bgColorLogin_ = clWhite;
  std::string charSet_ = "utf-8";
  std::string favicon_;
  TZelFaviconOptions faviconOptions_{foVisible, foLocalCache};
  int ajaxTimeout_ = 30000;
  bool asyncRequest_ = true;
  TZelImageFormat defaultImageFormat_ = cfJpeg;
  bool useGlobalImageCache_ = true;
  TZelSuppressErrors suppressErrors_;
  std::string unavailableErrMsg_ = "Communication Error", loadingMessage_ = "Loading...";
  std::unique_ptr<TZelSocketBindings> bindings_;
  std::vector<std::string> blockedIPList_;
  std::string extJSVersion_ = kDefaultExtJSVersion;
  TZelMainFormDisplayMode mainFormDisplayMode_ = mfWindow;
  bool allowMultiIP_ = true;
  std::vector<std::string> customFiles_, customCSS_, customMeta_;
  std::unique_ptr<TZelServerMessages> serverMessages_;
  std::unique_ptr<TZelISAPI> isapiOptions_;
  bool allowWebMonitor_ = true;
  std::string extLocale_ = "[Auto]";
  std::unique_ptr<TZelHTTPCompression> compression_;
  std::unique_ptr<TZelGUIServerLimits> serverLimits_;
  std::unique_ptr<TZelSSL> ssl_;
  TZelServerOptions options_{soAutoPlatformSwitch};
  std::unique_ptr<TZelServerLogger> serverLogger_;
  std::unique_ptr<TZelConnectionFailureRecovery> connectionFailureRecovery_;
  std::string urlPath_, urlReferer_;
  std::unique_ptr<TZelHTTPServerOptions> httpServerOptions_;
  std::string zelMobileRoot_ = "[zelm]/", touchRoot_ = "[touch]/", touchVersion_ = kDefaultTouchVersion;
  std::string nodeTag_;
};

// The URL segment that names a tagged node's sessions ("~" + tag + "/"); empty without a tag.
std::string NodeSegment(const std::string& nodeTag);

}  // namespace zel
