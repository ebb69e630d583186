#include "jsmodel/ExtThread.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {
thread_local TExtThread* tCurrentSession = nullptr;
thread_local bool tInJSFunction = false;

bool ContainsStr(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Letters and "_" only: a language becomes part of a file name here and of a script URL on the page.
bool IsLanguageCode(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  });
}

// "en-us,en;q=0.5" gives "en_US": the 2 characters either side of the first "-", the region in
// upper case. A value without "-" stays as it is.
std::string LanguageOfHeader(const std::string& header) {
  const size_t dash = header.find('-');
  if (dash == std::string::npos) return header;
  const size_t from = dash >= 2 ? dash - 2 : 0;
  return header.substr(from, dash - from) + "_" + UpperCase(header.substr(dash + 1, 2));
}

// The first of these names in the user agent decides; "Chrome" comes before "Safari" because
// Chrome's user agent names both.
TBrowser BrowserOfUserAgent(std::string_view userAgent) {
  static const std::pair<std::string_view, TBrowser> kBrowsers[] = {
      {"MSIE", TBrowser::brIE},         {"Firefox", TBrowser::brFirefox}, {"Chrome", TBrowser::brChrome},
      {"Safari", TBrowser::brSafari},   {"Opera", TBrowser::brOpera},     {"Konqueror", TBrowser::brKonqueror}};
  for (const auto& [name, browser] : kBrowsers)
    if (ContainsStr(userAgent, name)) return browser;
  return TBrowser::brUnknown;
}
}  // namespace

TExtThread* CurrentSession() { return tCurrentSession; }

TExtThread& Session() {
  if (!tCurrentSession) throw ENilSessionError();
  return *tCurrentSession;
}

bool InJSFunction() { return tInJSFunction; }
void SetInJSFunction(bool value) { tInJSFunction = value; }

TSessionScope::TSessionScope(TExtThread* session)
    : FSavedSession(tCurrentSession), FSavedInJSFunction(tInJSFunction) {
  tCurrentSession = session;
  tInJSFunction = false;
}

TSessionScope::~TSessionScope() {
  tCurrentSession = FSavedSession;
  tInJSFunction = FSavedInJSFunction;
}

TExtThread::TExtThread(std::string sessionId) : TIdExtSession(std::move(sessionId)) { SetPaths(); }

void TExtThread::HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                               IZelRequestAdmission* admission) {
  TSessionScope scope(this);
  TIdExtSession::HandleRequest(request, response, admission);
}

bool TExtThread::BeforeHandleRequest() {
  if (FLanguage.empty()) {
    std::string language = LanguageOfHeader(GetRequestHeader("HTTP_ACCEPT_LANGUAGE"));
    // Without a locale script for the region, the language alone.
    const std::string localeFolder = LocaleFolder();
    if (!IsLanguageCode(language) || localeFolder.empty() ||
        !FileExists(localeFolder + "ext-lang-" + language + ".js"))
      language = language.substr(0, 2);
    FLanguage = IsLanguageCode(language) ? language : std::string();
  }
  if (FBrowser == TBrowser::brUnknown) FBrowser = BrowserOfUserAgent(GetRequestHeader("HTTP_USER_AGENT"));
  FIsAjax = GetRequestHeader("HTTP_X_REQUESTED_WITH") == "XMLHttpRequest" || FIsUpload || GetQuery("Ajax") == "1";
  JSReturns.clear();
  return true;
}

std::string TExtThread::LocaleFolder() const { return {}; }

TExtThread::~TExtThread() {
  // Mirrors emit nothing while the session ends, but their destructors reach the session.
  TSessionScope scope(this);
  while (TExtObject* obj = TakeLastGarbage()) delete obj;
}

void TExtThread::SetPaths() {
  ImagePath = "/images";
  ExtBuild = "ext-all";
}

std::string TExtThread::NewName() { return NameOf(Sequence++); }

std::string TExtThread::NameOf(uint32_t sequence) {
  std::string name = "O";
  name += marker::kName;
  name += IntToHex(sequence, 1);
  name += marker::kName;
  return name;
}

bool TExtThread::IsDeclaredInResponse(std::string_view JSName) const {
  return !JSName.empty() && Response.FindAnchor(JSName).has_value();
}

// ---------------------------------------------------------------------------------------------
// Appending and splicing

