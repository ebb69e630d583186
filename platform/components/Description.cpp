/*
 * Turns the text form of a description into a tree of TDescObject, TDescProperty and TDescValue
 * nodes, or throws EZelReadError naming the line at fault. ParseDescription builds a Parser, whose
 * recursive methods mirror the grammar and pull tokens from a Lexer that buffers a single token of
 * lookahead. Names stay plain text; nothing is looked up in a class here. Tokens and nodes own
 * their strings, so the source text only has to live as long as the call. Binary data bypasses the
 * tokens: ReadBinary must run straight after the '{' is taken, before another Peek().
 */
#include "platform/components/Description.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/core/StrUtils.h"

namespace zel {

// The line goes into the message and is also kept as a number, so a caller can use it without
// taking the text apart.
EZelReadError::EZelReadError(int line, const std::string& message)
    : std::runtime_error("Line " + std::to_string(line) + ": " + message), line_(line) {}

namespace {

// The cast is needed because the ctype functions are undefined for negative values, which bytes
// from 0x80 up become where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Writes a lead byte and then six bits per continuation byte: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80
// | 0x29 = 0xA9. The range is not checked here; ReadString passes at most 0x10FFFF and replaces
// lone surrogates beforehand.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Owns its text, so a token taken with Next() stays usable while the lexer moves on.
struct Token {
  enum TKind { kEnd, kSymbol, kIdent, kInteger, kFloat, kString };
  TKind Kind = kEnd;
  std::string Text;  // Ident and String: the value; otherwise the source text
  int64_t Int = 0;
  double Float = 0;
  int Line = 0;
  bool Is(char symbol) const { return Kind == kSymbol && Text.size() == 1 && Text[0] == symbol; }
  // Compares the whole token, so a dotted name such as End.X is an ordinary identifier and not the
  // keyword.
  bool IsWord(std::string_view word) const { return Kind == kIdent && SameText(Text, word); }
  std::string Shown() const { return Kind == kEnd ? "the end of the text" : "'" + Text + "'"; }
};

// Splits the text into tokens, counting lines.
class Lexer {
 public:
  // Keeps a view, not a copy. A byte-order mark must be skipped here, or its first byte would come
  // out as a symbol.
  explicit Lexer(std::string_view text) : s_(text) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // Tokens are read on demand, so that binary data after "{" is never taken for tokens.
  const Token& Peek() {
    // The returned reference holds until the token after it is read, because Advance() refills the
    // same current_.
    if (!hasCurrent_) {
      Advance();
      hasCurrent_ = true;
    }
    return current_;
  }
  Token Next() {
    Peek();
    hasCurrent_ = false;
    // current_ may be left moved-from, as Advance() replaces it before filling it.
    return std::move(current_);
  }

