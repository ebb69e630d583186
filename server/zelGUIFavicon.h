// The page's favicon: the server module's icon, else the program's own, stored as favicon.ico in the
// shared resources folder (written once for all sessions) or in each session's cache folder
// (option foLocalCache). A session's copy is written when its browser first asks for it, not when
// the session starts: the page links it from the start, and only a browser ever fetches it.
#pragma once

#include <string>

#include "server/zelGUICacheFiles.h"

namespace zel {

class TZelGUIServerModule;

inline constexpr const char* kFaviconFileName = "favicon.ico";

// The icon file's bytes: the module's Favicon, else the program's 16 x 16 icon.
std::string FaviconBytes(const TZelGUIServerModule& module);

// The page's link element to the favicon; empty without foVisible or when the shared copy cannot
// be written (logged under "Favicon"). Writes the shared copy when it is missing.
std::string FaviconLink(TZelGUIServerModule& module, const TZelCacheOwner& owner);

// Writes the session's own favicon.ico (foVisible and foLocalCache) when it is missing, making the
// session's cache folder when needed; true when the file exists afterwards. The caller makes sure
// the session lives, so that its folder is erased with it.
bool WriteSessionFavicon(TZelGUIServerModule& module, const std::string& sessionId);

}  // namespace zel
