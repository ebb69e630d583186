/*
 * Turns icon bytes into files of the cache tree and hands out the URLs a browser fetches them by.
 * AddIcon and LoadFrom pass each icon to SaveImage, which picks a name, resolves the folder and
 * writes an .ico file; the name goes into FImages, and its position there is the index the URL
 * getters take. GetPNGURL derives a .png from the stored .ico when it is first asked for. The
 * folder is resolved once; with no server module nothing is written and the getters answer with
 * the blank image.
 */
#include "controls/zelImageList.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/components/ClassBuilder.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUICacheEraser.h"
#include "server/zelGUICacheFiles.h"
#include "server/zelGUIServer.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUISession.h"

namespace zel {
namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Builds the number from the last byte down: the bytes 10 27 (hex) give 0x27, then 0x2710, which
// is 10000. There is no range check, so callers must test the length first. The cast keeps bytes
// above 0x7F from being sign-extended where char is signed.
uint32_t ReadLE(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
uint32_t ReadBE32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
void PutBE32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The 24 bytes cover the signature, the first chunk's length and type, and the width and height
// that WrapPngAsIco reads at 16 and 20 without a check of its own.
bool IsPng(const std::string& data) { return data.size() >= 24 && data.compare(0, 8, kPngSignature, 8) == 0; }
// 22 bytes are the 6-byte header and one 16-byte directory entry, so FirstIcoImage may read up to
// there once this holds.
bool IsIco(const std::string& data) {
  return data.size() >= 22 && ReadLE(data, 0, 2) == 0 && ReadLE(data, 2, 2) == 1 && ReadLE(data, 4, 2) >= 1;
}

// An icon file holding one PNG image (browsers read PNG-compressed icons).
std::string WrapPngAsIco(const std::string& png) {
  const uint32_t w = ReadBE32(png, 16), h = ReadBE32(png, 20);
  std::string ico;
  AppendLittleEndian(ico, 0, 2);
  AppendLittleEndian(ico, 1, 2);
  AppendLittleEndian(ico, 1, 2);
  // A directory entry has one byte per dimension, and 0 stands for 256: a 48-pixel image stores
  // 48, a 256-pixel one 0.
  ico += static_cast<char>(w >= 256 ? 0 : w);
  ico += static_cast<char>(h >= 256 ? 0 : h);
  ico += '\0';  // no palette
  ico += '\0';
  AppendLittleEndian(ico, 1, 2);   // planes
  AppendLittleEndian(ico, 32, 2);  // bits per pixel
  AppendLittleEndian(ico, static_cast<uint32_t>(png.size()), 4);
  // The image data starts right after the header and the single entry: 6 + 16 = 22.
  AppendLittleEndian(ico, 22, 4);
  return ico + png;
}

// The bytes of the first image of an icon file, or empty when the directory is broken.
std::string FirstIcoImage(const std::string& ico) {
  if (!IsIco(ico)) return {};
  const uint32_t size = ReadLE(ico, 14, 4), offset = ReadLE(ico, 18, 4);
  // offset + size could wrap in 32 bits; testing the offset first lets the second test subtract
  // without going below zero.
  if (offset > ico.size() || size > ico.size() - offset) return {};
  return ico.substr(offset, size);
}

// The length counts the data alone, while the checksum covers type and data, hence the joined
// body. type must have at least four characters.
void PngChunk(std::string& out, const char* type, const std::string& data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBE32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A PNG of RGBA rows (top to bottom).
std::string EncodePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  std::string raw;
  raw.reserve((w * 4 + 1) * h);
  for (uint32_t y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(&rgba[y * w * 4]), w * 4);
  }
  // compressBound gives the worst-case size; compress2 then sets packedSize to the bytes really
  // used, and the resize below drops the unused tail from the IDAT data.
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                raw.size(), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  packed.resize(packedSize);
  std::string png(kPngSignature, 8);
  std::string ihdr;
  PutBE32(ihdr, w);
  PutBE32(ihdr, h);
  // 8 bits, RGBA, deflate, adaptive filtering, no interlace (the literal holds NULs: length given).
  ihdr.append("\x08\x06\x00\x00\x00", 5);
  PngChunk(png, "IHDR", ihdr);
  PngChunk(png, "IDAT", packed);
  PngChunk(png, "IEND", {});
  return png;
}

// The first image of an icon as PNG: a PNG-compressed icon as it is; a 32- or 24-bit bitmap icon
// converted (its AND mask makes the transparent pixels of a 24-bit one). Empty for other forms.
std::string IcoToPng(const std::string& ico) {
  const std::string image = FirstIcoImage(ico);
  if (IsPng(image)) return image;
  if (image.size() < 40 || ReadLE(image, 0, 4) < 40) return {};
  const uint32_t header = ReadLE(image, 0, 4);
  const int32_t w = static_cast<int32_t>(ReadLE(image, 4, 4));
  const int32_t h2 = static_cast<int32_t>(ReadLE(image, 8, 4));  // colour rows + mask rows
  const uint32_t bpp = ReadLE(image, 14, 2), compression = ReadLE(image, 16, 4);
  // The limits also keep the sizes below within 32 bits: at most 1024 x 1024 x 4 bytes of output.
  // A top-down bitmap has a negative height and is turned down here.
  if (w <= 0 || w > 1024 || h2 <= 0 || h2 > 2048 || compression != 0 || (bpp != 32 && bpp != 24)) return {};
  // A 32-pixel icon stores 64 as its height, which gives h = 32.
  const uint32_t uw = static_cast<uint32_t>(w), h = static_cast<uint32_t>(h2) / 2;
  // Rows are padded to whole 4-byte units. At 17 pixels and 24 bits, (408 + 31) / 32 is 13 units,
  // so 52 bytes hold 51 bytes of colour; the mask row, one bit per pixel, takes 4 bytes.
  const size_t rowBytes = ((uw * bpp + 31) / 32) * 4, maskRow = ((uw + 31) / 32) * 4;
  const size_t pixels = header, mask = pixels + rowBytes * h;
  // The mask is required only for 24 bits, since a 32-bit image brings its own alpha and its mask
  // is not read.
  if (mask + (bpp == 24 ? maskRow * h : 0) > image.size()) return {};
  std::vector<uint8_t> rgba(uw * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    const size_t src = pixels + rowBytes * (h - 1 - y);  // bitmaps run bottom-up
    for (uint32_t x = 0; x < uw; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(image.data()) + src + x * (bpp / 8);
      uint8_t* d = &rgba[(y * uw + x) * 4];
      d[0] = p[2];
      d[1] = p[1];
      d[2] = p[0];
      if (bpp == 32) {
        d[3] = p[3];
      } else {
        // Mask bits run from the high bit down: pixel 10 is in byte 1, shifted by 7 - 2 = 5. A set
        // bit means transparent, so alpha becomes 0.
        const uint8_t bits = static_cast<uint8_t>(image[mask + maskRow * (h - 1 - y) + x / 8]);
        d[3] = (bits >> (7 - x % 8)) & 1 ? 0 : 255;
      }
    }
  }
  return EncodePng(uw, h, rgba);
}

bool WriteBytes(const std::string& fileName, const std::string& data) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes data under the cache-file register: a shared file once for all sessions.
void WriteCacheFile(TZelGUICacheFiles& files, const std::string& fileName, bool shared, const std::string& data) {
  // A refused write leaves the file as it is. After a granted one EndCacheWrite has to follow on
  // both paths, the exception path included.
  if (!files.BeginCacheWrite(fileName, shared, true)) return;
  try {
    WriteBytes(fileName, data);
  } catch (...) {
    files.EndCacheWrite(fileName, shared);
    throw;
  }
  files.EndCacheWrite(fileName, shared);
}

TZelCacheOwner CurrentCacheOwner() {
  TExtThread* session = CurrentSession();
  if (!session) return {};
  return {session->FSessionId, session->FBaseURL.empty() ? std::string("/") : session->FBaseURL};
}

}  // namespace

