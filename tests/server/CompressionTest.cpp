#include "server/zelGUICompression.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "server/zelGUISegmentCache.h"
#include "tests/support/TempFolder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

const TZelEncodingChoice kGzip{true, true};
const TZelEncodingChoice kDeflate{false, true};
const TZelEncodingChoice kIdentity{false, false};

std::string Inflate(std::string_view data, int windowBits) {
  z_stream s{};
  EXPECT_EQ(inflateInit2(&s, windowBits), Z_OK);
  std::string out;
  char buffer[16384];
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof buffer;
    rc = inflate(&s, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - s.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&s);
  return out;
}

std::string ReadStream(http::TContentStream& stream) {
  std::string out;
  char buffer[4096];
  while (size_t n = stream.Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

// Bytes zlib cannot shrink, so compressed sizes are predictable.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string SomeText(size_t size) {
  std::string s;
  while (s.size() < size) s += "Ext.create('Ext.button.Button', {text: 'OK'}); ";
  s.resize(size);
  return s;
}

TEST(CompressionTest, EncodingFromAcceptEncoding) {
  struct Case {
    const char* header;
    bool gzip, supported;
  } cases[] = {
      {"deflate, gzip", true, true},
      {"DEFLATE", false, true},
      {"identity", false, false},
      {"", false, false},
      {"gzip;q=0", true, true},  // quality values are not interpreted
  };
  for (const Case& c : cases) {
    const TZelEncodingChoice choice = TZelHTTPCompression::ChooseEncoding(c.header);
    EXPECT_EQ(choice.Gzip, c.gzip) << c.header;
    EXPECT_EQ(choice.Supported, c.supported) << c.header;
  }
}

TEST(CompressionTest, LevelsMapToZlib) {
  EXPECT_EQ(ZLibLevel(zcNone), 0);
  EXPECT_EQ(ZLibLevel(zcFastest), 1);
  EXPECT_EQ(ZLibLevel(zcDefault), -1);
  EXPECT_EQ(ZLibLevel(zcMax), 9);
  EXPECT_EQ(ZLibLevel(zcLevel1), 1);
  EXPECT_EQ(ZLibLevel(zcLevel9), 9);
}

TEST(CompressionTest, PublishedSettingsWithTheirDefaults) {
  TZelHTTPCompression compression;
  std::vector<std::string> names;
  for (const TPropInfo* p : compression.ClassInfo().Properties()) {
    names.push_back(p->Name);
    EXPECT_TRUE(p->Default && p->Get(compression) == *p->Default) << p->Name;  // starts at its default
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Level", "Enabled", "Options", "MinTextSize"}));

  // Settings read from a stored description arrive through the table's setters.
  const TClassInfo& info = compression.ClassInfo();
  info.FindProperty("Level")->Set(compression, TPropValue(int64_t{zcLevel5}));
  info.FindProperty("Options")->Set(compression, TPropValue(int64_t{1} << coTextFilesOnly));
  EXPECT_EQ(compression.Level(), zcLevel5);
  EXPECT_EQ(compression.Options(), TZelCompressionOptions{coTextFilesOnly});

  TZelHTTPCompression copy;
  copy.Assign(compression);
  EXPECT_EQ(copy.Level(), zcLevel5);
  EXPECT_EQ(copy.Options(), TZelCompressionOptions{coTextFilesOnly});
}

TEST(CompressionTest, CompressedTextDecompressesToTheInput) {
  const std::string text = SomeText(200000);
  for (TZCompressionLevel level : {zcFastest, zcDefault, zcMax, zcLevel5}) {
    TZelHTTPCompression compression;
    compression.SetLevel(level);
    for (int round = 0; round < 2; ++round) {  // the second round reuses the pool's streams
      TZelEncodedContent gz = compression.CompressText(kGzip, text);
      EXPECT_EQ(gz.Encoding, "gzip");
      const std::string gzBytes = ReadStream(*gz.Stream);
      EXPECT_EQ(gzBytes.substr(0, 2), "\x1f\x8b");
      EXPECT_EQ(Inflate(gzBytes, 31), text);

      TZelEncodedContent zl = compression.CompressText(kDeflate, text);
      EXPECT_EQ(zl.Encoding, "deflate");
      EXPECT_EQ(Inflate(ReadStream(*zl.Stream), 15), text);
    }
  }
  // Empty input and input zlib cannot shrink still make valid streams.
  EXPECT_EQ(Inflate(ZLibCompress("", true, 9), 31), "");
  const std::string noise = RandomBytes(300000, 1);
  EXPECT_EQ(Inflate(ZLibCompress(noise, false, 9), 15), noise);
}

// The deflate streams are shared by all threads: threads compressing different texts at once, more
// of them than the pool keeps, each get their own text back, round after round.
TEST(CompressionTest, ThreadsCompressingAtOnceEachGetTheirOwnText) {
  constexpr int kThreads = 12;
  std::vector<std::string> texts;
  for (int t = 0; t < kThreads; ++t) texts.push_back(SomeText(20000 + 997 * t) + std::to_string(t));
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        wrong[t] += Inflate(ZLibCompress(texts[t], t % 2 == 0, 6), t % 2 == 0 ? 31 : 15) != texts[t];
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

TEST(CompressionTest, NothingCompressedWithoutSupportOrWithLevelNone) {
  TZelHTTPCompression compression;
  TZelEncodedContent plain = compression.CompressText(kIdentity, "abc");
  EXPECT_EQ(plain.Encoding, "");
  EXPECT_EQ(ReadStream(*plain.Stream), "abc");

  compression.SetLevel(zcNone);
  EXPECT_FALSE(compression.Applies(kGzip));
  TZelEncodedContent none = compression.CompressText(kGzip, "abc");
  EXPECT_EQ(none.Encoding, "");
  EXPECT_EQ(ReadStream(*none.Stream), "abc");

  compression.SetLevel(zcMax);
  compression.SetEnabled(false);
  EXPECT_FALSE(compression.Applies(kGzip));
}

TEST(CompressionTest, RatioIsOneMinusAfterOverBefore) {
  {
    TZelHTTPCompression compression;
    EXPECT_EQ(compression.GetRatio(), 0.0);
    compression.CompressText(kGzip, "");  // nothing before, something after: the ratio stays
    EXPECT_GT(compression.BytesAfter(), 0);
    EXPECT_EQ(compression.GetRatio(), 0.0);
  }
  TZelHTTPCompression compression;
  compression.CompressText(kIdentity, std::string(1000, 'x'));
  EXPECT_EQ(compression.GetRatio(), 0.0);

  const std::string text = SomeText(5000);
  const int64_t compressed = compression.CompressText(kGzip, text).Stream->Size();
  EXPECT_EQ(compression.BytesBefore(), 6000);
  EXPECT_EQ(compression.BytesAfter(), 1000 + compressed);
  EXPECT_DOUBLE_EQ(compression.GetRatio(), 1.0 - double(1000 + compressed) / 6000.0);
}

class ResponseTest : public ::testing::Test {
 protected:
  void SetUp() override { request_.AcceptEncoding = "gzip, deflate"; }

  http::TIdHTTPRequestInfo request_;
  http::TIdHTTPResponseInfo response_;
  TZelHTTPCompression compression_;
};

TEST_F(ResponseTest, TextAtMinTextSizeStaysAsItIs) {
  response_.ContentText = SomeText(512);
  compression_.CompressResponse(request_, response_);
  EXPECT_EQ(response_.ContentText, SomeText(512));
  EXPECT_EQ(response_.ContentStream, nullptr);
  EXPECT_EQ(response_.ContentEncoding, "");
  EXPECT_EQ(compression_.BytesBefore(), 512);
  EXPECT_EQ(compression_.BytesAfter(), 512);

  // Characters, not bytes, are measured: 300 two-byte characters are below the limit.
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
  response_.ContentText = accented;
  compression_.CompressResponse(request_, response_);
  EXPECT_EQ(response_.ContentStream, nullptr);
}

TEST_F(ResponseTest, LongerTextBecomesACompressedStream) {
  const std::string text = SomeText(513);
  response_.ContentText = text;
  compression_.CompressResponse(request_, response_);
  ASSERT_NE(response_.ContentStream, nullptr);
  EXPECT_EQ(response_.ContentText, "");
  EXPECT_EQ(response_.ContentEncoding, "gzip");
  EXPECT_EQ(response_.ContentLength, response_.ContentStream->Size());
  EXPECT_EQ(Inflate(ReadStream(*response_.ContentStream), 31), text);
  EXPECT_EQ(compression_.BytesBefore(), 513);
}

// A four-byte character is two units of a browser string: 257 of them (1,028 bytes) pass the
// limit of 512, 256 do not; the count stops early but must not stop short.
TEST_F(ResponseTest, FourByteCharactersCountTwice) {
  for (const int count : {256, 257}) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xF0\x9F\x98\x80";
    http::TIdHTTPResponseInfo response;
    response.ContentText = text;
    compression_.CompressResponse(request_, response);
    EXPECT_EQ(response.ContentStream != nullptr, count == 257) << count;
  }
}

TEST_F(ResponseTest, LeftAloneWhenNotAcceptedOrNotWanted) {
  struct Case {
    const char* acceptEncoding;
    bool enabled;
    TZelCompressionOptions options;
  } cases[] = {
      {"identity", true, {coResponseText, coTextFilesOnly}},
      {"gzip", false, {coResponseText, coTextFilesOnly}},
      {"gzip", true, {coTextFilesOnly}},
  };
  for (const Case& c : cases) {
    TZelHTTPCompression compression;
    compression.SetEnabled(c.enabled);
    compression.SetOptions(c.options);
    request_.AcceptEncoding = c.acceptEncoding;
    http::TIdHTTPResponseInfo response;
    response.ContentText = SomeText(2000);
    compression.CompressResponse(request_, response);
    EXPECT_EQ(response.ContentText, SomeText(2000)) << c.acceptEncoding;
    EXPECT_EQ(response.ContentStream, nullptr);
    EXPECT_EQ(compression.BytesBefore(), 0);  // not counted either
  }

  // A response that already carries a stream keeps it; its text is counted as it is.
  response_.ContentText = SomeText(2000);
  response_.ContentStream = std::make_unique<http::TMemoryContentStream>(std::string("file"));
  compression_.CompressResponse(request_, response_);
  EXPECT_EQ(ReadStream(*response_.ContentStream), "file");
  EXPECT_EQ(response_.ContentEncoding, "");
  EXPECT_EQ(compression_.BytesAfter(), 2000);
}

class FileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) { return folder_.Write(name, bytes); }

  // The shared bytes behind a compressed file answer.
  const std::string* Open(const std::string& file, const TZelEncodingChoice& choice = kGzip) {
    TZelEncodedContent content = compression_.OpenFile(choice, file, "text/javascript");
    auto* memory = dynamic_cast<http::TMemoryContentStream*>(content.Stream.get());
    EXPECT_NE(memory, nullptr);
    streams_.push_back(std::move(content.Stream));  // keeps the bytes alive for address comparisons
    return memory ? &memory->Bytes() : nullptr;
  }

  test::TempFolder folder_;
  TZelHTTPCompression compression_;
  std::vector<std::unique_ptr<http::TContentStream>> streams_;
};

