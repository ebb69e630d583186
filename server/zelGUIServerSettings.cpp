/*
 * Describes the server's settings to the component system and normalises the values written to
 * them. The StaticClassInfo() methods each build one table on first use, tying property names to
 * getters, setters and defaults, and chain it to the table of the base class. Those defaults are
 * written a second time as member initialisers in the header, so the two places have to change
 * together. TZelGUIServerSettings owns the nested setting objects from its constructor on, and its
 * table reaches them through their accessors. Folders, versions, URL path, referer and node tag
 * pass through setters that trim and normalise, so readers get one fixed form.
 */
#include "server/zelGUIServerSettings.h"

#include <algorithm>
#include <stdexcept>

#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIFolders.h"

#ifndef ZELGUI_VERSION
// Used when the build defines no ZELGUI_VERSION of its own; ZelGUIVersion() then reports this
// text.
#define ZELGUI_VERSION "0.0.0.0"
#endif

namespace zel {

namespace {

// Indexed by the value of TZelSSLVersion, so the order must follow the enum: sslvSSLv2 is 0 and
// sslvTLSv1_2 is 5. Both Method (one value) and SSLVersions (a set) use this list; a new version
// has to be added to the enum and here at the same position.
const std::vector<std::string> kSSLVersionNames{"sslvSSLv2", "sslvSSLv23", "sslvSSLv3", "sslvTLSv1", "sslvTLSv1_1", "sslvTLSv1_2"};

// The page shown for an exception, an invalid session and a terminated session; the two latter lack
// the exception's heading line.
std::vector<std::string> MessagePage(bool withExceptionHeading) {
  // The page is a list of lines, as the template properties hold it: seven lines with the
  // exception heading, six without.
  std::vector<std::string> page{"<html>", "<body bgcolor=\"#dfe8f6\">"};
  if (withExceptionHeading)
    page.push_back("<p style=\"text-align:center;color:#A05050\">An Exception has occured in application:</p>");
  // The two markers must keep this exact spelling, since they are replaced as text when the page
  // is sent. A custom template that leaves one out simply lacks that text or address.
  page.push_back("<p style=\"text-align:center;color:#0000A0\">[###message###]</p>");
  page.push_back("<p style=\"text-align:center;color:#A05050\"><a href=\"[###url###]\">Restart application</a></p>");
  page.push_back("</body>");
  page.push_back("</html>");
  return page;
}

// Trimmed, "/" as delimiter, a trailing "/" when not empty; empty gives the fallback.
std::string NormalizeFolder(const std::string& value, const std::string& fallback) {
  // Trimming comes first, so a value of blanks counts as empty below. For example " data\img "
  // becomes "data/img" here and "data/img/" on return.
  const std::string folder = NormalizeDelimiters(Trim(value));
  // The fallback is returned as it stands, so callers must pass it already normalised: either
  // empty or ending in "/". With the trailing delimiter guaranteed, a file name can be appended
  // directly to a folder that is not empty.
  return folder.empty() ? fallback : IncludeTrailingDelimiter(folder);
}

}  // namespace

// --- Nested settings ------------------------------------------------------------------------------

TZelServerMessages::TZelServerMessages()
    : exceptionTemplate_(MessagePage(true)), invalidSessionTemplate_(MessagePage(false)), terminateTemplate_(MessagePage(false)) {}

const TClassInfo& TZelServerMessages::StaticClassInfo() {
  using T = TZelServerMessages;
  // The template defaults call MessagePage() with the same arguments as the constructor, so a
  // change to the page reaches both. The two message texts, however, are written out here and
  // again in the header.
  static const TClassInfo info = TClassBuilder<T>("TZelServerMessages", TPersistent::StaticClassInfo())
      .Strings("ExceptionTemplate", &T::ExceptionTemplate, &T::SetExceptionTemplate, MessagePage(true))
      .Strings("InvalidSessionTemplate", &T::InvalidSessionTemplate, &T::SetInvalidSessionTemplate, MessagePage(false))
      .Strings("TerminateTemplate", &T::TerminateTemplate, &T::SetTerminateTemplate, MessagePage(false))
      .String("InvalidSessionMessage", &T::InvalidSessionMessage, &T::SetInvalidSessionMessage, "Invalid session or session Timeout.")
      .String("TerminateMessage", &T::TerminateMessage, &T::SetTerminateMessage, "Web session terminated.")
      .Build();
  return info;
}

const TClassInfo& TZelSSLOptions::StaticClassInfo() {
  using T = TZelSSLOptions;
  // The name lists of Mode and VerifyMode follow the order of their enums, as kSSLVersionNames
  // does for the versions. The file names are kept exactly as given; unlike the folder settings,
  // they are neither trimmed nor converted.
  static const TClassInfo info = TClassBuilder<T>("TZelSSLOptions", TPersistent::StaticClassInfo())
      .String("RootCertFile", &T::RootCertFile, &T::SetRootCertFile, "root.pem")
      .String("CertFile", &T::CertFile, &T::SetCertFile, "cert.pem")
      .String("KeyFile", &T::KeyFile, &T::SetKeyFile, "key.pem")
      .Enum("Method", &T::Method, &T::SetMethod, sslvTLSv1_1, kSSLVersionNames)
      .Set("SSLVersions", &T::SSLVersions, &T::SetSSLVersions, TZelSSLVersions{sslvTLSv1_1}, kSSLVersionNames)
      .Enum("Mode", &T::Mode, &T::SetMode, sslmUnassigned, {"sslmUnassigned", "sslmClient", "sslmServer", "sslmBoth"})
      .Set("VerifyMode", &T::VerifyMode, &T::SetVerifyMode, TZelSSLVerifyMode{},
           {"sslvrfPeer", "sslvrfFailIfNoPeerCert", "sslvrfClientOnce"})
      .Integer("VerifyDepth", &T::VerifyDepth, &T::SetVerifyDepth, 0)
      .Build();
  return info;
}

// SSLOptions() dereferences options_ without a test, so the object has to exist from construction
// on. It is never replaced afterwards: SetSSLOptions() copies values into it, and references to it
// stay valid as long as this object lives.
TZelSSL::TZelSSL() : options_(std::make_unique<TZelSSLOptions>()) {}
TZelSSL::~TZelSSL() = default;

const TClassInfo& TZelSSL::StaticClassInfo() {
  using T = TZelSSL;
  // SSLOptions is registered with its accessor alone, without setter or default, because the
  // nested object has a table of its own that describes its values.
  static const TClassInfo info = TClassBuilder<T>("TZelSSL", TPersistent::StaticClassInfo())
      .Bool("Enabled", &T::Enabled, &T::SetEnabled, false)
      .Object("SSLOptions", &T::SSLOptions)
      .String("SSLPassword", &T::SSLPassword, &T::SetSSLPassword, "")
      .Integer("SSLPort", &T::SSLPort, &T::SetSSLPort, 0)
      .Build();
  return info;
}

const TClassInfo& TZelServerLogger::StaticClassInfo() {
  using T = TZelServerLogger;
  // Both options are on by default, and their names stand in the order of TZelLoggerOption.
  static const TClassInfo info = TClassBuilder<T>("TZelServerLogger", TPersistent::StaticClassInfo())
      .Bool("Enabled", &T::Enabled, &T::SetEnabled, true)
      .Set("Options", &T::Options, &T::SetOptions, TZelLoggerOptions{logIndyExceptions, logSessionExceptions},
           {"logIndyExceptions", "logSessionExceptions"})
      .Build();
  return info;
}

const TClassInfo& TZelHTTPServerOptions::StaticClassInfo() {
  using T = TZelHTTPServerOptions;
  static const TClassInfo info = TClassBuilder<T>("TZelHTTPServerOptions", TPersistent::StaticClassInfo())
      .Bool("DisableKeepAliveInDebugMode", &T::DisableKeepAliveInDebugMode, &T::SetDisableKeepAliveInDebugMode, true)
      .Bool("KeepAlive", &T::KeepAlive, &T::SetKeepAlive, true)
      .Integer("MaxAliveSecs", &T::MaxAliveSecs, &T::SetMaxAliveSecs, 120)
      .Integer("MaxPoolSize", &T::MaxPoolSize, &T::SetMaxPoolSize, 200)
      .Build();
  return info;
}

const TClassInfo& TZelConnectionFailureRecovery::StaticClassInfo() {
  using T = TZelConnectionFailureRecovery;
  // Negative values of ShowMaskAfterErrorCount are raised to 0 by its setter, so a description
  // with -3 reads back as 0. The other setters of this class store what they get.
  static const TClassInfo info = TClassBuilder<T>("TZelConnectionFailureRecovery", TPersistent::StaticClassInfo())
      .Bool("Enabled", &T::Enabled, &T::SetEnabled, true)
      .Bool("DetailedLog", &T::DetailedLog, &T::SetDetailedLog, false)
      .Bool("FullSequenceLog", &T::FullSequenceLog, &T::SetFullSequenceLog, false)
      .Bool("LogEnabled", &T::LogEnabled, &T::SetLogEnabled, true)
      .String("ErrorMessage", &T::ErrorMessage, &T::SetErrorMessage, "Connection Error")
      .String("RetryMessage", &T::RetryMessage, &T::SetRetryMessage, "Retrying...")
      .Bool("ShowMessage", &T::ShowMessage, &T::SetShowMessage, true)
      .Color("TextColor", &T::TextColor, &T::SetTextColor, 11162880)
      .Integer("ShowMaskAfterErrorCount", &T::ShowMaskAfterErrorCount, &T::SetShowMaskAfterErrorCount, 1)
      .Build();
  return info;
}

const TClassInfo& TZelISAPI::StaticClassInfo() {
  using T = TZelISAPI;
  // ThreadPoolsize is spelled with a small "s" here, unlike ThreadPoolSize of TZelGUIServerLimits.
  // The string is the property's published name, so correcting its spelling would change how
  // descriptions have to refer to it.
  static const TClassInfo info = TClassBuilder<T>("TZelISAPI", TPersistent::StaticClassInfo())
      .Bool("AsyncMode", &T::AsyncMode, &T::SetAsyncMode, false)
      .Bool("ThreadPoolEnabled", &T::ThreadPoolEnabled, &T::SetThreadPoolEnabled, true)
      .Integer("ThreadPoolsize", &T::ThreadPoolsize, &T::SetThreadPoolsize, 100)
      .Integer("ThreadRecycleCount", &T::ThreadRecycleCount, &T::SetThreadRecycleCount, 100)
      .Build();
  return info;
}

const TClassInfo& TZelGUIServerLimits::StaticClassInfo() {
  using T = TZelGUIServerLimits;
  // The two upload limits need 64 bits: int64_t(4) << 30 is 4,294,967,296 bytes (4 GiB), more than
  // a 32-bit integer holds, which is why the 4 is widened before the shift. NewSessionTimeout is
  // in milliseconds, so 60000 is one minute. The setters accept zero and negative numbers
  // unchanged; it is left to the code that applies a limit to read them as "no limit" where the
  // header says so.
  static const TClassInfo info = TClassBuilder<T>("TZelGUIServerLimits", TPersistent::StaticClassInfo())
      .Integer("ThreadPoolSize", &T::ThreadPoolSize, &T::SetThreadPoolSize, 250)
      .Integer("MaxSessions", &T::MaxSessions, &T::SetMaxSessions, 250)
      .Integer("MaxRequests", &T::MaxRequests, &T::SetMaxRequests, 50)
      .Integer("MaxConnections", &T::MaxConnections, &T::SetMaxConnections, 500)
      .Integer("MaxConnectionsPerIP", &T::MaxConnectionsPerIP, &T::SetMaxConnectionsPerIP, 100)
      .Integer("MaxGDIObjects", &T::MaxGDIObjects, &T::SetMaxGDIObjects, 10000)
      .Enum("SessionRestrict", &T::SessionRestrict, &T::SetSessionRestrict, srNone, {"srNone", "srOnePerIP", "srOnePerPC"})
      .Integer("MaxSessionsPerIP", &T::MaxSessionsPerIP, &T::SetMaxSessionsPerIP, T::kDefaultMaxSessionsPerIP)
      .Integer("NewSessionTimeout", &T::NewSessionTimeout, &T::SetNewSessionTimeout, 60000)
      .Int64("MaxUploadSize", &T::MaxUploadSize, &T::SetMaxUploadSize, int64_t(4) << 30)
      .Int64("MaxSessionUploadBytes", &T::MaxSessionUploadBytes, &T::SetMaxSessionUploadBytes, int64_t(4) << 30)
      .Build();
  return info;
}

const TClassInfo& TZelSocketBinding::StaticClassInfo() {
  using T = TZelSocketBinding;
  // Derives from the collection item's table rather than TPersistent's, since bindings live as
  // items of the Bindings collection.
  static const TClassInfo info = TClassBuilder<T>("TZelSocketBinding", TCollectionItem::StaticClassInfo())
      .String("IP", &T::IP, &T::SetIP, "")
      .Integer("Port", &T::Port, &T::SetPort, 0)
      .Build();
  return info;
}

// --- The server module's settings ---------------------------------------------------------------

TZelGUIServerSettings::TZelGUIServerSettings(TComponent* owner)
    : TComponent(owner),
      bindings_(std::make_unique<TZelSocketBindings>()),
      serverMessages_(std::make_unique<TZelServerMessages>()),
      isapiOptions_(std::make_unique<TZelISAPI>()),
      compression_(std::make_unique<TZelHTTPCompression>()),
      serverLimits_(std::make_unique<TZelGUIServerLimits>()),
      ssl_(std::make_unique<TZelSSL>()),
      serverLogger_(std::make_unique<TZelServerLogger>()),
      connectionFailureRecovery_(std::make_unique<TZelConnectionFailureRecovery>()),
      httpServerOptions_(std::make_unique<TZelHTTPServerOptions>()) {}

TZelGUIServerSettings::~TZelGUIServerSettings() = default;

const TClassInfo& TZelGUIServerSettings::StaticClassInfo() {
  using T = TZelGUIServerSettings;
  // The lambda lets the table be filled in several statements and still be a const static,
  // initialised once even when several threads ask for it first.
  static const TClassInfo info = [] {
    TClassBuilder<T> b("TZelGUIServerSettings", TComponent::StaticClassInfo());
    // NeverStored() takes no name: it belongs to the property registered just before it, here
    // StandAloneServer and ZelGUIVersion, whose setters ignore their argument. A new property must
    // not be inserted between such a pair. std::nullopt in place of a default means that none is
    // declared, as for SuppressErrors. The time-outs are in milliseconds: 600000 is ten minutes
    // for a session, 30000 half a minute for an Ajax request.
    b.Bool("Enabled", &T::Enabled, &T::SetEnabled, true)
        .Bool("AutoCoInitialize", &T::AutoCoInitialize, &T::SetAutoCoInitialize, false)
        .String("CacheFolder", &T::CacheFolder, &T::SetCacheFolder, "")
        .String("FilesFolder", &T::FilesFolder, &T::SetFilesFolder, "files/")
        .String("TempFolder", &T::TempFolder, &T::SetTempFolder, "temp/")
        .String("ExtRoot", &T::ExtRoot, &T::SetExtRoot, "[ext]/")
        .String("ZelRoot", &T::ZelRoot, &T::SetZelRoot, "[zel]/")
        .String("ZelPackagesRoot", &T::ZelPackagesRoot, &T::SetZelPackagesRoot, "[zelpack]/")
        .String("ServerRoot", &T::ServerRoot, &T::SetServerRoot, "")
        .Integer("SessionTimeout", &T::SessionTimeout, &T::SetSessionTimeout, 600000)
        .Integer("Port", &T::Port, &T::SetPort, 8077)
        .String("Title", &T::Title, &T::SetTitle, "New Application")
        .Color("BGColor", &T::BGColor, &T::SetBGColor, 8404992)
        .Color("BGColorLogin", &T::BGColorLogin, &T::SetBGColorLogin, clWhite)
        .String("CharSet", &T::CharSet, &T::SetCharSet, "utf-8")
        .Binary("Favicon", &T::Favicon, &T::SetFavicon)
        .Set("FaviconOptions", &T::FaviconOptions, &T::SetFaviconOptions, TZelFaviconOptions{foVisible, foLocalCache},
             {"foVisible", "foLocalCache"})
        .Integer("AjaxTimeout", &T::AjaxTimeout, &T::SetAjaxTimeout, 30000)
        .Bool("AsyncRequest", &T::AsyncRequest, &T::SetAsyncRequest, true)
        .Enum("DefaultImageFormat", &T::DefaultImageFormat, &T::SetDefaultImageFormat, cfJpeg, {"cfJpeg", "cfPNG"})
        .Bool("UseGlobalImageCache", &T::UseGlobalImageCache, &T::SetUseGlobalImageCache, true)
        .Set("SuppressErrors", &T::SuppressErrors, &T::SetSuppressErrors, std::nullopt, {"errObjectNotFound", "errAjax"})
        .Bool("StandAloneServer", &T::StandAloneServer, &T::SetStandAloneServer, true)
        .NeverStored()
        .String("UnavailableErrMsg", &T::UnavailableErrMsg, &T::SetUnavailableErrMsg, "Communication Error")
        .String("LoadingMessage", &T::LoadingMessage, &T::SetLoadingMessage, "Loading...")
        .Collection("Bindings", &T::Bindings)
        .Strings("BlockedIPList", &T::BlockedIPList, &T::SetBlockedIPList)
        .String("ExtJSVersion", &T::ExtJSVersion, &T::SetExtJSVersion, kDefaultExtJSVersion)
        .String("ZelGUIVersion", &T::ZelGUIVersion, &T::SetZelGUIVersion, std::nullopt)
        .NeverStored()
        .Enum("MainFormDisplayMode", &T::MainFormDisplayMode, &T::SetMainFormDisplayMode, mfWindow, {"mfWindow", "mfPage"})
        .Bool("AllowMultiIP", &T::AllowMultiIP, &T::SetAllowMultiIP, true)
        .Strings("CustomFiles", &T::CustomFiles, &T::SetCustomFiles)
        .Strings("CustomCSS", &T::CustomCSS, &T::SetCustomCSS)
        .Strings("CustomMeta", &T::CustomMeta, &T::SetCustomMeta)
        .Object("ServerMessages", &T::ServerMessages)
        .Object("ISAPIOptions", &T::ISAPIOptions)
        .Bool("AllowWebMonitor", &T::AllowWebMonitor, &T::SetAllowWebMonitor, true)
        .String("ExtLocale", &T::ExtLocale, &T::SetExtLocale, "[Auto]");
    // Continues on the same builder, so these properties join the ones above in one table. The
    // events are public std::function members, registered by member pointer without setter or
    // default. The names given for Options must stay in the order of TZelServerOption.
    b.Object("Compression", &T::Compression)
        .Object("ServerLimits", &T::ServerLimits)
        .Object("SSL", &T::SSL)
        .Set("Options", &T::Options, &T::SetOptions, TZelServerOptions{soAutoPlatformSwitch},
             {"soAutoPlatformSwitch", "soDisableBrowserCompatibilityMessage", "soRestartSessionOnTimeout",
              "soAllowSessionRecording"})
        .Object("ServerLogger", &T::ServerLogger)
        .Object("ConnectionFailureRecovery", &T::ConnectionFailureRecovery)
        .String("UrlPath", &T::UrlPath, &T::SetUrlPath, "")
        .String("UrlReferer", &T::UrlReferer, &T::SetUrlReferer, "")
        .Object("HTTPServerOptions", &T::HTTPServerOptions)
        .Event("OnBeforeInit", &T::OnBeforeInit)
        .Event("OnException", &T::OnException)
        .Event("OnControlPanelLogin", &T::OnControlPanelLogin)
        .Event("OnHTTPCommand", &T::OnHTTPCommand)
        .Event("OnHTTPDocument", &T::OnHTTPDocument)
        .String("ZelMobileRoot", &T::ZelMobileRoot, &T::SetZelMobileRoot, "[zelm]/")
        .String("TouchRoot", &T::TouchRoot, &T::SetTouchRoot, "[touch]/")
        .String("TouchVersion", &T::TouchVersion, &T::SetTouchVersion, kDefaultTouchVersion)
        .String("NodeTag", &T::NodeTag, &T::SetNodeTag, "");
    return b.Build();
  }();
  return info;
}

// An empty cache folder stays empty, as does ServerRoot below; the other folder setters put their
// default back. Each fallback repeats the default in the table and in the header, so that clearing
// a setting and never setting it give the same result.
void TZelGUIServerSettings::SetCacheFolder(const std::string& v) { cacheFolder_ = NormalizeFolder(v, ""); }
void TZelGUIServerSettings::SetFilesFolder(const std::string& v) { filesFolder_ = NormalizeFolder(v, "files/"); }
void TZelGUIServerSettings::SetTempFolder(const std::string& v) { tempFolder_ = NormalizeFolder(v, "temp/"); }
// The bracketed fallback is a macro that already ends in "/". A real path may be set instead:
// "lib\ext" is stored as "lib/ext/".
void TZelGUIServerSettings::SetExtRoot(const std::string& v) { extRoot_ = NormalizeFolder(v, "[ext]/"); }
void TZelGUIServerSettings::SetZelRoot(const std::string& v) { zelRoot_ = NormalizeFolder(v, "[zel]/"); }
void TZelGUIServerSettings::SetZelPackagesRoot(const std::string& v) { zelPackagesRoot_ = NormalizeFolder(v, "[zelpack]/"); }
void TZelGUIServerSettings::SetServerRoot(const std::string& v) { serverRoot_ = NormalizeFolder(v, ""); }
void TZelGUIServerSettings::SetZelMobileRoot(const std::string& v) { zelMobileRoot_ = NormalizeFolder(v, "[zelm]/"); }
void TZelGUIServerSettings::SetTouchRoot(const std::string& v) { touchRoot_ = NormalizeFolder(v, "[touch]/"); }

void TZelGUIServerSettings::SetExtJSVersion(const std::string& v) {
  const std::string version = Trim(v);
  // A value of blanks counts as empty too, so ExtJSVersion() never returns an empty text. The
  // version's format is not checked.
  extJSVersion_ = version.empty() ? kDefaultExtJSVersion : version;
}

void TZelGUIServerSettings::SetTouchVersion(const std::string& v) {
  const std::string version = Trim(v);
  touchVersion_ = version.empty() ? kDefaultTouchVersion : version;
}

// Fixed when the program is built; SetZelGUIVersion() does nothing, so a description that names a
// version cannot change it.
std::string TZelGUIServerSettings::ZelGUIVersion() const { return ZELGUI_VERSION; }

void TZelGUIServerSettings::SetUrlPath(const std::string& v) {
  std::string path = Trim(v);
  // Takes off one slash at each end, so "app", "/app" and " /app/ " all end up as "/app".
  // Backslashes are left alone, unlike in the folder settings.
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  // The emptiness test is repeated because the line above may have removed the sole character: "/"
  // is empty by now, and back() on an empty string is undefined. Such a path is stored as empty,
  // not as "/".
  if (!path.empty() && path.back() == '/') path.pop_back();
  urlPath_ = path.empty() ? std::string() : "/" + path;
}

void TZelGUIServerSettings::SetNodeTag(const std::string& v) {
  const std::string tag = Trim(v);
  // An empty tag passes, as all_of() is true for an empty range, and so clears the setting.
  // Comparing character ranges keeps the test independent of the locale. It also keeps "-", "~"
  // and "/" out of the tag, the characters that set it apart in session IDs and URLs.
  const bool valid = tag.size() <= 16 && std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  // Thrown before the assignment, so a refused value leaves the earlier tag in place. " n1 " is
  // accepted as "n1", while "Node1" fails on its capital letter; the text quotes the value as it
  // was given, untrimmed.
  if (!valid) throw std::invalid_argument("NodeTag must be 1 to 16 lower-case letters or digits: '" + v + "'");
  nodeTag_ = tag;
}

// For the tag "n1" this gives "~n1/". It ends in a slash but has none in front, so it fits
// directly after a path that ends in "/". The tag is not checked here; SetNodeTag() has done that.
std::string NodeSegment(const std::string& nodeTag) { return nodeTag.empty() ? std::string() : "~" + nodeTag + "/"; }

// Whatever is compared with this value has to be lower-cased as well, or capitals in it will never
// match.
void TZelGUIServerSettings::SetUrlReferer(const std::string& v) { urlReferer_ = LowerCase(Trim(v)); }

std::vector<TZelBindingAddress> TZelGUIServerSettings::BindingList() const {
  // A copy in the order of the collection, so later changes to Bindings do not reach a list
  // already taken. Entries are passed on unchecked, even with the default port 0, and the main
  // Port setting is not among them.
  std::vector<TZelBindingAddress> list;
  for (size_t i = 0; i < bindings_->Count(); ++i) list.push_back({(*bindings_)[i].IP(), (*bindings_)[i].Port()});
  return list;
}

}  // namespace zel