void TExtThread::JSCode(std::string_view JS, std::string_view JSClassName, std::string_view JSName,
                        std::string_view Owner) {
  if (!JS.empty() && JS.back() == ';')
    AppendStatement(JS, JSClassName);
  else
    SpliceConfigEntry(JS, JSName, Owner);
}

// A statement on a generated name ("O\x04..\x04.member") must name a registered object: an object
// of an earlier request that the session no longer knows cannot be reached from the client.
void TExtThread::AppendStatement(std::string_view JS, std::string_view JSClassName) {
  if (!ContainsStr(JSClassName, "Singleton") && !ContainsStr(JS, "/*var*/ ")) {
    size_t delim = JS.find(marker::kName);
    size_t dot = JS.find('.');
    if (delim != std::string_view::npos && delim > 0 && dot != std::string_view::npos && delim < dot) {
      std::string_view name = JS.substr(delim - 1, dot - (delim - 1));
      if (!ExistsReference(name)) {
        std::string_view rest = JS.substr(dot + 1);
        std::string_view member = rest.substr(0, rest.find_first_of("=("));
        throw EExtBridgeError("Public property or Method: '" + std::string(JSClassName) + "." +
                              std::string(member) + "' requires explicit 'var' declaration.");
      }
    }
  }
  Response.Append(JS);
}

void TExtThread::SpliceConfigEntry(std::string_view JS, std::string_view JSName, std::string_view Owner) {
  if (JSName.empty()) throw EExtBridgeError("Missing ';' in command: " + std::string(JS));
  auto anchor = Response.FindAnchor(JSName);
  if (!anchor)
    throw EExtBridgeError("Config Option: " + std::string(JSName) + "->" + std::string(JS) +
                          "<br/>is refering a previous request," +
                          "<br/>it's not allowed in AJAX request or JS handler.<br/>Use equivalent Public "
                          "Property or Method instead.");
  // The entry goes in as it is, after a "," unless it opens the constructor's braces or a list.
  const char before = Response.CharBefore(*anchor);
  const std::string_view lead = std::string_view("(;[{").find(before) == std::string_view::npos || before == '\0'
                                    ? std::string_view(",")
                                    : std::string_view();
  Response.Insert(*anchor, lead, JS);
  TResponseText::Pos end{anchor->seg, anchor->off + lead.size() + JS.size()};
  constexpr std::string_view generated = "O\x04";
  if (ContainsStr(JS, generated) && ContainsStr(JSName, generated))
    HoistDeclaration(std::string(lead) + std::string(JS), Owner.empty() ? JSName : Owner, end);
}

// An entry that refers to an object declared later in the answer would run before that object
// exists: move the referenced declaration in front of the declaration of Name.
void TExtThread::HoistDeclaration(std::string_view JS, std::string_view Name, TResponseText::Pos From) {
  std::string ref;
  size_t sep = JS.find_last_of(":,");
  if (sep == std::string_view::npos) {
    ref = JS;
  } else {
    size_t close = JS.find(marker::kName, sep + 3);
    if (close == std::string_view::npos) return;
    ref = JS.substr(sep + 1, close - sep);
  }
  auto refAnchor = Response.FindAnchor(ref);
  if (!refAnchor || *refAnchor < From) return;
  auto nameAnchor = Response.FindAnchor(Name);
  if (!nameAnchor) return;
  auto nameEnd = Response.Find(";", *nameAnchor);
  auto refEnd = Response.Find(";", *refAnchor);
  if (!nameEnd || !refEnd) return;
  TResponseText::Pos spanStart = Response.Advance(*nameEnd, 1);
  TResponseText::Pos spanEnd = Response.Advance(*refEnd, 1);
  auto mark = Response.FindLastBefore(std::string(1, marker::kDeclaration), spanEnd);
  if (!mark || *mark < spanStart) return;
  TResponseText::Pos declStart = Response.Advance(*mark, 1);
  // Where the referencing declaration begins; it stands before its own marker, which lies before
  // the text being moved, so cutting does not shift it.
  auto target = Response.FindLastBefore("/*var*/ " + std::string(Name) + "=new", *nameAnchor);
  if (!target) return;
  std::string declaration = Response.Cut(declStart, spanEnd);
  Response.Insert(*target, declaration);
}