TEST_F(FileTest, TextFilesCompressedImagesSentAsTheyAre) {
  const std::string css = SomeText(4000);
  const std::string png = RandomBytes(3000, 2);
  TZelEncodedContent cssContent = compression_.OpenFile(kGzip, Write("a.css", css), "text/css");
  EXPECT_EQ(cssContent.Encoding, "gzip");
  EXPECT_EQ(Inflate(ReadStream(*cssContent.Stream), 31), css);

  TZelEncodedContent pngContent = compression_.OpenFile(kGzip, Write("a.png", png), "image/x-png");
  EXPECT_EQ(pngContent.Encoding, "");
  EXPECT_NE(dynamic_cast<http::TFileContentStream*>(pngContent.Stream.get()), nullptr);
  EXPECT_EQ(ReadStream(*pngContent.Stream), png);

  EXPECT_EQ(compression_.BytesBefore(), 7000);
  EXPECT_EQ(compression_.BytesAfter(), cssContent.Stream->Size() + 3000);

  compression_.SetOptions({coResponseText});
  EXPECT_EQ(compression_.OpenFile(kDeflate, Write("b.png", png), "image/x-png").Encoding, "deflate");
  compression_.SetLevel(zcNone);
  EXPECT_EQ(compression_.OpenFile(kGzip, Write("c.css", css), "text/css").Encoding, "");

  EXPECT_THROW(compression_.OpenFile(kGzip, folder_.Path() + "missing.css", "text/css"), std::exception);
  EXPECT_THROW(compression_.OpenFile(kIdentity, folder_.Path() + "missing.css", "text/css"), std::exception);
}

