// The parameters of an "a=1&b=2" text (a query, a form-encoded body), indexed in one pass: the index
// holds where each name and value lies in the text, never copies of them, and a value is decoded
// only when it is asked for. The count is bounded, so that a large body of tiny parameters cannot
// make the index, or anything built from it, many times the size of the body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel::http {

// One parameter as it stands in the text (not decoded). A piece without "=" is a name alone.
struct TRawParam {
  std::string_view Name;
  std::string_view Value;
};

class TRequestParams {
 public:
  // More parameters than this in one request are refused (the dispatcher answers 413).
  static constexpr size_t kMaxCount = 10000;

  TRequestParams() = default;
  // Indexes text, split strictly at "&" (empty pieces are skipped). The text is not copied: it must
  // outlive the index unchanged. At most maxCount parameters are indexed; Exceeded tells when the
  // text holds more.
  explicit TRequestParams(std::string_view text, size_t maxCount = kMaxCount);

  std::string_view Text() const { return text_; }
  size_t Count() const { return pieces_.size(); }
  bool Exceeded() const { return exceeded_; }
  TRawParam Raw(size_t index) const;
  // The whole "name=value" piece as it stands in the text.
  std::string_view Piece(size_t index) const;

  // Names and values form-decoded (%XX escapes, "+" a blank).
  std::pair<std::string, std::string> Decoded(size_t index) const;
  // The value of the first parameter of that name (case-sensitive, as browsers send them).
  std::optional<std::string> Find(std::string_view name) const;

 private:
  struct TPiece {
    size_t start;   // of the name
    size_t length;  // of the whole piece
    size_t eq;      // length of the name; == length when the piece has no "="
  };
  std::string_view text_;
  std::vector<TPiece> pieces_;
  bool exceeded_ = false;
};

}  // namespace zel::http