// The plain sum ignores the order of the words, so the second sum mixes in the index: the words 1,
// 2 give the sums 3 and 5, while 2, 1 give 3 and 3.
std::string ContentName(const std::string& content) {
  uint64_t s64 = 0;
  uint32_t s32 = 0;
  const size_t words = content.size() / 8;
  for (size_t i = 0; i < words; ++i) {
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | static_cast<uint8_t>(content[i * 8 + b]);
    s64 += word;
    const uint32_t index = static_cast<uint32_t>(i);
    s32 += (index ^ static_cast<uint32_t>(word)) + (index ^ static_cast<uint32_t>(word >> 32));
  }
  char text[27];
  std::snprintf(text, sizeof text, "__%016llX%08X", static_cast<unsigned long long>(s64), s32);
  return text;
}

// ============================================================================ TZelCustomImageList

TZelCustomImageList::TZelCustomImageList(TComponent* owner) : TZelComponent(owner) {}

TZelCustomImageList::~TZelCustomImageList() {
  // A folder of its own goes with the list while the session goes on (a terminating session's
  // whole folder is erased anyway).
  if (FShared || !FCacheResolved || FCachePath.empty()) return;
  auto* session = dynamic_cast<TZelGUISession*>(CurrentSession());
  if (session && session->IsTerminating()) return;
  TZelGUIServerModule* module = ServerModule();
  if (module && module->SessionManager()) module->SessionManager()->CacheEraser().EraseFolder(FCachePath);
}

