// Folder rules of the server: combining a base folder with a relative setting, the folder macros
// ("[ext]/", "[zel]/", ...) that point into the framework installation folder, and path clean-up.
// The delimiter is "/"; settings written with "\" are accepted and normalised.
#pragma once

#include <string>
#include <string_view>

namespace zel {

constexpr char kPathDelim = '/';

std::string NormalizeDelimiters(std::string_view path);  // every "\" becomes "/"
std::string IncludeTrailingDelimiter(std::string_view path);
std::string ExcludeTrailingDelimiter(std::string_view path);

// Combines base with a relative path: empty gives base; "./x" gives base + x; each leading "../"
// removes one folder from base; a path starting with "/" is absolute and used unchanged; anything
// else is appended. The result ends with a delimiter when trailingDelimiter is set, else not.
std::string CombineFolder(std::string_view base, std::string_view path, bool trailingDelimiter);

// Resolves "." and ".." segments and doubled delimiters of an absolute path, keeping a trailing
// delimiter. ".." never climbs above "/".
std::string ExpandFileName(std::string_view absolutePath);

// True when path lies inside folder (folder itself included); both must be expanded absolute paths.
bool PathIsInside(std::string_view path, std::string_view folder);

// The framework installation folder with a trailing delimiter: $ZELGUI_HOME when set, else the
// folder the setup script fills. Read once.
const std::string& FrameworkInstallFolder();

// Resolves a root setting: starting with the tag (any case): install folder + folderName; ending
// with tag + delimiter: the text before the tag + folderName; otherwise the setting itself.
std::string ResolveFolderMacro(std::string_view setting, std::string_view tag, std::string_view folderName,
                               std::string_view installFolder);

// The folder of the running executable, with a trailing delimiter, and its file name.
std::string ExecutableFolder();
std::string ExecutableName();

bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
// Creates the folder and its missing parents; false when it could not.
bool ForceDirectories(const std::string& path);

}  // namespace zel