TEST_F(FileTest, CacheServesTheSameBytesUntilTheFileChanges) {
  const std::string file = Write("ext-all.js", SomeText(50000));
  const std::string* first = Open(file);
  EXPECT_EQ(Open(file), first);
  EXPECT_NE(Open(file, kDeflate), first);  // each encoding has its entry
  EXPECT_EQ(compression_.CachedFiles(), 2u);
  // Every answer counts as if compressed for it.
  EXPECT_EQ(compression_.BytesBefore(), 150000);

  Write("ext-all.js", SomeText(50001));  // new size
  const std::string* resized = Open(file);
  EXPECT_NE(resized, first);
  EXPECT_EQ(Inflate(*resized, 31), SomeText(50001));

  // Same size, new content and modification time.
  std::string changed = SomeText(50001);
  changed[0] = '#';
  Write("ext-all.js", changed);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  const std::string* touched = Open(file);
  EXPECT_NE(touched, resized);
  EXPECT_EQ(Inflate(*touched, 31), changed);
  EXPECT_EQ(compression_.CachedFiles(), 2u);  // the old versions were replaced
}

TEST_F(FileTest, CacheStaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
  // Incompressible files of 10000 bytes compress to a little more; two fit in 25000 bytes.
  compression_.SetCacheLimit(25000);
  const std::string a = Write("a.js", RandomBytes(10000, 10));
  const std::string b = Write("b.js", RandomBytes(10000, 11));
  const std::string c = Write("c.js", RandomBytes(10000, 12));
  const std::string* a1 = Open(a);
  const std::string* b1 = Open(b);
  EXPECT_EQ(Open(a), a1);  // a is now the most recently used
  Open(c);                 // b goes
  EXPECT_EQ(compression_.CachedFiles(), 2u);
  EXPECT_LE(compression_.CachedBytes(), 25000u);
  EXPECT_EQ(Open(a), a1);
  EXPECT_NE(Open(b), b1);

  // A file larger than the whole bound is sent as it is (see below).
  compression_.SetCacheLimit(5000);
  EXPECT_EQ(compression_.CachedFiles(), 0u);
  TZelEncodedContent big = compression_.OpenFile(kGzip, a, "text/javascript");
  EXPECT_EQ(big.Encoding, "");
  EXPECT_EQ(ReadStream(*big.Stream), RandomBytes(10000, 10));
  EXPECT_EQ(compression_.CachedBytes(), 0u);
}