void TZelCustomImageList::ResolveCache() {
  if (FCacheResolved) return;
  TZelGUIServerModule* module = ServerModule();
  if (!module) return;  // no cache tree: every URL is the blank image
  // Set only once a module exists, so a call made before that is tried again later. From then on
  // the folder stays the same, whatever FShared is changed to.
  FCacheResolved = true;
  const TZelCacheOwner owner = CurrentCacheOwner();
  if (FShared) {
    FCachePath = module->ResourceCachePath();
    FCacheURL = module->CacheFiles().ResourceCacheUrl(owner);
    ForceDirectories(FCachePath);
  } else {
    const TZelCacheFolder folder = module->CacheFiles().NewCacheFolder(owner);
    FCachePath = folder.Folder;
    FCacheURL = folder.Url;
  }
}

const std::string& TZelCustomImageList::CachePath() {
  ResolveCache();
  return FCachePath;
}

const std::string& TZelCustomImageList::CacheURL() {
  ResolveCache();
  return FCacheURL;
}

std::string TZelCustomImageList::BlankImageURL() {
  TExtThread* session = CurrentSession();
  std::string base = session && !session->FBaseURL.empty() ? session->FBaseURL : std::string("/");
  if (base.back() != '/') base += '/';
  TZelGUIServerModule* module = ServerModule();
  std::string ext = module ? module->ExtURLPrefix() : std::string();
  // base already ends in a slash, so the prefix gives up its own: "/app" and "/ext/" join to
  // "/app/ext/" before the image path.
  if (!ext.empty() && ext.front() == '/') ext.erase(0, 1);
  return base + ext + "resources/themes/images/gray/tree/s.gif";
}

void TZelCustomImageList::LoadFrom(const std::vector<std::string>& icons) {
  FImages.clear();
  for (size_t i = 0; i < icons.size(); ++i) {
    TNativeImageRecord record;
    record.FileName = SaveImage(icons[i], static_cast<int>(i));
    FImages.push_back(std::move(record));
  }
}

std::string TZelCustomImageList::SaveImage(const std::string& icon, int index) {
  // A shared folder needs names that fit every session, so the content supplies them; in a folder
  // of its own the index is enough. The name is returned even when nothing could be written, and
  // the URL getters then find no file.
  const std::string name = FShared ? ContentName(icon) : std::to_string(index);
  ResolveCache();
  TZelGUIServerModule* module = ServerModule();
  if (module && !FCachePath.empty())
    WriteCacheFile(module->CacheFiles(), FCachePath + name + ".ico", FShared, icon);
  return name;
}

std::string TZelCustomImageList::GetImageURL(int index) {
  return FImageFormat == ifPNG ? GetPNGURL(index) : GetIconURL(index);
}

