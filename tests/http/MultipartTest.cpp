// The multipart reader: boundaries from content types, parts found whatever the piece sizes the
// body arrives in, and the malformed bodies it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/Multipart.h"

namespace zel::http {
namespace {

// Records what the reader reports as "[name|file]data" per part.
class TRecorder : public TMultipartReader::THandler {
 public:
  // One entry per part: PartBegin opens it, and PartData and PartEnd extend that same entry, so
  // the three calls must come in this order.
  std::vector<std::string> Parts;
  void PartBegin(const TMultipartPart& part) override {
    // A missing file name is written as "-", which keeps it distinct from a file name that is
    // present but empty.
    Parts.push_back("[" + part.Name + "|" + (part.FileName ? *part.FileName : "-") + "]");
  }
  // Appending hides how the data was cut up: "he" and "llo" leave the same record as "hello", so
  // one expected value serves every piece size.
  void PartData(std::string_view data) override { Parts.back().append(data); }
  // The closing "." makes a part that was begun but not ended differ from a complete one.
  void PartEnd() override { Parts.back() += "."; }
};

// The first part's data holds near misses of the delimiter CRLF "--XyZ": a wrong last letter, a
// lone "-" and a cut-off "--Xy". The reader must hand these back as data even when a piece ends in
// the middle of one. The text after "--XyZ--" must reach no part.
const std::string kBody =
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"file\"; filename=\"a;b.txt\"\r\n"
    "Content-Type: text/plain\r\n\r\n"
    "line1\r\n--XyXnot a delimiter\r\n-\r\n--Xy\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
    "hello\r\n"
    "--XyZ--\r\n"
    "epilogue";

// The 71-letter case is one over the 70 characters RFC 2046 allows. The quoted x parameter shows
// that "boundary=" inside another parameter's value doesn't count.
TEST(MultipartBoundaryTest, TakesTheBoundaryParameterQuotedOrNot) {
  struct Case {
    std::string contentType;
    std::optional<std::string> boundary;
  } cases[] = {
      {"multipart/form-data; boundary=----WebKitFormBoundaryAb12", "----WebKitFormBoundaryAb12"},
      {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
      {"multipart/form-data; charset=utf-8; BOUNDARY=xy", "xy"},
      {"multipart/form-data; x=\"boundary=no\"; boundary=yes", "yes"},
      {"multipart/form-data", std::nullopt},
      {"multipart/form-data; boundary=", std::nullopt},
      {"multipart/form-data; boundary=\"\"", std::nullopt},
      {"multipart/form-data; boundary=" + std::string(71, 'a'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MultipartBoundary(c.contentType), c.boundary) << c.contentType;
}

TEST(MultipartReaderTest, FindsThePartsWhateverPiecesTheBodyArrivesIn) {
  const std::vector<std::string> expected = {
      "[file|a;b.txt]line1\r\n--XyXnot a delimiter\r\n-\r\n--Xy.", "[note|-]hello."};
  // Runs from single bytes to the whole body at once, so every delimiter and head gets split at
  // each of its positions.
  for (size_t piece = 1; piece <= kBody.size(); ++piece) {
    TRecorder recorder;
    TMultipartReader reader("XyZ", recorder);
    // substr shortens the last piece when fewer than `piece` bytes remain.
    for (size_t at = 0; at < kBody.size(); at += piece)
      ASSERT_TRUE(reader.Feed(std::string_view(kBody).substr(at, piece))) << piece;
    ASSERT_TRUE(reader.Finish()) << piece;
    EXPECT_EQ(recorder.Parts, expected) << "pieces of " << piece;
  }
}

TEST(MultipartReaderTest, RefusesMalformedBodies) {
  struct Case {
    const char* what;
    std::string body;
    TMultipartError error;
  } cases[] = {
      {"preamble before the first delimiter", "junk\r\n--XyZ\r\n\r\nx\r\n--XyZ--", TMultipartError::NoStartMark},
      {"another boundary", "--Other\r\n\r\nx\r\n--Other--", TMultipartError::NoStartMark},
      {"no closing delimiter", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\ndata", TMultipartError::NoEndMark},
      {"head without its end", "--XyZ\r\nContent-Disposition: form-data", TMultipartError::BadHead},
      {"head too long", "--XyZ\r\nX: " + std::string(TMultipartReader::kMaxHeadBytes + 10, 'h'), TMultipartError::BadHead},
      {"garbage after a delimiter", "--XyZgarbage\r\n\r\nx\r\n--XyZ--", TMultipartError::BadHead},
      {"empty body", "", TMultipartError::NoStartMark},
  };
  for (const Case& c : cases) {
    TRecorder recorder;
    TMultipartReader reader("XyZ", recorder);
    const bool fed = reader.Feed(c.body);
    // An error may surface while feeding or only at the end, as with a missing closing delimiter,
    // so either may fail. Finish is skipped once Feed has refused.
    EXPECT_FALSE(fed && reader.Finish()) << c.what;
    EXPECT_EQ(reader.Error(), c.error) << c.what;
  }
}

TEST(MultipartReaderTest, ReadsPartHeads) {
  const TMultipartPart part = ParsePartHead(
      "content-disposition: form-data; name=\"f\"; filename=\"C:\\dir\\x %22y%22.txt\"\r\n"
      "Content-Type: image/png");
  EXPECT_EQ(part.Name, "f");
  // Backslashes and %22 come through unchanged: the reader neither unescapes them nor cuts the
  // path down to its last component.
  EXPECT_EQ(part.FileName, "C:\\dir\\x %22y%22.txt");
  EXPECT_EQ(part.ContentType, "image/png");
  EXPECT_FALSE(ParsePartHead("Content-Disposition: form-data; name=f").FileName);
  // An empty file name is still a value, unlike the absent one above; browsers send it for a file
  // field left empty.
  EXPECT_EQ(ParsePartHead("Content-Disposition: form-data; name=f; filename=\"\"").FileName, "");
}

}  // namespace
}  // namespace zel::http
