/*
 * Turns style sheet text into a list of rules and looks up single property values by selector. The
 * text arrives through SetText or LoadFromFile; Parse then strips its comments, cuts it at each
 * "}" and stores selectors and declarations in elements_. The lookups read elements_ alone, so
 * after new text they still answer from the earlier rules until Parse runs. SetFileName does both
 * steps itself when autoLoad_ is on.
 */
#include "themes/seCSSParser.h"

#include <fstream>
#include <iterator>

#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// Removes every "/* ... */"; an unterminated comment stays as it is.
std::string WithoutComments(std::string text) {
  size_t start = 0;
  while ((start = text.find("/*", start)) != std::string::npos) {
    size_t end = text.find("*/", start + 2);
    if (end == std::string::npos) break;
    text.erase(start, end + 2 - start);
  }
  return text;
}

// Each rule is the text through its first "}", trimmed, on one line.
std::vector<std::string> RuleLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0, close;
  while ((close = text.find('}', start)) != std::string_view::npos) {
    std::string line = Trim(text.substr(start, close + 1 - start));
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    lines.push_back(std::move(line));
    start = close + 1;
  }
  return lines;
}

// Declarations of a rule body; only those ending with ";" count.
void ReadDeclarations(std::string_view body, TseCSSAttributes& attributes) {
  size_t semicolon;
  while ((semicolon = body.find(';')) != std::string_view::npos && body.find(':') != std::string_view::npos) {
    const std::string declaration = Trim(body.substr(0, semicolon));
    body.remove_prefix(semicolon + 1);
    // Splits at the first colon, so "filter: progid:X" gives the name "filter" and the value
    // "progid:X".
    const size_t colon = declaration.find(':');
    if (colon == std::string::npos) continue;  // "name;" declares nothing
    attributes.Add(Trim(std::string_view(declaration).substr(0, colon)),
                   Trim(std::string_view(declaration).substr(colon + 1)));
  }
}

bool ListContainsSelector(std::string_view list, std::string_view selector) {
  for (const std::string& part : SplitString(list, ','))
    if (SameText(Trim(part), selector)) return true;
  return false;
}

}  // namespace

void TseCSSAttributes::Add(std::string name, std::string value) {
  items_.push_back({std::move(name), std::move(value)});
}

const TseCSSAttribute* TseCSSAttributes::Find(std::string_view name) const {
  for (const TseCSSAttribute& attribute : items_)
    if (SameText(attribute.Name, name)) return &attribute;
  return nullptr;
}

void TseCSSParser::SetFileName(std::string fileName) {
  fileName_ = std::move(fileName);
  if (!autoLoad_) return;
  // The result can be ignored: a file that fails to open leaves text_ empty, and Parse then clears
  // the old rules.
  LoadFromFile(fileName_);
  Parse();
}

bool TseCSSParser::LoadFromFile(const std::string& fileName) {
  text_.clear();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void TseCSSParser::Parse() {
  elements_.Clear();
  for (const std::string& line : RuleLines(WithoutComments(text_))) {
    // The first "{" ends the selector, so "@media print { .a { color: red; }" is stored under
    // "@media print" with a declaration named ".a { color".
    const size_t open = line.find('{');
    if (open == std::string::npos) continue;
    TseCSSElement element;
    element.Name = Trim(std::string_view(line).substr(0, open));
    if (element.Name.empty()) continue;
    element.Text = line;
    ReadDeclarations(std::string_view(line).substr(open + 1), element.Attributes);
    elements_.Add(std::move(element));
  }
}

std::string TseCSSParser::GetExactValue(std::string_view selector, std::string_view property) const {
  std::string value;
  for (const TseCSSElement& element : elements_) {
    if (!SameText(element.Name, selector)) continue;
    const TseCSSAttribute* attribute = element.Attributes.Find(property);
    // A later match without the property resets the value: for ".a{x:1;} .a{y:2;}" the x of ".a"
    // is empty here, while GetValue returns "1".
    value = attribute ? attribute->Value : std::string();
  }
  return value;
}

std::string TseCSSParser::GetValue(std::string_view selector, std::string_view property) const {
  for (const TseCSSElement& element : elements_) {
    // The whole-name test is still needed for a selector that itself holds a comma, since no split
    // part could equal it.
    if (!SameText(element.Name, selector) && !ListContainsSelector(element.Name, selector)) continue;
    const TseCSSAttribute* attribute = element.Attributes.Find(property);
    return attribute ? attribute->Value : std::string();
  }
  return {};
}

}  // namespace zel
