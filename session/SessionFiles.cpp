// Files a session serves from the program's folder: any request path other than the event path
// and the home page names one.
//
// The program's folder also holds the program itself, its log folder and its key and settings
// files, so a file is served only when it is a regular file inside the folder that cannot be
// executed, lies outside "log/" and has no private extension. Anything else is answered exactly
// like a missing file: status 404, and ServeFile returns false so that OnNotFound adds its alert.
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "platform/core/DateTime.h"
#include "platform/core/Paths.h"
#include "platform/http/HttpTypes.h"
#include "session/ExtHTTPServer.h"
#include "session/SessionMime.h"

namespace zel {

namespace {

// The full name of the file path names below folder: "\" read as a delimiter, one leading
// delimiter dropped, "." and ".." resolved.
std::string FileBelow(const std::string& folder, const std::string& path) {
  std::string relative = NormalizeDelimiters(path);
  if (relative.size() >= 2 && relative.front() == kPathDelim) relative.erase(0, 1);
  return ExpandFileName(folder + relative);
}

// Fills st and answers true when file may be handed out from folder.
bool IsServable(const std::string& file, const std::string& folder, struct stat& st) {
  if (file.find('\0') != std::string::npos || !PathIsInside(file, folder)) return false;
  if (PathIsInside(file, folder + "log/") || IsPrivateFileExtension(ExtractFileExt(file))) return false;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

// A time as the local "yyyymmddhhnnss" text, the precision at which a browser's copy counts as
// current.
std::string LocalSecondText(std::time_t t) {
  return FormatDateTime("yyyymmddhhnnss", ToLocalDateTime(std::chrono::system_clock::from_time_t(t)));
}

}  // namespace

bool TIdExtSession::ServeFile(const std::string& path) {
  if (!FCurrentRequest || !FCurrentResponse) return false;
  http::TIdHTTPResponseInfo& response = *FCurrentResponse;
  const std::string folder = IncludeTrailingDelimiter(ExpandFileName(ExecutableFolder()));
  const std::string file = FileBelow(folder, path);

  struct stat st {};
  if (!IsServable(file, folder, st) || !MayServeFile(file)) {
    response.ResponseNo = 404;
    return false;
  }

  if (auto since = ParseHttpDate(FCurrentRequest->Header("If-Modified-Since"));
      since && LocalSecondText(*since) == LocalSecondText(st.st_mtime)) {
    response.ResponseNo = 304;
    return true;
  }

  std::unique_ptr<http::TFileContentStream> stream;
  try {
    stream = std::make_unique<http::TFileContentStream>(file);
  } catch (const std::runtime_error&) {
    // Unreadable (or gone since the check): the same answer as a missing file, without the
    // file's full name that the error text carries.
    response.ResponseNo = 404;
    return false;
  }
  response.ContentLength = stream->Size();
  response.LastModified = st.st_mtime;
  response.ContentType = SessionContentType(file);
  response.ContentStream = std::move(stream);
  return true;
}

}  // namespace zel
