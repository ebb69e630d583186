// Image lists: content names, icon files in the shared resources or a folder of the list's own,
// their URLs (blank image out of range), PNG files made from icons, and a button's icon.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "components/zelGUIRenderRoot.h"
#include "controls/zelButton.h"
#include "controls/zelImageList.h"
#include "jsmodel/ExtThread.h"
#include "tests/jsmodel/NodeCheck.h"
#include "tests/server/ServerTestModule.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

// Exercises image lists against a started test server: TinyIcon builds icon bytes, a list takes
// them in, and the tests compare the files on disk and the URLs with names worked out from the
// same bytes. Icons of a shared list are filed by content in the module's resource folder, so two
// sessions meet in one file, while an unshared list files by index in a folder under its session.
// PNG output is read back by DecodePng, which walks the chunks itself and leaves only inflating
// and the CRC to zlib. The fixture's SetUp supplies the session values that the expected paths and
// URLs depend on.
void PutLE(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 2 x 2 icon of 32-bit pixels; seed varies the colours (and so the content name).
std::string TinyIcon(uint8_t seed) {
  // The bitmap comes first because the icon's directory entry needs its size: 40 header bytes, 16
  // of pixels and 8 of mask make 64.
  std::string dib;
  PutLE(dib, 40, 4);
  PutLE(dib, 2, 4);
  PutLE(dib, 4, 4);  // colour and mask rows
  PutLE(dib, 1, 2);
  PutLE(dib, 32, 2);
  PutLE(dib, 0, 4);
  PutLE(dib, 0, 4);
  PutLE(dib, 0, 4);
  PutLE(dib, 0, 4);
  PutLE(dib, 0, 4);
  PutLE(dib, 0, 4);
  // The index is ORed in, not added, so it counts up only where the seed's two low bits are clear:
  // seed 8 gives blues 8, 9, 10, 11, but seed 1 gives 1, 1, 3, 3.
  for (int i = 0; i < 4; ++i) PutLE(dib, 0xFF000000u | (seed * 0x10101u) | static_cast<uint32_t>(i), 4);
  // Two mask bits a row, padded to the 4 bytes that bitmap rows are aligned to.
  PutLE(dib, 0, 4);  // mask rows
  PutLE(dib, 0, 4);
  std::string ico;
  PutLE(ico, 0, 2);
  PutLE(ico, 1, 2);
  PutLE(ico, 1, 2);
  ico += std::string("\x02\x02\x00\x00", 4);
  PutLE(ico, 1, 2);
  PutLE(ico, 32, 2);
  PutLE(ico, static_cast<uint32_t>(dib.size()), 4);
  // Offset of the bitmap: 6 bytes of file header plus one 16-byte directory entry.
  PutLE(ico, 22, 4);
  return ico + dib;
}

// A file that cannot be opened reads as an empty string, so a caller must compare the content or
// check its size.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The caller guarantees four bytes at `at`. Without the cast a byte such as 0x89 could be
// sign-extended and overwrite the higher bits.
uint32_t BE32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

// What a PNG decoder reads from a file: the header fields and the unfiltered pixel rows. Every
// chunk's length and CRC are checked; a fault is named in Error.
struct DecodedPng {
  std::string Error;
  uint32_t Width = 0, Height = 0;
  std::string Header;  // bit depth, colour type, compression, filter, interlace
  std::string Pixels;  // RGBA rows, top to bottom
};

DecodedPng Fault(std::string error) {
  DecodedPng out;
  out.Error = std::move(error);
  return out;
}

DecodedPng DecodePng(const std::string& png) {
  DecodedPng out;
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return Fault("signature");
  std::string idat;
  bool ended = false;
  for (size_t at = 8; !ended;) {
    // Length, type and CRC take 12 bytes even in an empty chunk. `at` never passes the end, so the
    // subtraction cannot wrap, and a file without IEND ends up here with 0 bytes left.
    if (png.size() - at < 12) return Fault("truncated chunk at " + std::to_string(at));
    const uint32_t length = BE32(png, at);
    // Compared by subtraction, so a huge length cannot overflow a sum and slip through.
    if (length > png.size() - at - 12) return Fault("chunk length past the end at " + std::to_string(at));
    const std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, length);
    const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    // The CRC covers the type and the data but not the length field, hence length + 4 bytes from
    // at + 4.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, typeAndData, length + 4));
    if (crc != BE32(png, at + 8 + length)) return Fault(type + " CRC");
    if (type == "IHDR") {
      if (length != 13) return Fault("IHDR length " + std::to_string(length));
      out.Width = BE32(data, 0);
      out.Height = BE32(data, 4);
      out.Header = data.substr(8);
    } else if (type == "IDAT") {
      idat += data;
    }
    ended = type == "IEND";
    at += 12 + length;
    if (ended && at != png.size()) return Fault("bytes after IEND");
  }
  // Also catches a file without IHDR, whose sizes are still 0. The upper bound keeps the row
  // buffer below about 4.2 MB.
  if (out.Width == 0 || out.Height == 0 || out.Width > 1024 || out.Height > 1024) return Fault("image size");
  // Each row is one filter byte plus 4 bytes a pixel: 2 x 2 pixels need 9 * 2 = 18 bytes.
  std::string raw((out.Width * 4 + 1) * out.Height, '\0');
  uLongf rawSize = raw.size();
  // The buffer has exactly the expected size: longer data makes uncompress fail, and shorter data
  // shows in rawSize.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                 idat.size()) != Z_OK ||
      rawSize != raw.size())
    return Fault("IDAT does not inflate to the rows");
  for (uint32_t y = 0; y < out.Height; ++y) {
    const size_t row = y * (out.Width * 4 + 1);
    // Only filter 0 is accepted, since the bytes are then the pixels themselves and need no
    // reconstruction.
    if (raw[row] != 0) return Fault("row filter " + std::to_string(raw[row]));
    out.Pixels += raw.substr(row + 1, out.Width * 4);
  }
  return out;
}

