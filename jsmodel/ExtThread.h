// TExtThread: the session as the JS model sees it. It owns the answer being built (Response,
// inherited), the name counter, the placeholder table of the request and the page extras, and it
// applies the emission rules: statements are appended, config entries are spliced into the
// constructor call of an object declared in this answer, declarations referenced by an earlier
// object are moved in front of it.
//
// Which session a thread serves is per-thread state: CurrentSession and InJSFunction. Set them
// with TSessionScope for the time a thread serves a request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/ExtHTTPServer.h"

namespace zel {

class TExtObject;
class TExtFunction;

enum class TBrowser { brUnknown, brIE, brFirefox, brChrome, brSafari, brOpera, brKonqueror };

// Marker characters of the text under construction; cleaning removes them (and comments).
namespace marker {
constexpr char kBackslash = '\x01';    // in QuoteJS text: a backslash that is not doubled
constexpr char kExpression = '\x02';   // after "%": a client expression follows
constexpr char kDeclaration = '\x03';  // in front of every declaration
constexpr char kName = '\x04';         // delimits generated names: "O" \x04 hex \x04
constexpr char kCommand = '\x05';      // separates commands in a mirror's command record
}  // namespace marker

class TExtThread : public TIdExtSession {
 public:
  explicit TExtThread(std::string sessionId = {});
  // Frees every mirror still registered, last entry first.
  ~TExtThread() override;

  // Serves the request with this session as the thread's current session.
  void HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                     IZelRequestAdmission* admission = nullptr) override;
  // The browser facts of a request: the language (until one is known), the browser (until one is
  // known), whether this is an Ajax request, and an empty JSReturns table. Always true.
  bool BeforeHandleRequest() override;
  // The folder of the Ext locale scripts "ext-lang-<language>.js", with a trailing "/"; empty when
  // unknown (then a language keeps no region). A session that knows where the server's Ext files
  // lie answers that folder; never one the request names, such as a DOCUMENT_ROOT header.
  virtual std::string LocaleFolder() const;

  // The central operation. JS ending with ";" is a statement and is appended (a statement on a
  // generated name must name a registered object, unless JSClassName contains "Singleton").
  // Anything else is a config entry spliced into the constructor of the object JSName declared in
  // this answer; when it refers to another generated object declared later, that declaration is
  // moved in front (Owner, when given, names the declaration to move it before).
  void JSCode(std::string_view JS, std::string_view JSClassName = {}, std::string_view JSName = {},
              std::string_view Owner = {});

  // "Ext.Msg.show({...})" error box; Msg is inserted unchanged (callers escape it).
  void ErrorMessage(std::string_view Msg, std::string_view Action = {});
  void ErrorMessage(std::string_view Msg, TExtFunction* Action);
  void Alert(std::string_view Msg);

  // Page extras for the bootstrap page. An empty argument clears.
  void SetStyle(std::string_view Rule = {});
  std::string StyleBlock() const;
  void SetLibrary(std::string_view Path = {}, bool CSS = false, bool LoadAsync = false);
  void SetCustomJS(std::string_view JS = {});
  void SetIconCls(const std::vector<std::string>& Cls);
  void SetDependencies(std::string value) { FDependencies = std::move(value); }
  void SetScriptLoader(std::string value) { FScriptLoader = std::move(value); }
  virtual std::string GetJSPath() const { return "/ext"; }
  void SetPaths() override;

  // The next generated name ("O" \x04 hex \x04); advances Sequence.
  std::string NewName();
  // The generated name of the sequence number ("O" \x04 hex \x04).
  static std::string NameOf(uint32_t sequence);
  // The object's declaration (its config marker) is part of the answer being built.
  bool IsDeclaredInResponse(std::string_view JSName) const;

  // Replaces every placeholder of JSReturns in text, in list order, then empties the table.
  std::string ApplyReturns(std::string Text);
  // The answer as the browser receives it: comments removed, placeholders applied, markers
  // U+0003 and U+0004 removed. Leaves Response unchanged.
  std::string CleanResponse();

  bool FShowObjectErrors = true;
  std::string FCustomHTML, FCustomCSS, FCustomMeta;
  std::string FDependencies, FScriptLoader;
  std::string FStyle;
  std::string FLibraries;
  std::string FCustomJS;
  std::string FLanguage;
  std::vector<std::pair<std::string, std::string>> JSReturns;  // placeholder -> expression
  uint32_t Sequence = 0;
  // Components: creation sequence numbers of the session's controls, and the request for one more
  // render pass (a component appeared or went away while a form rendered).
  std::atomic<uint32_t> FCreateCounter{0};
  bool FReRenderRequest = false;
  TBrowser FBrowser = TBrowser::brUnknown;
  std::string CharSet = "utf-8";
  bool HTMLQuirksMode = false;
  std::string Theme;
  std::string ImagePath;
  std::string ExtBuild;

 private:
  void AppendStatement(std::string_view JS, std::string_view JSClassName);
  void SpliceConfigEntry(std::string_view JS, std::string_view JSName, std::string_view Owner);
  void HoistDeclaration(std::string_view JS, std::string_view Name, TResponseText::Pos From);
};

// The session the calling thread serves, or nullptr.
TExtThread* CurrentSession();
// The session the calling thread serves; throws ENilSessionError when there is none.
TExtThread& Session();
// True while JSFunction (method form) captures a function body on this thread.
bool InJSFunction();
void SetInJSFunction(bool value);

// Sets CurrentSession (and clears InJSFunction) for its lifetime; restores both afterwards.
class TSessionScope {
 public:
  explicit TSessionScope(TExtThread* session);
  ~TSessionScope();
  TSessionScope(const TSessionScope&) = delete;
  TSessionScope& operator=(const TSessionScope&) = delete;

 private:
  TExtThread* FSavedSession;
  bool FSavedInJSFunction;
};

// Strips every "/*...*/" comment (an unclosed "/*" stays).
std::string RemoveComments(std::string_view text);

}  // namespace zel
