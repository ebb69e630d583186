/*
 * Indexes parameter text as offsets and cuts views from it on demand. The constructor records the
 * pieces, Raw turns one into name and value views, and Decoded and Find build on Raw, decoding
 * into new strings.
 */
#include "platform/http/RequestParams.h"

#include "platform/core/StrUtils.h"

namespace zel::http {

TRequestParams::TRequestParams(std::string_view text, size_t maxCount) : text_(text) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      // Tested only when a further non-empty piece turns up, so exactly maxCount parameters, even
      // with a trailing "&", do not count as exceeded.
      if (pieces_.size() == maxCount) {
        exceeded_ = true;
        break;
      }
      const size_t eq = text.substr(start, end - start).find('=');
      // The "=" is sought within the piece, so eq is relative to start: "a=1&bc" gives {0, 3, 1}
      // and {4, 2, 2}.
      pieces_.push_back({start, end - start, eq == std::string_view::npos ? end - start : eq});
    }
    start = end + 1;
  }
}

TRawParam TRequestParams::Raw(size_t index) const {
  // An index past the end throws std::out_of_range.
  const TPiece& p = pieces_.at(index);
  const std::string_view piece = text_.substr(p.start, p.length);
  return {piece.substr(0, p.eq), p.eq < p.length ? piece.substr(p.eq + 1) : std::string_view()};
}

std::string_view TRequestParams::Piece(size_t index) const {
  const TPiece& p = pieces_.at(index);
  return text_.substr(p.start, p.length);
}

std::pair<std::string, std::string> TRequestParams::Decoded(size_t index) const {
  const TRawParam raw = Raw(index);
  return {UrlDecode(raw.Name, true), UrlDecode(raw.Value, true)};
}

std::optional<std::string> TRequestParams::Find(std::string_view name) const {
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const TRawParam raw = Raw(i);
    // Most names need no decoding: compare them as they stand.
    const bool plain = raw.Name.find_first_of("%+") == std::string_view::npos;
    if (plain ? raw.Name == name : UrlDecode(raw.Name, true) == name) return UrlDecode(raw.Value, true);
  }
  return std::nullopt;
}

}  // namespace zel::http