std::string TZelCustomImageList::GetIconURL(int index) {
  if (index < 0 || index >= Count()) return BlankImageURL();
  const std::string& name = FImages[static_cast<size_t>(index)].FileName;
  // CachePath() is called for its effect too: it resolves the folder before FCachePath and
  // FCacheURL are used.
  if (CachePath().empty() || !FileExists(FCachePath + name + ".ico")) return BlankImageURL();
  return FCacheURL + name + ".ico";
}

std::string TZelCustomImageList::GetPNGURL(int index) {
  if (index < 0 || index >= Count()) return BlankImageURL();
  const std::string& name = FImages[static_cast<size_t>(index)].FileName;
  if (CachePath().empty()) return BlankImageURL();
  const std::string png = FCachePath + name + ".png";
  // The conversion runs only while no .png exists. A form IcoToPng cannot read yields no data and
  // no file, so the last test answers with the blank image.
  if (!FileExists(png)) {
    const std::string ico = FCachePath + name + ".ico";
    if (!FileExists(ico)) return BlankImageURL();
    const std::string data = IcoToPng(ReadBytes(ico));
    if (!data.empty()) WriteCacheFile(ServerModule()->CacheFiles(), png, FShared, data);
  }
  return FileExists(png) ? FCacheURL + name + ".png" : BlankImageURL();
}

const TClassInfo& TZelCustomImageList::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelCustomImageList>("TZelCustomImageList", TZelComponent::StaticClassInfo())
          .Integer("Width", &TZelCustomImageList::Width, &TZelCustomImageList::SetWidth, 16)
          .Integer("Height", &TZelCustomImageList::Height, &TZelCustomImageList::SetHeight, 16)
          .Bool("Shared", &TZelCustomImageList::Shared, &TZelCustomImageList::SetShared, true)
          .Enum("ImageFormat", &TZelCustomImageList::ImageFormat, &TZelCustomImageList::SetImageFormat, ifIcon,
                {"ifIcon", "ifPNG"})
          .Build();
  return info;
}

// ================================================================================== TZelImageList

TZelImageList::TZelImageList(TComponent* owner) : TZelCustomImageList(owner) {}

// A PNG is wrapped first, so FIcons holds icon files only. Other input is refused before either
// vector changes. The index is taken before the push, so it is the new icon's position and, in an
// unshared list, its file name.
int TZelImageList::AddIcon(const std::string& icon) {
  std::string ico;
  if (IsPng(icon))
    ico = WrapPngAsIco(icon);
  else if (IsIco(icon))
    ico = icon;
  else
    throw EZelImageData("Image list \"" + Name() + "\": an icon must be an ICO or PNG file");
  const int index = Count();
  FIcons.push_back(ico);
  TNativeImageRecord record;
  record.FileName = SaveImage(ico, index);
  FImages.push_back(std::move(record));
  return index;
}

void TZelImageList::Clear() {
  FIcons.clear();
  FImages.clear();
}

std::string TZelImageList::ImageData() const {
  std::string data;
  for (const std::string& icon : FIcons) {
    AppendLittleEndian(data, static_cast<uint32_t>(icon.size()), 4);
    data += icon;
  }
  return data;
}

void TZelImageList::SetImageData(const std::string& value) {
  // All records are cut out before Clear runs, so truncated data throws with the old icons still
  // in place. A first record of 5 bytes moves at from 0 to 4 and then to 9; an empty value just
  // clears the list.
  std::vector<std::string> icons;
  for (size_t at = 0; at < value.size();) {
    if (value.size() - at < 4) throw EZelImageData("Image list \"" + Name() + "\": truncated image data");
    const uint32_t size = ReadLE(value, at, 4);
    at += 4;
    if (size > value.size() - at) throw EZelImageData("Image list \"" + Name() + "\": truncated image data");
    icons.push_back(value.substr(at, size));
    at += size;
  }
  Clear();
  for (const std::string& icon : icons) AddIcon(icon);
}

const TClassInfo& TZelImageList::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelImageList>("TZelImageList", TZelCustomImageList::StaticClassInfo())
          .Binary("ImageData", &TZelImageList::ImageData, &TZelImageList::SetImageData)
          .Build();
  return info;
}

}  // namespace zel
