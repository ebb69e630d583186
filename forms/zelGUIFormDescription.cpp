#include "forms/zelGUIFormDescription.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <utility>

#include "forms/zelGUIMainModule.h"
#include "platform/components/Description.h"
#include "server/zelGUIServer.h"

namespace zel {

namespace {

std::atomic<bool> gConvertedOnce{false};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::map<std::string, TZelStoredDescription, std::less<>>& Store() {
  static std::map<std::string, TZelStoredDescription, std::less<>> store;
  return store;
}

// A stored description converted for one kind of use and parsed: what every instance of a form
// class is read from, so that the text is converted and parsed once per class instead of once per
// session. lineMap leads from a line of the converted text to the stored one.
struct TParsedDescription {
  TDescObject Tree;
  std::vector<int> LineMap;
};

// Parsed descriptions by class, conversion flags and the theme metrics the conversion used. Sessions
// create forms on their own threads, hence the lock; an entry never changes once made, and
// registering a description empties the cache (a test may file a new text under the same class).
class TParsedDescriptions {
 public:
  std::shared_ptr<const TParsedDescription> Find(const std::string& key) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }
  void Add(const std::string& key, std::shared_ptr<const TParsedDescription> parsed) {
    std::lock_guard guard(lock_);
    entries_.emplace(key, std::move(parsed));
  }
  void Clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<const TParsedDescription>, std::less<>> entries_;
};

TParsedDescriptions& ParsedDescriptions() {
  static TParsedDescriptions cache;
  return cache;
}

// What a conversion depends on besides the text: the class (the properties it knows), the flags,
// whether it is the first of an ancestor chain, and the window metrics of the theme.
std::string ParsedKey(std::string_view className, int flags, bool first, const TZelThemeProps& theme) {
  std::string key(className);
  for (int value : {flags, first ? 1 : 0, theme.WindowHeaderHeight, theme.WindowBottomBorder, theme.WindowBorderWidth,
                    theme.MenuBandHeight})
    key += ' ' + std::to_string(value);
  return key;
}

std::string Trim(std::string_view s) {
  size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

bool StartsWithWord(std::string_view line, std::string_view word) {
  if (line.size() <= word.size() || line.compare(0, word.size(), word) != 0) return false;
  return std::isspace(static_cast<unsigned char>(line[word.size()]));
}

bool OpensBlock(std::string_view line) {
  return StartsWithWord(line, "object") || StartsWithWord(line, "inherited") || StartsWithWord(line, "inline");
}

// "object Name: TClass" -> {"Name", "TClass"}.
std::pair<std::string, std::string> BlockNames(std::string_view line) {
  std::string_view rest = line.substr(line.find_first_of(" \t"));
  size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return {Trim(rest), {}};
  std::string cls = Trim(rest.substr(colon + 1));
  if (size_t bracket = cls.find_first_of(" ["); bracket != std::string::npos) cls.resize(bracket);
  return {Trim(rest.substr(0, colon)), cls};
}

// "Name = value" -> {"Name", "value"}; no "=": empty name.
std::pair<std::string, std::string> PropertyLine(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  return {Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

struct TLine {
  std::string Text;
  int Source;  // 1-based line of the stored text; 0: inserted
};

int ToInt(const std::map<std::string, std::string>& props, const std::string& name, int fallback) {
  auto it = props.find(name);
  if (it == props.end()) return fallback;
  try {
    return std::stoi(it->second);
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

EZelDescriptionError::EZelDescriptionError(int line, const std::string& file, const std::string& message)
    : EZelReadError(line, message), text_(file + ", line " + std::to_string(line) + ": " + message) {}

void RegisterStoredDescription(std::string_view text, std::string sourceFile) {
  std::string className;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size() && className.empty()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    ++lineNo;
    if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line = Trim(line.substr(3));
    if (OpensBlock(line)) {
      className = BlockNames(line).second;
      if (className.empty()) throw EZelReadError(lineNo, sourceFile + ": the root block names no class");
    } else if (!line.empty()) {
      throw EZelReadError(lineNo, sourceFile + ": a description starts with \"object\"");
    }
    pos = end + 1;
  }
  if (className.empty()) throw EZelReadError(lineNo, sourceFile + ": no root block");
  Store()[className] = TZelStoredDescription{std::string(text), std::move(sourceFile)};
  ParsedDescriptions().Clear();
}

void RegisterFormDescription(const std::string& className, const std::string& text) {
  Store()[className] = TZelStoredDescription{text, {}};
  ParsedDescriptions().Clear();
}

const TZelStoredDescription* FindStoredDescription(std::string_view className) {
  auto it = Store().find(className);
  return it == Store().end() ? nullptr : &it->second;
}

const std::string* FindFormDescription(std::string_view className) {
  const TZelStoredDescription* stored = FindStoredDescription(className);
  return stored ? &stored->Text : nullptr;
}

std::string ConvertFormText(std::string& text, int flags, bool first, const TZelConvertOptions& options) {
  std::vector<TLine> lines;
  {
    size_t pos = 0;
    int n = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back({std::move(line), ++n});
      pos = end + 1;
    }
  }
  std::string rootName;
  int rootLine = -1, firstChild = -1, lastEnd = -1, depth = 0;
  bool hasMenu = false;
  std::map<std::string, std::string> rootProps;
  int heightLine = -1, widthLine = -1;
  // Inside the root's properties: a multi-line value being skipped or kept, a collection kept.
  enum { kNone, kDropUntilClose, kKeepUntilClose, kKeepCollection, kDropCollection } span = kNone;

  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    std::string line = Trim(lines[i].Text);
    if (i == 0 && line.starts_with("\xEF\xBB\xBF")) line = Trim(line.substr(3));
    if (span == kDropUntilClose || span == kKeepUntilClose) {
      if (span == kDropUntilClose) lines[i].Text = "/***/";
      if (!line.empty() && (line.back() == ')' || line.back() == '}' || line.back() == '>')) span = kNone;
      continue;
    }
    if (span == kKeepCollection || span == kDropCollection) {
      if (span == kDropCollection) lines[i].Text = "/***/";
      if (line == "end>" || line.ends_with(" end>")) span = kNone;
      continue;
    }
    if (OpensBlock(line)) {
      ++depth;
      if (rootLine < 0) {
        rootLine = i;
        rootName = BlockNames(line).first;
      } else {
        if (firstChild < 0) firstChild = i;
        if (BlockNames(line).second.find("MainMenu") != std::string::npos) hasMenu = true;
      }
      continue;
    }
    if (line == "end") {
      if (--depth == 0) lastEnd = i;
      continue;
    }
    auto [name, value] = PropertyLine(line);
    if (name.empty()) continue;
    if (value == "clBtnFace") {
      size_t eq = lines[i].Text.find('=');
      lines[i].Text = lines[i].Text.substr(0, eq + 1) + " -1";
      value = "-1";
    }
    if (rootLine < 0 || firstChild >= 0 || depth != 1) continue;
    // A root property.
    const std::string head = name.substr(0, name.find('.'));
    const bool multi = value == "(" || value == "{";
    const bool keep = !(flags & zdfWindowOnly) || !options.Known || options.Known(head);
    if (value == "<") {
      span = keep ? kKeepCollection : kDropCollection;
    } else if (multi) {
      span = keep ? kKeepUntilClose : kDropUntilClose;
    }
    if (!keep) {
      lines[i].Text = "/***/";
      continue;
    }
    rootProps[name] = value;
    if (name == "Height") heightLine = i;
    if (name == "Width") widthLine = i;
  }

  if (flags & zdfWindowOnly) {
    std::vector<TLine> kept;
    kept.reserve(lines.size());
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      if (Trim(lines[i].Text) == "/***/") continue;
      kept.push_back(std::move(lines[i]));
    }
    // Indexes found above refer to the old lines: find them again.
    lines = std::move(kept);
    rootLine = firstChild = lastEnd = heightLine = widthLine = -1;
    depth = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      std::string line = Trim(lines[i].Text);
      if (OpensBlock(line)) {
        if (++depth == 1 && rootLine < 0) rootLine = i;
        else if (firstChild < 0) firstChild = i;
      } else if (line == "end") {
        if (--depth == 0) lastEnd = i;
      } else if (rootLine >= 0 && firstChild < 0 && depth == 1) {
        const std::string name = PropertyLine(line).first;
        if (name == "Height") heightLine = i;
        if (name == "Width") widthLine = i;
      }
    }
  }
  if (rootLine < 0) return rootName;

  // Size from client size.
  const TZelThemeProps& theme = options.Theme;
  const bool frameless = (flags & zdfFullPage) || rootProps["BorderStyle"] == "bsNone";
  const int frameHeight = frameless ? 0 : theme.WindowHeaderHeight + theme.WindowBottomBorder;
  const int frameWidth = frameless ? 0 : 2 * theme.WindowBorderWidth;
  const int insertAt = firstChild >= 0 ? firstChild : (lastEnd >= 0 ? lastEnd : static_cast<int>(lines.size()));
  std::vector<TLine> inserted;
  // Touch forms: a title band when the title shows, a scrolling form at least ScrollHeight high, a
  // border around a form with neither title, docking nor scrolling.
  const bool touch = (flags & zdfTouch) && !frameless;
  const bool touchTitle = rootProps.count("ShowTitle") == 0 || Lower(rootProps["ShowTitle"]) != "false";
  const bool touchScroll = Lower(rootProps["Scrollable"]) == "true";
  const std::string docked = rootProps.count("Docked") ? rootProps["Docked"] : std::string();
  const bool touchDocked = !docked.empty() && docked != "''" && docked != "dkNone";
  const int touchBorder = touchTitle || touchDocked || touchScroll ? 0 : 2 * theme.MobileBorderWidth;
  if (rootProps.count("ClientHeight")) {
    int height;
    if (touch) {
      height = ToInt(rootProps, "ClientHeight", 0) + (touchTitle ? theme.MobileBandHeight : 0);
      if (touchScroll) height = std::max(height, ToInt(rootProps, "ScrollHeight", 0));
      height += touchBorder;
    } else {
      height = ToInt(rootProps, "ClientHeight", 0) - ToInt(rootProps, "HeaderHeight", 0) + frameHeight;
    }
    if (hasMenu) height += theme.MenuBandHeight;
    rootProps["Height"] = std::to_string(height);
    if (heightLine >= 0)
      lines[heightLine].Text = "  Height = " + rootProps["Height"];
    else
      inserted.push_back({"  Height = " + rootProps["Height"], 0});
  }
  if (rootProps.count("ClientWidth")) {
    rootProps["Width"] = std::to_string(ToInt(rootProps, "ClientWidth", 0) + (touch ? touchBorder : frameWidth));
    if (widthLine >= 0)
      lines[widthLine].Text = "  Width = " + rootProps["Width"];
    else
      inserted.push_back({"  Width = " + rootProps["Width"], 0});
  }
  if (flags & zdfFramePanel) {
    const std::string panelClass = (flags & zdfTouch) ? "TZelmContainerPanel" : "TZelSimplePanel";
    inserted.push_back({std::string(first ? "  object" : "  inherited") + " FramePanel : " + panelClass, 0});
    for (const char* p : {"Width", "Height", "Color"})
      if (rootProps.count(p)) inserted.push_back({std::string("    ") + p + " = " + rootProps[p], 0});
    if (lastEnd >= 0) lines.insert(lines.begin() + lastEnd, TLine{"  end", 0});
  }
  lines.insert(lines.begin() + insertAt, inserted.begin(), inserted.end());

  std::string result;
  if (options.LineMap) options.LineMap->clear();
  for (const TLine& line : lines) {
    result += line.Text;
    result += '\n';
    if (options.LineMap) options.LineMap->push_back(line.Source);
  }
  text = std::move(result);
  return rootName;
}

namespace {

// An error of the converted text's line as one of the stored text's.
EZelDescriptionError StoredLineError(const EZelReadError& e, const std::vector<int>& lineMap,
                                     const TZelStoredDescription& stored, const TComponent& object) {
  const int converted = e.Line();
  const int line = converted > 0 && converted <= static_cast<int>(lineMap.size()) && lineMap[converted - 1] > 0
                       ? lineMap[converted - 1]
                       : converted;
  std::string message = e.what();
  if (message.starts_with("Line ")) message = message.substr(message.find(": ") + 2);
  const std::string where = stored.SourceFile.empty() ? object.ClassName() : stored.SourceFile;
  return EZelDescriptionError(line, where, message);
}

// The stored text converted for object and parsed; a parse error names the stored line.
std::shared_ptr<const TParsedDescription> ParseStored(const TZelStoredDescription& stored, TComponent& object,
                                                       int flags, bool first, const TZelThemeProps& theme) {
  auto parsed = std::make_shared<TParsedDescription>();
  std::string text = stored.Text;
  TZelConvertOptions options;
  options.Known = [&object](std::string_view name) { return object.ClassInfo().FindProperty(name) != nullptr; };
  options.Theme = theme;
  options.LineMap = &parsed->LineMap;
  {
    // The process's first conversion runs under the server module's lock, so that the first
    // sessions of a fresh server do not meet one another half-way through it.
    std::unique_lock<TZelCriticalSection> lock;
    if (TZelGUIServerModule* server = ServerModule(); server && !gConvertedOnce.load())
      lock = std::unique_lock<TZelCriticalSection>(server->ModuleLock());
    ConvertFormText(text, flags, first, options);
    gConvertedOnce = true;
  }
  try {
    parsed->Tree = ParseDescription(text);
  } catch (const EZelReadError& e) {
    throw StoredLineError(e, parsed->LineMap, stored, object);
  }
  // Every instance is read from this tree: its property names are looked up here, once.
  ResolveProperties(parsed->Tree, object.ClassInfo());
  return parsed;
}

}  // namespace

bool LoadFormDescription(TComponent& object, int flags, std::string_view stopClass) {
  // Ancestors first: collect the chain below the stop class, then apply from the top.
  std::vector<std::pair<const TClassInfo*, const TZelStoredDescription*>> chain;
  for (const TClassInfo* info = &object.ClassInfo(); info; info = info->Parent()) {
    if (info->Name() == stopClass || info->Name() == "TComponent") break;
    if (const TZelStoredDescription* stored = FindStoredDescription(info->Name())) chain.emplace_back(info, stored);
    if (!(flags & zdfAncestors)) break;
  }
  if (chain.empty()) return false;
  TZelThemeProps theme;
  TZelGUIMainModule* module = dynamic_cast<TZelGUIMainModule*>(object.Owner());
  if (!module) module = TZelGUIMainModule::Current();
  if (module) theme = module->ThemeProps();
  bool first = true;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const TZelStoredDescription& stored = *it->second;
    // Keyed by the object's class too: the conversion drops root properties that class lacks.
    const std::string key = ParsedKey(object.ClassName() + '/' + std::string(it->first->Name()), flags, first, theme);
    std::shared_ptr<const TParsedDescription> parsed = ParsedDescriptions().Find(key);
    if (!parsed) {
      parsed = ParseStored(stored, object, flags, first, theme);
      ParsedDescriptions().Add(key, parsed);
    }
    first = false;
    try {
      TZelReader(object).Read(parsed->Tree);
    } catch (const EZelReadError& e) {
      throw StoredLineError(e, parsed->LineMap, stored, object);
    }
  }
  return true;
}

}  // namespace zel