// A file whose compressed form cannot be kept is never compressed whole again for each request:
// a file larger than the bound is streamed from disk as it is, and one whose compressed form turns
// out too large is compressed that once and then sent as it is until it changes.
TEST_F(FileTest, FilesTooLargeForTheCacheAreNotCompressedPerRequest) {
  compression_.SetCacheLimit(20000);
  const std::string text = SomeText(100000);  // compresses far below the bound, but is above it
  const std::string large = Write("large.js", text);
  for (int i = 0; i < 3; ++i) {
    TZelEncodedContent content = compression_.OpenFile(kGzip, large, "text/javascript");
    EXPECT_EQ(content.Encoding, "");
    EXPECT_NE(dynamic_cast<http::TFileContentStream*>(content.Stream.get()), nullptr);
    EXPECT_EQ(ReadStream(*content.Stream), text);
  }

  // Incompressible: 19900 bytes grow a little when compressed, beyond the bound with the entry.
  const std::string noise = RandomBytes(19900, 5);
  const std::string dense = Write("dense.js", noise);
  TZelEncodedContent first = compression_.OpenFile(kGzip, dense, "text/javascript");
  if (!first.Encoding.empty()) {
    EXPECT_EQ(Inflate(ReadStream(*first.Stream), 31), noise);
  }
  for (int i = 0; i < 3; ++i) {
    TZelEncodedContent again = compression_.OpenFile(kGzip, dense, "text/javascript");
    EXPECT_EQ(again.Encoding, "");
    EXPECT_EQ(ReadStream(*again.Stream), noise);
  }
  // Other files keep their place in the cache meanwhile.
  const std::string small = Write("small.js", SomeText(3000));
  const std::string* cached = Open(small);
  compression_.OpenFile(kGzip, dense, "text/javascript");
  compression_.OpenFile(kGzip, large, "text/javascript");
  EXPECT_EQ(Open(small), cached);

  // A changed version is tried again: now it compresses well and fits.
  Write("dense.js", SomeText(19900));
  fs::last_write_time(dense, fs::last_write_time(dense) + std::chrono::seconds(5));
  TZelEncodedContent changed = compression_.OpenFile(kGzip, dense, "text/javascript");
  EXPECT_EQ(changed.Encoding, "gzip");
  EXPECT_EQ(Inflate(ReadStream(*changed.Stream), 31), SomeText(19900));
  EXPECT_LE(compression_.CachedBytes(), 20000u);
}

