// Folder rules of the server: combining a base folder with a relative setting, the folder macros
// ("[ext]/", "[zel]/", ...) that point into the framework installation folder. General path rules
// are in platform/core/Paths.h.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Paths.h"

namespace zel {

// Combines base with a relative path: empty gives base; "./x" gives base + x; each leading "../"
// removes one folder from base; a path starting with "/" is absolute and used unchanged; anything
// else is appended. The result ends with a delimiter when trailingDelimiter is set, else not.
std::string CombineFolder(std::string_view base, std::string_view path, bool trailingDelimiter);

// The framework installation folder with a trailing delimiter: $ZELGUI_HOME when set, else the
// folder the setup script fills. Read once.
const std::string& FrameworkInstallFolder();

// Resolves a root setting: starting with the tag (any case): install folder + folderName; ending
// with tag + delimiter: the text before the tag + folderName; otherwise the setting itself.
std::string ResolveFolderMacro(std::string_view setting, std::string_view tag, std::string_view folderName,
                               std::string_view installFolder);

}  // namespace zel