  // After "{": hexadecimal digit pairs, blanks and line breaks allowed, up to "}".
  std::string ReadBinary(int openLine) {
    // Reads raw characters from pos_, so no token may be buffered: a Peek() after '{' would
    // already have swallowed the first digits.
    std::string bytes;
    std::string digits;
    while (pos_ < s_.size() && s_[pos_] != '}') {
      const char c = s_[pos_++];
      if (c == '\n') ++line_;
      // Blanks are dropped before digits are paired, so a line break may even split a pair.
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (!std::isxdigit(static_cast<unsigned char>(c)))
        throw EZelReadError(line_, std::string("invalid character in binary data: '") + c + "'");
      digits += c;
      // Two digits make one byte: "0A" is stored as the value 10.
      if (digits.size() == 2) {
        bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
        digits.clear();
      }
    }
    // Names the opening line, since line_ has run to the end of the text by now.
    if (pos_ >= s_.size()) throw EZelReadError(openLine, "binary data without its closing '}'");
    if (!digits.empty()) throw EZelReadError(line_, "binary data with an odd number of hexadecimal digits");
    ++pos_;
    return bytes;
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) {
      // Counting only '\n' makes a CR LF pair one line.
      if (s_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }

  void Advance() {
    SkipBlanks();
    current_ = Token{};
    // Set after the blanks, so a token carries the line it starts on. At the end of the text,
    // repeated calls keep giving kEnd.
    current_.Line = line_;
    if (pos_ >= s_.size()) {
      current_.Kind = Token::kEnd;
    } else {
      const char c = s_[pos_];
      // A '-' starts a number only directly before a digit or '$'. In "- 5" it becomes a symbol,
      // which ParseValue refuses.
      if (IsIdentStart(c)) ReadIdent();
      else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
               (c == '-' && pos_ + 1 < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])) || s_[pos_ + 1] == '$')))
        ReadNumber();
      else if (c == '\'' || c == '#') ReadString();
      else {
        // Stray characters become symbols too; it is the parser that rejects those that do not
        // fit.
        current_.Kind = Token::kSymbol;
        current_.Text = std::string(1, c);
        ++pos_;
      }
    }
  }

  // Identifiers may be dotted: Font.Style, SSL.SSLOptions.Method, Form1.Button1.
  void ReadIdent() {
    const size_t start = pos_;
    while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
    // A dot is taken only when an identifier follows it, so "A." yields A and then the symbol '.'.
    while (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsIdentStart(s_[pos_ + 1])) {
      ++pos_;
      while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
    }
    current_.Kind = Token::kIdent;
    current_.Text = std::string(s_.substr(start, pos_ - start));
  }

  void ReadNumber() {
    const size_t start = pos_;
    const bool negative = s_[pos_] == '-';
    if (negative) ++pos_;
    if (s_[pos_] == '$') {
      ++pos_;
      const size_t digits = pos_;
      while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      current_.Text = std::string(s_.substr(start, pos_ - start));
      uint64_t value = 0;
      // Only the digits are passed, because from_chars accepts neither '$' nor, for unsigned
      // types, '-'. Limiting the magnitude to INT64_MAX keeps the negation below from overflowing,
      // and makes $FFFFFFFFFFFFFFFF an error instead of -1.
      auto r = std::from_chars(s_.data() + digits, s_.data() + pos_, value, 16);
      if (pos_ == digits || r.ec != std::errc() || value > uint64_t(INT64_MAX))
        throw EZelReadError(line_, "invalid number " + current_.Text);
      current_.Kind = Token::kInteger;
      current_.Int = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
      return;
    }
    bool isFloat = false;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    // The dot needs a digit after it: 1.5 is a float, while "1." is the integer 1 followed by a
    // symbol.
    if (pos_ + 1 < s_.size() && s_[pos_] == '.' && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
      isFloat = true;
      ++pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      isFloat = true;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    current_.Text = std::string(s_.substr(start, pos_ - start));
    // Keeps 12px from being read as the number 12 and an identifier px.
    if (pos_ < s_.size() && IsIdentChar(s_[pos_])) throw EZelReadError(line_, "invalid number " + current_.Text + s_[pos_]);
    if (isFloat) {
      current_.Kind = Token::kFloat;
      current_.Float = std::strtod(current_.Text.c_str(), nullptr);
      return;
    }
    current_.Kind = Token::kInteger;
    // The text still has its '-', which the signed from_chars reads itself, so the lowest int64_t
    // value is accepted in decimal.
    auto r = std::from_chars(current_.Text.data(), current_.Text.data() + current_.Text.size(), current_.Int);
    if (r.ec != std::errc()) throw EZelReadError(line_, "number out of range: " + current_.Text);
  }

  // 'quoted' parts ('' is a quote) and #n character codes (UTF-16 units, #$hex too), adjacent.
  void ReadString() {
    std::string value;
    // Zero can mean "none" because a high surrogate is at least 0xD800.
    uint32_t pendingHigh = 0;  // a high surrogate waiting for its low half
    // A high surrogate without its partner has no UTF-8 form, so U+FFFD takes its place. This must
    // run before anything but a low half is appended, to keep the characters in order.
    auto flushHigh = [&] {
      if (pendingHigh) AppendUtf8(value, 0xFFFD);
      pendingHigh = 0;
    };
    while (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) {
      if (s_[pos_] == '\'') {
        flushHigh();
        ++pos_;
        const size_t partStart = value.size();
        for (;;) {
          // A string may not cross a line break, which also means that no line goes uncounted
          // here.
          if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r')
            throw EZelReadError(line_, "unterminated string '" + value);
          if (s_[pos_] == '\'') {
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              value += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          value += s_[pos_++];
        }
        // Checks this quoted part alone, so a sequence cut in two by a character code is refused.
        if (!IsValidUtf8(std::string_view(value).substr(partStart)))
          throw EZelReadError(line_, "string is not valid UTF-8 text");
      } else {
        ++pos_;
        const bool hex = pos_ < s_.size() && s_[pos_] == '$';
        if (hex) ++pos_;
        const size_t digits = pos_;
        while (pos_ < s_.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s_[pos_]))
                                        : std::isdigit(static_cast<unsigned char>(s_[pos_]))))
          ++pos_;
        uint32_t code = 0;
        auto r = std::from_chars(s_.data() + digits, s_.data() + pos_, code, hex ? 16 : 10);
        if (pos_ == digits || r.ec != std::errc() || code > 0x10FFFF)
          throw EZelReadError(line_, "invalid character code #" + std::string(s_.substr(digits, pos_ - digits)));
        if (code >= 0xD800 && code < 0xDC00) {
          flushHigh();
          pendingHigh = code;
        } else if (code >= 0xDC00 && code < 0xE000) {
          // Joins both halves: #$D83D#$DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low
          // half with nothing before it becomes U+FFFD.
          AppendUtf8(value, pendingHigh ? 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00) : 0xFFFD);
          pendingHigh = 0;
        } else {
          flushHigh();
          AppendUtf8(value, code);
        }
      }
    }
    flushHigh();
    current_.Kind = Token::kString;
    current_.Text = std::move(value);
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
  Token current_;
  bool hasCurrent_ = false;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lex_(text) {}

  // Blocks, lists and collections nest by recursion; deeper text is refused before the stack (a
  // session worker has 512 KiB) runs out. Real descriptions nest a dozen levels at most.
  static constexpr int kMaxNesting = 100;

  TDescObject ParseRoot() {
    // Tested first so that empty text gets its own message instead of ParseObject's "'object'
    // expected".
    if (lex_.Peek().Kind == Token::kEnd) throw EZelReadError(lex_.Peek().Line, "the description is empty");
    TDescObject root = ParseObject();
    if (lex_.Peek().Kind != Token::kEnd)
      throw EZelReadError(lex_.Peek().Line, "text after the end of the description: " + lex_.Peek().Shown());
    return root;
  }

 private:
  static bool OpensBlock(const Token& t) { return t.IsWord("object") || t.IsWord("inherited") || t.IsWord("inline"); }

  // One level deeper for the lifetime of the guard; throws at the line that goes past the limit.
  class NestingGuard {
   public:
    // The block at level 100 finds depth_ at 99 and passes; the next one finds 100 and throws. The
    // throw comes before the increment, and a constructor that throws runs no destructor, so the
    // count stays balanced.
    NestingGuard(int& depth, int line) : depth_(depth) {
      if (depth_ >= kMaxNesting)
        throw EZelReadError(line, "nested deeper than " + std::to_string(kMaxNesting) + " levels");
      ++depth_;
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    int& depth_;
  };

  Token Expect(char symbol, const std::string& after) {
    if (!lex_.Peek().Is(symbol))
      throw EZelReadError(lex_.Peek().Line, std::string("'") + symbol + "' expected after " + after + " but found " +
                                                lex_.Peek().Shown());
    return lex_.Next();
  }

  Token ExpectIdent(const std::string& what) {
    if (lex_.Peek().Kind != Token::kIdent)
      throw EZelReadError(lex_.Peek().Line, what + " expected but found " + lex_.Peek().Shown());
    return lex_.Next();
  }

  TDescObject ParseObject() {
    const Token keyword = lex_.Next();
    if (!OpensBlock(keyword)) throw EZelReadError(keyword.Line, "'object' expected but found " + keyword.Shown());
    const NestingGuard nesting(depth_, keyword.Line);
    TDescObject obj;
    obj.Line = keyword.Line;
    obj.Kind = keyword.IsWord("object") ? TDescObject::kObject
               : keyword.IsWord("inherited") ? TDescObject::kInherited : TDescObject::kInline;
    const Token first = ExpectIdent("a component name or class name");
    // Without a colon the single identifier is the class, as in "object TClass", and Name stays
    // empty.
    if (lex_.Peek().Is(':')) {
      lex_.Next();
      obj.Name = first.Text;
      obj.ClassName = ExpectIdent("a class name").Text;
    } else {
      obj.ClassName = first.Text;
    }
    if (lex_.Peek().Is('[')) {  // creation order index of inherited children: not needed here
      lex_.Next();
      // The number is read and dropped, so "[2]" leaves no trace in the tree; "[]" passes as well.
      if (lex_.Peek().Kind == Token::kInteger) lex_.Next();
      Expect(']', "the index");
    }
    for (;;) {
      const Token& t = lex_.Peek();
      // Points to both ends of the problem: the error carries the last line, the message the line
      // where the block began.
      if (t.Kind == Token::kEnd) throw EZelReadError(t.Line, "'end' of " + obj.ClassName + " (line " + std::to_string(obj.Line) + ") missing");
      if (t.IsWord("end")) {
        lex_.Next();
        return obj;
      }
      // Properties and child blocks are accepted in any mixture. Each vector keeps its own source
      // order, but the order between the two is lost.
      if (OpensBlock(t)) obj.Children.push_back(ParseObject());
      else obj.Properties.push_back(ParseProperty());
    }
  }

  TDescProperty ParseProperty() {
    const Token name = ExpectIdent("a property name");
    TDescProperty p;
    p.Name = name.Text;
    p.Line = name.Line;
    Expect('=', name.Text);
    p.Value = ParseValue(name.Text);
    return p;
  }

  TDescValue ParseValue(const std::string& owner) {
    // Takes the token without looking past it, which ReadBinary relies on when the token is '{'.
    const Token t = lex_.Next();
    TDescValue v;
    v.Line = t.Line;
    switch (t.Kind) {
      case Token::kInteger:
        v.Kind = TDescValue::kInteger;
        v.Int = t.Int;
        return v;
      case Token::kFloat:
        v.Kind = TDescValue::kFloat;
        v.Float = t.Float;
        return v;
      case Token::kIdent:
        v.Kind = TDescValue::kIdent;
        v.Text = t.Text;
        return v;
      case Token::kString:
        v.Kind = TDescValue::kString;
        v.Text = t.Text;
        // Blanks are skipped between tokens, so the parts may stand on separate lines; v.Line
        // stays that of the first. Each part is a finished string, so surrogate halves on two
        // sides of a '+' do not combine.
        while (lex_.Peek().Is('+')) {
          lex_.Next();
          if (lex_.Peek().Kind != Token::kString)
            throw EZelReadError(lex_.Peek().Line, "string expected after '+' but found " + lex_.Peek().Shown());
          v.Text += lex_.Next().Text;
        }
        return v;
      case Token::kEnd:
        throw EZelReadError(t.Line, "value of " + owner + " missing");
      case Token::kSymbol:
        break;
    }
    if (t.Is('[')) return ParseSet(v);
    if (t.Is('(')) return ParseList(v, owner);
    if (t.Is('<')) return ParseCollection(v);
    if (t.Is('{')) {
      v.Kind = TDescValue::kBinary;
      v.Text = lex_.ReadBinary(t.Line);
      return v;
    }
    throw EZelReadError(t.Line, "invalid value of " + owner + ": " + t.Shown());
  }

  TDescValue ParseSet(TDescValue v) {
    v.Kind = TDescValue::kSet;
    if (lex_.Peek().Is(']')) {
      lex_.Next();
      return v;
    }
    for (;;) {
      v.Names.push_back(ExpectIdent("a set member").Text);
      if (lex_.Peek().Is(']')) break;
      // After a comma the loop demands another name, so "[a, ]" is an error. Duplicate names are
      // kept as written.
      Expect(',', v.Names.back());
    }
    lex_.Next();
    return v;
  }

  TDescValue ParseList(TDescValue v, const std::string& owner) {
    // Needed although nested lists are refused below: the inner list is parsed before its kind is
    // checked, so "((((" would otherwise recurse without limit.
    const NestingGuard nesting(depth_, v.Line);
    v.Kind = TDescValue::kList;
    while (!lex_.Peek().Is(')')) {
      if (lex_.Peek().Kind == Token::kEnd)
        throw EZelReadError(v.Line, "list of " + owner + " without its closing ')'");
      // Entries have no separator: 'a' + 'b' 'c' gives two entries, "ab" and "c", because
      // ParseValue takes the '+' itself.
      TDescValue entry = ParseValue(owner);
      if (entry.Kind != TDescValue::kInteger && entry.Kind != TDescValue::kFloat && entry.Kind != TDescValue::kString &&
          entry.Kind != TDescValue::kIdent)
        throw EZelReadError(entry.Line, "invalid list entry of " + owner + ": " + entry.Source());
      v.Values.push_back(std::move(entry));
    }
    lex_.Next();
    return v;
  }

  TDescValue ParseCollection(TDescValue v) {
    // Items hold properties whose values may be collections again, so this recursion counts
    // towards the same limit as blocks.
    const NestingGuard nesting(depth_, v.Line);
    v.Kind = TDescValue::kCollection;
    for (;;) {
      const Token& t = lex_.Peek();
      if (t.Is('>')) {
        lex_.Next();
        return v;
      }
      if (!t.IsWord("item")) throw EZelReadError(t.Line, "'item' or '>' expected but found " + t.Shown());
      TDescItem item;
      item.Line = lex_.Next().Line;
      // Items take properties only; a child block inside one fails in ParseProperty for want of a
      // '='.
      while (!lex_.Peek().IsWord("end")) {
        if (lex_.Peek().Kind == Token::kEnd) throw EZelReadError(item.Line, "'end' of item missing");
        item.Properties.push_back(ParseProperty());
      }
      lex_.Next();
      v.Items.push_back(std::move(item));
    }
  }

  Lexer lex_;
  int depth_ = 0;
};

