#include "platform/http/Multipart.h"

#include <algorithm>

#include "platform/core/StrUtils.h"

namespace zel::http {

namespace {

constexpr size_t kMaxBoundary = 70;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads "name=value" parameters after a header value's first ";", values quoted or not. A quoted
// value runs to the next quote, backslashes and all: browsers send a file name's path as it is
// (and a quote in it as "%22"). Calls take(name, value) for each.
template <class Take>
void ForEachParameter(std::string_view text, Take take) {
  size_t i = text.find(';');
  while (i != std::string_view::npos && i < text.size()) {
    ++i;  // past ";"
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t nameStart = i;
    while (i < text.size() && text[i] != '=' && text[i] != ';') ++i;
    const std::string name = Trim(text.substr(nameStart, i - nameStart));
    if (i >= text.size() || text[i] == ';') continue;
    ++i;  // past "="
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) value += text[i];
      if (i < text.size()) ++i;  // past the closing quote
      i = text.find(';', i);
    } else {
      const size_t end = std::min(text.find(';', i), text.size());
      value = Trim(text.substr(i, end - i));
      i = end;
    }
    take(name, std::move(value));
  }
}

}  // namespace

std::optional<std::string> MultipartBoundary(std::string_view contentType) {
  std::optional<std::string> boundary;
  ForEachParameter(contentType, [&](const std::string& name, std::string value) {
    if (!boundary && SameText(name, "boundary")) boundary = std::move(value);
  });
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
  return boundary;
}

TMultipartPart ParsePartHead(std::string_view head) {
  TMultipartPart part;
  size_t start = 0;
  while (start <= head.size()) {
    const size_t end = std::min(head.find("\r\n", start), head.size());
    const std::string_view line = head.substr(start, end - start);
    start = end + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 1);
    if (SameText(Trim(name), "Content-Disposition")) {
      ForEachParameter(value, [&](const std::string& key, std::string text) {
        if (SameText(key, "name"))
          part.Name = std::move(text);
        else if (SameText(key, "filename") && !part.FileName)
          part.FileName = std::move(text);
      });
    } else if (SameText(Trim(name), "Content-Type")) {
      part.ContentType = Trim(value);
    }
  }
  return part;
}

TMultipartReader::TMultipartReader(std::string_view boundary, THandler& handler)
    : handler_(handler), firstMark_("--" + std::string(boundary)), delimiter_("\r\n" + firstMark_) {}

bool TMultipartReader::Feed(std::string_view data) {
  if (state_ == TState::Failed) return false;
  if (state_ == TState::End) return true;  // the epilogue is ignored
  pending_.append(data);
  while (Step()) {
  }
  // What is left is shorter than a delimiter (or a part head still arriving): moved to the front.
  pending_.erase(0, pos_);
  pos_ = 0;
  return state_ != TState::Failed;
}

bool TMultipartReader::Finish() {
  if (state_ == TState::Failed) return false;
  if (state_ == TState::End) return true;
  if (state_ == TState::Start) return Fail(TMultipartError::NoStartMark);
  if (state_ == TState::Head) return Fail(TMultipartError::BadHead);
  return Fail(TMultipartError::NoEndMark);
}

bool TMultipartReader::Step() {
  switch (state_) {
    case TState::Start: return StepStart();
    case TState::AfterDelimiter: return StepAfterDelimiter();
    case TState::Head: return StepHead();
    case TState::Data: return StepData();
    case TState::End:
      pos_ = pending_.size();
      return false;
    case TState::Failed: return false;
  }
  return false;
}

bool TMultipartReader::Fail(TMultipartError error) {
  state_ = TState::Failed;
  error_ = error;
  pending_.clear();
  pos_ = 0;
  return false;
}

// The body begins with the first delimiter itself (no preamble).
bool TMultipartReader::StepStart() {
  const std::string_view rest = std::string_view(pending_).substr(pos_);
  const size_t n = std::min(rest.size(), firstMark_.size());
  if (rest.substr(0, n) != std::string_view(firstMark_).substr(0, n)) return Fail(TMultipartError::NoStartMark);
  if (n < firstMark_.size()) return false;
  pos_ += firstMark_.size();
  state_ = TState::AfterDelimiter;
  return true;
}

// After a delimiter: "--" closes the body, CR LF (after optional blanks) opens the next part.
bool TMultipartReader::StepAfterDelimiter() {
  const std::string_view rest = std::string_view(pending_).substr(pos_);
  size_t blanks = 0;
  while (blanks < rest.size() && IsBlank(rest[blanks])) ++blanks;
  if (blanks > 0 && blanks == rest.size()) {
    if (blanks > kMaxBoundary) return Fail(TMultipartError::BadHead);
    return false;
  }
  if (rest.size() < blanks + 2) return false;
  if (blanks == 0 && rest.substr(0, 2) == "--") {
    pos_ += 2;
    state_ = TState::End;
    return true;
  }
  if (rest.substr(blanks, 2) != "\r\n") return Fail(TMultipartError::BadHead);
  pos_ += blanks + 2;
  state_ = TState::Head;
  return true;
}

bool TMultipartReader::StepHead() {
  const std::string_view rest = std::string_view(pending_).substr(pos_);
  // A part without head lines starts its data at once.
  if (rest.substr(0, 2) == "\r\n") {
    pos_ += 2;
    handler_.PartBegin(TMultipartPart{});
    state_ = TState::Data;
    return true;
  }
  const size_t end = rest.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (rest.size() > kMaxHeadBytes) return Fail(TMultipartError::BadHead);
    return false;
  }
  if (end > kMaxHeadBytes) return Fail(TMultipartError::BadHead);
  const TMultipartPart part = ParsePartHead(rest.substr(0, end));
  pos_ += end + 4;
  state_ = TState::Data;
  handler_.PartBegin(part);
  return true;
}

// Data up to the next delimiter; bytes that may begin a delimiter wait for the next piece.
bool TMultipartReader::StepData() {
  const std::string_view rest = std::string_view(pending_).substr(pos_);
  const size_t found = rest.find(delimiter_);
  if (found != std::string_view::npos) {
    if (found > 0) handler_.PartData(rest.substr(0, found));
    handler_.PartEnd();
    pos_ += found + delimiter_.size();
    state_ = TState::AfterDelimiter;
    return true;
  }
  const size_t keep = std::min(rest.size(), delimiter_.size() - 1);
  const size_t safe = rest.size() - keep;
  if (safe > 0) {
    handler_.PartData(rest.substr(0, safe));
    pos_ += safe;
  }
  return false;
}

}  // namespace zel::http
