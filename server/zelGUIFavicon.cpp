#include "server/zelGUIFavicon.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"
#include "server/zelLogger.h"

namespace zel {

namespace {

// The program's own 16 x 16 icon, the page's favicon when the server module names none: Linux
// programs carry no icon resource, so it is drawn here (a white "Z" on blue). Without any icon the
// browser would ask for /favicon.ico and log the miss.
std::string ProgramIcon() {
  constexpr int kSize = 16;
  constexpr auto word = &AppendLittleEndian;
  const uint32_t pixelBytes = kSize * kSize * 4, maskBytes = kSize * 4;
  std::string ico;
  word(ico, 0, 2), word(ico, 1, 2), word(ico, 1, 2);                  // an icon file with one image
  word(ico, kSize, 1), word(ico, kSize, 1), word(ico, 0, 2), word(ico, 1, 2), word(ico, 32, 2);
  word(ico, 40 + pixelBytes + maskBytes, 4), word(ico, 22, 4);        // its size and offset
  word(ico, 40, 4), word(ico, kSize, 4), word(ico, 2 * kSize, 4);     // bitmap header (height doubled)
  word(ico, 1, 2), word(ico, 32, 2), word(ico, 0, 4), word(ico, pixelBytes + maskBytes, 4);
  word(ico, 0, 4), word(ico, 0, 4), word(ico, 0, 4), word(ico, 0, 4);
  for (int row = kSize - 1; row >= 0; --row) {  // bottom-up rows, BGRA
    for (int col = 0; col < kSize; ++col) {
      const bool inZ = col >= 3 && col <= 12 && (row == 3 || row == 12 || row + col == 15);
      word(ico, inZ ? 0xFFFFFFFFu : 0xFFC06515u, 4);
    }
  }
  ico.append(maskBytes, '\0');  // every pixel drawn: the alpha channel decides
  return ico;
}

// Writes the icon as favicon.ico into the session's cache folder or the shared one when it is
// missing; returns the file's name and URL.
TZelCacheFile WriteFavicon(TZelGUIServerModule& module, const TZelCacheOwner& owner, bool shared) {
  TZelGUICacheFiles files(module);
  const TZelCacheFile file = files.NewCacheFileName(owner, shared, "ico", false, "", "favicon");
  if (files.BeginCacheWrite(file.FileName, shared, false)) {
    struct EndWrite {
      TZelGUICacheFiles& files;
      const TZelCacheFile& file;
      bool shared;
      ~EndWrite() { files.EndCacheWrite(file.FileName, shared); }
    } endWrite{files, file, shared};
    const std::string icon = FaviconBytes(module);
    std::ofstream out(file.FileName, std::ios::binary | std::ios::trunc);
    out.write(icon.data(), static_cast<std::streamsize>(icon.size()));
  }
  return file;
}

std::string LinkTo(const std::string& url) { return "<link REL=\"SHORTCUT ICON\" HREF=\"" + url + "\">"; }

}  // namespace

std::string FaviconBytes(const TZelGUIServerModule& module) {
  return module.Favicon().empty() ? ProgramIcon() : module.Favicon();
}

// The favicon is optional: a cache folder that cannot take it (read-only, full) costs the page its
// icon, never the page itself. The failure is logged.
std::string FaviconLink(TZelGUIServerModule& module, const TZelCacheOwner& owner) {
  if (!module.FaviconOptions().Contains(foVisible)) return {};
  try {
    if (module.FaviconOptions().Contains(foLocalCache)) {
      // The copy comes later; a module cache folder that cannot take it costs the page its link now.
      const std::string moduleCache = module.ModuleCachePath();
      if (::access(moduleCache.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("Cannot write to cache folder \"" + moduleCache + "\": " + std::strerror(errno));
      return LinkTo(TZelGUICacheFiles(module).SessionCacheUrl(owner) + kFaviconFileName);
    }
    const TZelCacheFile file = WriteFavicon(module, owner, true);
    return FileExists(file.FileName) ? LinkTo(file.Url) : std::string();
  } catch (const std::exception& e) {
    module.Log().Log("Favicon", e.what());
    return {};
  }
}

bool WriteSessionFavicon(TZelGUIServerModule& module, const std::string& sessionId) {
  const TZelFaviconOptions options = module.FaviconOptions();
  if (!options.Contains(foVisible) || !options.Contains(foLocalCache)) return false;
  try {
    return FileExists(WriteFavicon(module, TZelCacheOwner{sessionId}, false).FileName);
  } catch (const std::exception& e) {
    module.Log().Log("Favicon", e.what());
    return false;
  }
}

}  // namespace zel