class ImageListTest : public ServerFixture {
 protected:
  void SetUp() override {
    Start("  Enabled = False\n", false);
    session.FSessionId = "SESSIONA";
    session.FBaseURL = "/";
    session.FParams = {"SCRIPT_NAME=/app"};
  }
  std::string Blank() const { return TZelCustomImageList::BlankImageURL(); }

  TExtThread session;
  // Declared before `scope`, which is given its address, so the session is built first and
  // destroyed last.
  TSessionScope scope{&session};
};

// Contents with NUL bytes are given an explicit length, or the literal would end at the first NUL.
// In the last case the first sixteen digits equal the sum of both words, 1 + 2^32 =
// 0x0000000100000001.
TEST(ContentNameTest, SumsOfLittleEndianWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "__000000000000000000000000"},
      {std::string("\x01\0\0\0\0\0\0\0", 8), "__000000000000000100000001"},
      {std::string("\x01\0\0\0\0\0\0\0\xFF", 9), "__000000000000000100000001"},  // the tail is ignored
      // words 1 and 2^32: S32 = (0^1)+(0^0) + (1^0)+(1^1) = 2
      {std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 16), "__000000010000000100000002"},
  };
  for (const auto& [content, name] : cases) EXPECT_EQ(ContentName(content), name);
}

// The same icon sits at index 1 in one list and at index 0 in the other, so equal names and URLs
// show that neither index nor session enters them.
TEST_F(ImageListTest, SharedListsOfTwoSessionsShareFilesAndURLs) {
  TComponent owner;
  auto& first = NewComponent<TZelImageList>(owner);
  first.AddIcon(TinyIcon(1));
  first.AddIcon(TinyIcon(2));
  const std::string url = first.GetImageURL(1);

  TExtThread other;
  other.FSessionId = "SESSIONB";
  other.FBaseURL = "/";
  TSessionScope otherScope(&other);
  auto& second = NewComponent<TZelImageList>(owner);
  second.LoadFrom({TinyIcon(2)});
  EXPECT_EQ(second.Images()[0].FileName, first.Images()[1].FileName);
  EXPECT_EQ(second.GetImageURL(0), url);
  EXPECT_EQ(url, "/cache/" + module_->ModuleCacheName() + "/res/" + ContentName(TinyIcon(2)) + ".ico");
  EXPECT_EQ(ReadFile(module_->ResourceCachePath() + ContentName(TinyIcon(2)) + ".ico"), TinyIcon(2));
  // Out of range: the blank image.
  EXPECT_EQ(second.GetImageURL(1), Blank());
  EXPECT_EQ(second.GetImageURL(-1), Blank());
  EXPECT_NE(Blank().find("resources/themes/images/gray/tree/s.gif"), std::string::npos);
}

TEST_F(ImageListTest, AListOfItsOwnNamesFilesByIndexInItsOwnFolder) {
  TComponent owner;
  auto& list = NewComponent<TZelImageList>(owner);
  list.SetShared(false);
  // The same icon twice still gives two files, because here the name comes from the index and not
  // from the content.
  list.AddIcon(TinyIcon(1));
  list.AddIcon(TinyIcon(1));
  const std::string folder = list.CachePath();
  EXPECT_NE(folder.find("/SESSIONA/"), std::string::npos) << folder;
  EXPECT_TRUE(fs::exists(folder + "0.ico"));
  EXPECT_TRUE(fs::exists(folder + "1.ico"));
  EXPECT_EQ(list.GetImageURL(1), list.CacheURL() + "1.ico");
}

