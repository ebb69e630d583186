// File-system paths: the "/" delimiter rules, clean-up of absolute paths, containment checks and
// the few file facts the server needs. Settings written with "\" are accepted and normalised.
#pragma once

#include <string>
#include <string_view>

namespace zel {

constexpr char kPathDelim = '/';

std::string NormalizeDelimiters(std::string_view path);  // every "\" becomes "/"
std::string IncludeTrailingDelimiter(std::string_view path);
std::string ExcludeTrailingDelimiter(std::string_view path);

// Resolves "." and ".." segments and doubled delimiters of an absolute path, keeping a trailing
// delimiter. ".." never climbs above "/".
std::string ExpandFileName(std::string_view absolutePath);

// The path with every symbolic link, "." and ".." resolved by the file system; empty when it does
// not exist (or cannot be reached).
std::string RealPath(const std::string& path);

// True when path lies inside folder (folder itself included); both must be expanded absolute paths.
bool PathIsInside(std::string_view path, std::string_view folder);

// The folder of the running executable, with a trailing delimiter, and its file name.
std::string ExecutableFolder();
std::string ExecutableName();

// The extension of the path's file name with its dot (".gz" of "a.tar.gz"); empty when it has none.
std::string ExtractFileExt(std::string_view path);

// True for the extension (with its dot, any case) of a file the server never hands out wherever it
// lies: keys and certificates, settings, logs.
bool IsPrivateFileExtension(std::string_view ext);

bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
// Creates the folder and its missing parents; false when it could not.
bool ForceDirectories(const std::string& path);

}  // namespace zel
