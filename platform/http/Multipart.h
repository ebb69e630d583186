// A multipart/form-data body read as it arrives: the reader takes the bytes in pieces of any size,
// finds the delimiters and hands each part's head and data to a handler, holding no more than one
// delimiter's length of data (and one part head) at a time. File uploads stream through it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zel::http {

// The `boundary` parameter of a multipart content type, quoted or not (the name in any case);
// nothing when it is missing, empty or longer than the 70 characters a boundary may have.
std::optional<std::string> MultipartBoundary(std::string_view contentType);

// One part's head.
struct TMultipartPart {
  std::string Name;                     // "name" of its Content-Disposition
  std::optional<std::string> FileName;  // "filename" as sent, when the part carries one
  std::string ContentType;
};

enum class TMultipartError {
  None,
  NoStartMark,  // the body does not begin with the first delimiter
  BadHead,      // a part head without its end, too long, or a delimiter followed by garbage
  NoEndMark,    // the body ended before the closing delimiter
};

class TMultipartReader {
 public:
  class THandler {
   public:
    virtual void PartBegin(const TMultipartPart& part) = 0;
    virtual void PartData(std::string_view data) = 0;
    virtual void PartEnd() = 0;

   protected:
    ~THandler() = default;
  };

  static constexpr size_t kMaxHeadBytes = 16 * 1024;  // one part's head lines together

  TMultipartReader(std::string_view boundary, THandler& handler);

  // The next bytes of the body; false once an error ended the reading (see Error).
  bool Feed(std::string_view data);
  // The body has ended: false when the closing delimiter has not come.
  bool Finish();
  TMultipartError Error() const { return error_; }
  bool Complete() const { return state_ == TState::End; }

 private:
  enum class TState { Start, AfterDelimiter, Head, Data, End, Failed };

  // Each step consumes from pending_ at pos_; false when it needs more bytes.
  bool Step();
  bool StepStart();
  bool StepAfterDelimiter();
  bool StepHead();
  bool StepData();
  bool Fail(TMultipartError error);

  THandler& handler_;
  std::string firstMark_;  // "--" boundary
  std::string delimiter_;  // CR LF "--" boundary
  TState state_ = TState::Start;
  TMultipartError error_ = TMultipartError::None;
  std::string pending_;    // bytes not consumed yet (from pos_)
  size_t pos_ = 0;
};

// The part head's fields (exposed for tests): the head lines without the empty line ending them.
TMultipartPart ParsePartHead(std::string_view head);

}  // namespace zel::http
