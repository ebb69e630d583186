/*
 * Finds the content type of a file by its last extension. The constructor sends two constant
 * tables through Add, which brings each key to one form, and the lookup brings the extension to
 * the same form. Add takes no lock, so entries belong in the table before other threads look
 * things up.
 */
#include "server/zelGUIMime.h"

#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// Plain pointers to literals keep the tables constexpr; Add copies the texts into the map.
struct MimeEntry {
  const char* ext;
  const char* type;
};

// The usual web types. ".css" must be "text/css": browsers drop style sheets of other types.
constexpr MimeEntry kBuiltIn[] = {
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".html", "text/html"},
    {".htm", "text/html"},
    {".txt", "text/plain"},
    {".xml", "text/xml"},
    {".xsl", "text/xml"},
    {".rtf", "text/rtf"},
    {".png", "image/x-png"},
    {".gif", "image/gif"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".jpe", "image/jpeg"},
    {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".eot", "application/vnd.ms-fontobject"},
    {".pdf", "application/pdf"},
    {".zip", "application/x-zip-compressed"},
    {".gz", "application/x-gzip"},
    {".tar", "application/x-tar"},
    {".doc", "application/msword"},
    {".xls", "application/vnd.ms-excel"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".swf", "application/x-shockwave-flash"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/x-wav"},
    {".ogg", "audio/ogg"},
    {".mp4", "video/mpeg"},
    {".mpg", "video/mpeg"},
    {".mpeg", "video/mpeg"},
    {".avi", "video/x-msvideo"},
    {".mov", "video/quicktime"},
};

// The server's additions on top of the usual table.
constexpr MimeEntry kAdditions[] = {
    {"json", "application/json"},
    {"csv", "text/plain"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"manifest", "text/cache-manifest"},
    {"appcache", "text/cache-manifest"},
    {"m4v", "video/mp4"},
    {"webm", "video/webmedia"},
};

}  // namespace

TZelMimeTable::TZelMimeTable() {
  for (const auto& e : kBuiltIn) Add(e.ext, e.type);
  // Runs second, so an addition replaces a built-in entry of the same extension.
  for (const auto& e : kAdditions) Add(e.ext, e.type);
}

void TZelMimeTable::Add(std::string_view ext, std::string_view type) {
  std::string key = LowerCase(ext);
  // "JSON" and ".json" both end up as ".json". An empty ext becomes ".", which matches names
  // ending in a dot.
  if (key.empty() || key[0] != '.') key.insert(key.begin(), '.');
  types_[key] = std::string(type);
}

std::string TZelMimeTable::GetFileMIMEType(std::string_view fileName) const {
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder, so "/lib-4.2/readme" has no extension, while
  // "a.tar.gz" is looked up as ".gz".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return kDefaultType;
  auto it = types_.find(LowerCase(fileName.substr(dot)));
  return it == types_.end() ? kDefaultType : it->second;
}

}  // namespace zel