// Concurrent first requests for one file: one thread compresses, the others get its result.
TEST_F(FileTest, ConcurrentFirstRequestsShareOneCompression) {
  const std::string file = Write("big.js", SomeText(2'000'000));
  constexpr int kThreads = 6;
  std::vector<std::unique_ptr<http::TContentStream>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { results[t] = compression_.OpenFile(kGzip, file, "text/javascript").Stream; });
  }
  for (auto& th : threads) th.join();
  const auto& first = dynamic_cast<http::TMemoryContentStream&>(*results[0]).Bytes();
  for (const auto& r : results) EXPECT_EQ(&dynamic_cast<http::TMemoryContentStream&>(*r).Bytes(), &first);
  EXPECT_EQ(Inflate(first, 31), SomeText(2'000'000));
  EXPECT_EQ(compression_.BytesBefore(), int64_t{kThreads} * 2'000'000);
}

// ---------------------------------------------------------------------------------------------
// Session responses compressed in pieces split at the session's ID

// A page as sessions get it: the same text around the session's ID in three places.
std::string Page(const std::string& id, size_t size = 12000) {
  const std::string body = SomeText(size);
  return "<link href=\"/cache/" + id + "/favicon.ico\">" + body.substr(0, size / 3) + "_S_ID=\"_S_ID=" + id +
         "\";" + body.substr(size / 3, size / 3) + "_ifrm_(\"FRM_" + id + "\");" + body.substr(2 * size / 3);
}

// Every text inflates back to itself whether its pieces were compressed now or taken from the cache
// (three rounds: a piece is kept once seen twice), for both wrappers and the levels that matter; the
// wrapper's header is the one zlib writes for that level. The cases run in order through one cache.
TEST(SegmentedCompressionTest, EveryTextInflatesToItself) {
  const std::string id = "Ab3dE-fGh1K";
  const std::string piece = SomeText(1000);
  const std::string noise = RandomBytes(5000, 3);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"page", Page(id)},
      {"no id", SomeText(3000)},
      {"empty", ""},
      {"tiny", "ab"},
      {"id alone", id},
      {"id first and last", id + piece + id},
      {"ids adjacent", piece + id + id + id + piece},
      {"repeated piece", piece + id + piece + id + piece},
      {"short pieces", SomeText(63) + id + SomeText(64) + id + SomeText(255) + id + SomeText(256)},
      {"noise between ids", noise + id + noise},  // zero bytes: pieces refer to nothing before them
      // The same piece after other text: it referred back to the first text, not to this one.
      {"piece after one text", SomeText(2000) + id + SomeText(1500)},
      {"same piece after another", std::string(2000, 'b') + id + SomeText(1500)},
      {"huge", Page(id, 300'000) + id + RandomBytes(100000, 4)},
  };
  for (const int level : {0, 1, 9, Z_DEFAULT_COMPRESSION}) {
    TZelSegmentCache cache;
    for (const Case& c : cases) {
      for (const bool gzip : {true, false}) {
        const std::string whole = ZLibCompress(c.text, gzip, level);
        for (int round = 0; round < 3; ++round) {
          const std::string split = ZLibCompressSplit(c.text, id, gzip, level, cache);
          EXPECT_EQ(Inflate(split, gzip ? 31 : 15), c.text) << c.name << " level " << level << " gzip " << gzip;
          const size_t headerSize = gzip ? 10 : 2;
          EXPECT_EQ(split.substr(0, headerSize), whole.substr(0, headerSize)) << c.name << " level " << level;
        }
      }
    }
  }
}

