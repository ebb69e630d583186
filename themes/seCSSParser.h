// A small reader of CSS rules: enough to pull single declarations out of a style sheet (the theme
// metrics rule), not a CSS engine. No nesting, no at-rules, no escapes; see Parse.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel {

// One declaration "Name: Value" of a rule.
struct TseCSSAttribute {
  std::string Name;
  std::string Value;
};

// The declarations of one rule, in order; names are looked up ignoring case.
class TseCSSAttributes {
 public:
  void Add(std::string name, std::string value);
  // The first declaration of that name, or nullptr.
  const TseCSSAttribute* Find(std::string_view name) const;
  size_t Count() const { return items_.size(); }
  const TseCSSAttribute& operator[](size_t i) const { return items_[i]; }

 private:
  std::vector<TseCSSAttribute> items_;
};

// One rule: its selector text as written (trimmed), the rule's text and its declarations.
struct TseCSSElement {
  std::string Name;
  std::string Text;
  TseCSSAttributes Attributes;
};

// The rules of a sheet in source order; a selector may appear more than once.
class TseCSSElements {
 public:
  void Add(TseCSSElement element) { items_.push_back(std::move(element)); }
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  const TseCSSElement& operator[](size_t i) const { return items_[i]; }
  std::vector<TseCSSElement>::const_iterator begin() const { return items_.begin(); }
  std::vector<TseCSSElement>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<TseCSSElement> items_;
};

class TseCSSParser {
 public:
  // The text to parse. Setting it does not parse; call Parse.
  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& Text() const { return text_; }

  // The file the text comes from. With AutoLoad on, setting a name reads the file (as bytes) and
  // parses it at once; a file that cannot be read leaves no rules.
  void SetFileName(std::string fileName);
  const std::string& FileName() const { return fileName_; }
  void SetAutoLoad(bool value) { autoLoad_ = value; }
  bool AutoLoad() const { return autoLoad_; }
  // Reads the file into Text; false when it cannot be read (Text is then empty).
  bool LoadFromFile(const std::string& fileName);

  // Replaces the rules with those of Text: comments ("/*" to the next "*/") are removed, every rule
  // ends at its first "}", a rule without "{" or with an empty selector is dropped, and a rule's
  // last declaration counts only when it ends with ";".
  void Parse();
  const TseCSSElements& Elements() const { return elements_; }

  // The value of property in the rules whose selector is exactly `selector` (ignoring case): the
  // last such rule decides, and empty means that rule lacks the property.
  std::string GetExactValue(std::string_view selector, std::string_view property) const;
  // The value of property in the first rule whose selector, or one of whose comma-separated
  // selectors, is `selector` (ignoring case); empty when there is none or it lacks the property.
  std::string GetValue(std::string_view selector, std::string_view property) const;

 private:
  std::string text_;
  std::string fileName_;
  bool autoLoad_ = false;
  TseCSSElements elements_;
};

}  // namespace zel