// Writes control characters as codes between quoted parts, so a message stays on one line: a, line
// feed, b becomes 'a'#10'b'.
std::string QuoteForMessage(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "''";
    else if (static_cast<unsigned char>(c) < 32) out += "'#" + std::to_string(int(c)) + "'";
    else out += c;
  }
  return out + "'";
}

}  // namespace

std::string TDescValue::Source() const {
  switch (Kind) {
    case kInteger: return std::to_string(Int);
    case kFloat: {
      char buf[32];
      // 17 significant digits are enough to identify any double exactly, and the longest result
      // fits the buffer.
      std::snprintf(buf, sizeof buf, "%.17g", Float);
      return buf;
    }
    case kString: return QuoteForMessage(Text);
    case kIdent: return Text;
    case kSet: return "[" + JoinStrings(Names, ", ") + "]";
    case kList: {
      std::vector<std::string> parts;
      for (const TDescValue& v : Values) parts.push_back(v.Source());
      return "(" + JoinStrings(parts, " ") + ")";
    }
    case kCollection: return Items.empty() ? "<>" : "<item ... end>";
    // Shows only the size, as the bytes could be long and unreadable in a message.
    case kBinary: return "{" + std::to_string(Text.size()) + " bytes}";
  }
  return {};
}

// Each call has its own Parser, so calls share no state.
TDescObject ParseDescription(std::string_view text) { return Parser(text).ParseRoot(); }

}  // namespace zel