TEST(SegmentedCompressionTest, RecurringPiecesAreKeptOnceSeenTwice) {
  TZelSegmentCache cache;
  const std::string a = SomeText(2000);
  auto first = cache.Compressed(a, 9);
  EXPECT_EQ(cache.Count(), 0u);  // seen once: not kept
  auto second = cache.Compressed(a, 9);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Compressed(a, 9), second);  // taken from the cache, not compressed again
  EXPECT_EQ(first->Bytes, second->Bytes);

  // The level is part of the key.
  cache.Compressed(a, 1);
  auto fast = cache.Compressed(a, 1);
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_NE(cache.Compressed(a, 9), fast);

  // A piece of the same length but other content is not mistaken for a kept one.
  std::string other = a;
  other[1000] = '#';
  EXPECT_NE(cache.Compressed(other, 9)->Bytes, second->Bytes);
}

// The bound holds whatever comes, least recently used pieces go first, and a piece too large for
// the bound is never kept.
TEST(SegmentedCompressionTest, CacheStaysWithinItsBound) {
  constexpr size_t kLimit = 40000;
  TZelSegmentCache cache(kLimit);
  auto keep = [&](const std::string& piece) {
    cache.Compressed(piece, 9);
    return cache.Compressed(piece, 9);
  };
  const std::string a = SomeText(5000) + "a", b = SomeText(5000) + "b";
  auto keptA = keep(a);
  auto keptB = keep(b);
  EXPECT_EQ(cache.Count(), 2u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(cache.Compressed(a, 9), keptA);  // used all along: stays
    keep(SomeText(3000 + 37 * i));
    EXPECT_LE(cache.Bytes(), kLimit);
  }
  EXPECT_NE(cache.Compressed(b, 9), keptB);  // unused: pushed out

  const std::string large = SomeText(kLimit / 4);
  keep(large);
  EXPECT_NE(cache.Compressed(large, 9), cache.Compressed(large, 9));

  cache.SetLimit(0);
  EXPECT_EQ(cache.Bytes(), 0u);
  EXPECT_EQ(cache.Count(), 0u);
}

// A session's response split at its ID inflates to its text, and the totals count what was sent.
TEST_F(ResponseTest, SessionResponseSplitAtTheSessionId) {
  for (const char* encoding : {"gzip", "deflate"}) {
    TZelHTTPCompression compression;
    request_.AcceptEncoding = encoding;
    int64_t sent = 0, plain = 0;
    for (const std::string id : {"Qw3rTzU1oP", "Xy9aBcDeFg", "Hj2kLmNpQr"}) {
      http::TIdHTTPResponseInfo response;
      const std::string text = Page(id);
      response.ContentText = text;
      compression.CompressResponse(request_, response, id);
      ASSERT_NE(response.ContentStream, nullptr);
      EXPECT_EQ(response.ContentEncoding, encoding);
      EXPECT_EQ(Inflate(ReadStream(*response.ContentStream), std::string(encoding) == "gzip" ? 31 : 15), text);
      sent += response.ContentLength;
      plain += static_cast<int64_t>(text.size());
    }
    EXPECT_GT(compression.CachedSegments(), 0u);  // the shared parts of the second page were kept
    EXPECT_EQ(compression.BytesBefore(), plain);
    EXPECT_EQ(compression.BytesAfter(), sent);
  }
}

// Sessions' pages compressed at once on many threads through one cache, small enough that pieces
// are pushed out while other threads use them, each give back their own text.
TEST(SegmentedCompressionTest, ThreadsShareTheCache) {
  constexpr int kThreads = 8;
  TZelHTTPCompression compression;
  compression.SetSegmentCacheLimit(60000);
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 30; ++round) {
        const std::string id = "id" + std::to_string(t) + "x" + std::to_string(round);
        const std::string text = Page(id, 6000 + 1000 * ((t + round) % 5));
        TZelEncodedContent content = compression.CompressText(t % 2 ? kGzip : kDeflate, text, id);
        wrong[t] += Inflate(ReadStream(*content.Stream), t % 2 ? 31 : 15) != text;
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
  EXPECT_LE(compression.CachedSegmentBytes(), 60000u);
}

}  // namespace
}  // namespace zel