TEST_F(ImageListTest, AListOfItsOwnTakesItsFolderAlongWhenItGoesSharedFilesStay) {
  TComponent owner;
  auto& own = NewComponent<TZelImageList>(owner);
  own.SetShared(false);
  own.AddIcon(TinyIcon(3));
  auto& shared = NewComponent<TZelImageList>(owner);
  shared.AddIcon(TinyIcon(4));
  // Both paths are taken while the lists still exist, as the references dangle after
  // FreeComponent.
  const std::string folder = own.CachePath();
  const std::string sharedFile = module_->ResourceCachePath() + ContentName(TinyIcon(4)) + ".ico";
  ASSERT_TRUE(fs::exists(folder + "0.ico"));
  ASSERT_TRUE(fs::exists(sharedFile));
  FreeComponent(&own);
  FreeComponent(&shared);
  // The cache eraser removes the folder in the background.
  for (int i = 0; i < 1000 && fs::exists(folder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait gives up after 1000 rounds of 10 ms, so a folder that stays fails here after about 10
  // s.
  EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_TRUE(fs::exists(sharedFile));  // other sessions may show it
}

TEST_F(ImageListTest, PNGFormatWritesThePNGOnFirstRequestAndReusesIt) {
  TComponent owner;
  auto& list = NewComponent<TZelImageList>(owner);
  list.SetImageFormat(ifPNG);
  list.AddIcon(TinyIcon(8));
  const std::string png = module_->ResourceCachePath() + ContentName(TinyIcon(8)) + ".png";
  // The name depends only on the content, so a file from earlier could already be there; without
  // it the request has to write one.
  fs::remove(png);
  const std::string url = list.GetImageURL(0);
  EXPECT_EQ(url.substr(url.size() - 4), ".png");
  const std::string data = ReadFile(png);
  ASSERT_GE(data.size(), 8u);
  EXPECT_EQ(data.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // A decoder reads it whole: an 8-bit RGBA header, and the bitmap's bottom-up rows turned over
  // with each BGRA pixel as RGBA (pixel i of TinyIcon(8) is 0xFF080808 + i: blue 8 + i).
  const DecodedPng decoded = DecodePng(data);
  // A fault leaves the other fields at their defaults, so the checks below mean something only
  // without one.
  ASSERT_EQ(decoded.Error, "");
  EXPECT_EQ(decoded.Width, 2u);
  EXPECT_EQ(decoded.Height, 2u);
  EXPECT_EQ(decoded.Header, std::string("\x08\x06\x00\x00\x00", 5));
  // Pixels 2 and 3 lead, being the top row: 0xFF08080A is stored as 0A 08 08 FF and comes out as
  // 08 08 0A FF.
  const std::string expected = std::string("\x08\x08\x0A\xFF\x08\x08\x0B\xFF", 8) +
                               std::string("\x08\x08\x08\xFF\x08\x08\x09\xFF", 8);
  EXPECT_EQ(decoded.Pixels, expected);
  // An unchanged time after the second request shows that the file was not written again.
  const auto written = fs::last_write_time(png);
  EXPECT_EQ(list.GetImageURL(0), url);
  EXPECT_EQ(fs::last_write_time(png), written);
}

TEST_F(ImageListTest, StoredImageDataRoundTripsAndRefusesTruncation) {
  TComponent owner;
  auto& list = NewComponent<TZelImageList>(owner);
  list.AddIcon(TinyIcon(4));
  list.AddIcon(TinyIcon(5));
  auto& copy = NewComponent<TZelImageList>(owner);
  copy.SetImageData(list.ImageData());
  EXPECT_EQ(copy.Icons(), list.Icons());
  EXPECT_EQ(copy.GetImageURL(1), list.GetImageURL(1));
  const std::string data = list.ImageData();
  // Losing just the last byte must be refused with an exception, not read as a shorter list.
  EXPECT_THROW(copy.SetImageData(data.substr(0, data.size() - 1)), EZelImageData);
  EXPECT_THROW(copy.AddIcon("not an icon"), EZelImageData);
}

TEST_F(ImageListTest, ButtonShowsTheIconOfItsIndexAndSendsAChangedOne) {
  TComponent owner;
  auto& form = NewComponent<TZelRenderRoot>(owner);
  form.SetName("Form1");
  auto& list = NewComponent<TZelImageList>(form);
  list.SetName("Images");
  list.AddIcon(TinyIcon(6));
  list.AddIcon(TinyIcon(7));
  auto& button = NewComponent<TZelButton>(form);
  button.SetName("Button1");
  button.SetParent(&form);
  button.SetImages(&list);
  button.SetImageIndex(0);
  button.SetCaption("");
  RenderForm(form);
  const std::string first = session.CleanResponse();
  ExpectValidJS(first);
  EXPECT_NE(first.find("iconCls:\"x-zel-btn-icon-notext\",icon:\"" + list.GetImageURL(0) + "\""), std::string::npos)
      << first;
  // Emptied so that the second search sees only what the Ajax pass sends. The bounds are
  // snapshotted before the index changes.
  session.Response.Clear();
  session.FIsAjax = true;
  form.SnapshotBounds();
  button.SetImageIndex(1);
  RenderForm(form);
  const std::string later = session.CleanResponse();
  ExpectValidJS(later);
  EXPECT_NE(later.find(".setIcon(\"" + list.GetImageURL(1) + "\");"), std::string::npos) << later;
  // The list goes: the button forgets it.
  FreeComponent(&list);
  // The button outlives the list here, so a pointer it kept would dangle.
  EXPECT_EQ(button.Images(), nullptr);
}

}  // namespace
}  // namespace zel::test
