// Image lists: icons by index for buttons (and later tab sheets and menu items). The browser cannot
// read server memory, so each image is a file in the cache tree and the list hands out its URL.
// A shared list (the default) writes to the module's shared resources folder under a name derived
// from the content, so equal images of many sessions share one file; a list of its own writes
// 0.ico, 1.ico, ... to a new folder of its session, erased when the list goes while the session
// stays.
//
// The icon source is our own: TZelImageList stores its icons (ICO or PNG file bytes) in the
// published binary property ImageData, so a description carries them; code adds them with AddIcon.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/zelGUIClasses.h"

namespace zel {

enum TZelImageListFormat { ifIcon, ifPNG };

struct TNativeImageRecord {
  int ImageType = 5;       // 5: icon
  std::string FileName;    // without extension
  TColor TransparentColor = clNone;
};

// "__" + the 64-bit word sum (16 hex digits) + the index-mixed 32-bit sum (8 hex digits) of the
// content read as little-endian 8-byte words; bytes after the last whole word are ignored.
std::string ContentName(const std::string& content);
// The name of a graphic that could not be saved.
inline constexpr const char* kNilContentName = "__nil";

class TZelCustomImageList : public TZelComponent, public IZelImageSource {
 public:
  explicit TZelCustomImageList(TComponent* owner);
  ~TZelCustomImageList() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  int Width() const { return FWidth; }
  void SetWidth(int value) { FWidth = value; }
  int Height() const { return FHeight; }
  void SetHeight(int value) { FHeight = value; }
  bool Shared() const { return FShared; }
  void SetShared(bool value) { FShared = value; }
  TZelImageListFormat ImageFormat() const { return FImageFormat; }
  void SetImageFormat(TZelImageListFormat value) { FImageFormat = value; }
  int Count() const { return static_cast<int>(FImages.size()); }
  const std::vector<TNativeImageRecord>& Images() const { return FImages; }

  // Where this list's files live (both end with "/"); fixed on first use.
  const std::string& CachePath();
  const std::string& CacheURL();

  // Replaces the records with one icon per entry (ICO or PNG file bytes), each written to the cache.
  void LoadFrom(const std::vector<std::string>& icons);
  // Writes one icon for index and returns the file name chosen (content name or the index).
  std::string SaveImage(const std::string& icon, int index);
  // The URL of an image by ImageFormat; the blank image for an index out of range or a missing file.
  std::string GetImageURL(int index) override;
  std::string GetIconURL(int index);
  std::string GetPNGURL(int index);
  // The session's blank image.
  static std::string BlankImageURL();

 protected:
  std::vector<TNativeImageRecord> FImages;

 private:
  void ResolveCache();

  int FWidth = 16, FHeight = 16;
  bool FShared = true;
  TZelImageListFormat FImageFormat = ifIcon;
  bool FCacheResolved = false;
  std::string FCachePath, FCacheURL;
};

// The list of the descriptions: its icons are stored in ImageData (see AddIcon).
class TZelImageList : public TZelCustomImageList {
 public:
  explicit TZelImageList(TComponent* owner);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Appends an icon (ICO or PNG file bytes) and writes it to the cache.
  int AddIcon(const std::string& icon);
  void Clear();
  // The stored form: each icon as a 4-byte little-endian length and its bytes. Setting it loads
  // the icons; a truncated record is refused with EZelImageData.
  std::string ImageData() const;
  void SetImageData(const std::string& value);
  const std::vector<std::string>& Icons() const { return FIcons; }

 private:
  std::vector<std::string> FIcons;
};

class EZelImageData : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zel