// ---------------------------------------------------------------------------------------------
// Messages and page extras

void TExtThread::ErrorMessage(std::string_view Msg, std::string_view Action) {
  std::string js = "Ext.Msg.show({title:\"Error\",msg:\"" + std::string(Msg) +
                   "\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK";
  if (!Action.empty()) js += ",fn:function(){" + std::string(Action) + "}";
  js += "});";
  JSCode(js);
}

void TExtThread::ErrorMessage(std::string_view Msg, TExtFunction* Action) {
  ErrorMessage(Msg, Action ? std::string_view(Action->TakeCommand()) : std::string_view());
}

void TExtThread::Alert(std::string_view Msg) { JSCode("alert(" + QuoteJS(Msg) + ");"); }

void TExtThread::SetStyle(std::string_view Rule) {
  if (Rule.empty())
    FStyle.clear();
  else if (!ContainsStr(FStyle, Rule))
    FStyle += Rule;
}

std::string TExtThread::StyleBlock() const {
  return FStyle.empty() ? std::string() : "<style>" + FStyle + "</style>\r\n";
}

void TExtThread::SetLibrary(std::string_view Path, bool CSS, bool LoadAsync) {
  if (Path.empty())
    FLibraries.clear();
  else if (CSS)
    FLibraries += "<link rel=stylesheet href=\"" + std::string(Path) + "\" />\r\n";
  else
    FLibraries += "<script " + std::string(LoadAsync ? "async " : "") + "src=\"" + std::string(Path) +
                  "\"></script>\r\n";
}

void TExtThread::SetCustomJS(std::string_view JS) {
  if (JS.empty())
    FCustomJS.clear();
  else if (!ContainsStr(FCustomJS, JS))
    FCustomJS += JS;
}

void TExtThread::SetIconCls(const std::vector<std::string>& Cls) {
  std::string root = GetRequestHeader("Document_Root");
  for (const auto& name : Cls) {
    std::string file = root + ImagePath + "/" + name + ".png";
    if (!root.empty() && !std::filesystem::exists(file))
      throw EExtBridgeError("Image file: " + file + " not found");
    SetStyle("." + name + "{background-image:url(\"" + ImagePath + "/" + name + ".png\") !important}");
  }
}

// ---------------------------------------------------------------------------------------------
// Placeholders and cleaning

std::string TExtThread::ApplyReturns(std::string Text) {
  for (const auto& [name, value] : JSReturns)
    if (ContainsStr(Text, name)) Text = ReplaceAll(Text, name, value);
  JSReturns.clear();
  return Text;
}

std::string RemoveComments(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  size_t p = 0;
  while (true) {
    size_t open = text.find("/*", p);
    size_t close = open == std::string_view::npos ? open : text.find("*/", open + 2);
    if (close == std::string_view::npos) {
      r.append(text.substr(p));
      return r;
    }
    r.append(text.substr(p, open - p));
    p = close + 2;
  }
}

std::string TExtThread::CleanResponse() {
  // One pass in place removes comments and markers; placeholder expressions (which may carry
  // generated names) are applied afterwards and lose their markers the same way.
  // Runs without "/" or marker (most of the text) are found by strcspn and moved as a whole: a
  // first page is some 13 KB, and looking at it character by character cost more than building
  // many of its statements. The copy is NUL-terminated, so strcspn stops at its end at the latest;
  // a NUL inside the text is kept like any other character.
  std::string text = Response.Text();
  const size_t size = text.size();
  char* const data = text.data();
  size_t out = 0;
  for (size_t in = 0; in < size;) {
    const size_t run = std::strcspn(data + in, "/\x03\x04");
    if (out != in) std::memmove(data + out, data + in, run);
    out += run;
    in += run;
    if (in >= size) break;
    const char c = data[in];
    if (c == '/' && in + 1 < size && data[in + 1] == '*') {
      size_t close = text.find("*/", in + 2);
      if (close != std::string::npos) {
        in = close + 2;
        continue;
      }
    }
    ++in;
    if (c != marker::kDeclaration && c != marker::kName) data[out++] = c;
  }
  text.resize(out);
  if (JSReturns.empty()) return text;
  text = ApplyReturns(std::move(text));
  std::erase_if(text, [](char c) { return c == marker::kDeclaration || c == marker::kName; });
  return text;
}

}  // namespace zel
