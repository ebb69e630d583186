/*
 * Feeds the arriving request body to a multipart reader and writes the first part that names a
 * file to disk as its bytes come in. The reader calls back PartBegin, PartData and PartEnd from
 * inside Write, so one Write can open, fill and close the file. Every failure goes through Fail,
 * which keeps the first error, deletes the partial file and returns its bytes to the upload space.
 * Finish decides on success, and Claim hands over the result; without a successful claim the
 * destructor removes the file.
 */
#include "controls/zelUploadSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

constexpr int kMaxNumbering = 100000;  // "name1.ext" ... before giving up on a crowded folder
constexpr int kMaxCacheTries = 16;      // fresh random names tried in the cache

// Opens a new file for writing; -1 with errno when it exists or cannot be made.
int CreateExclusive(const std::string& path) {
  // O_EXCL makes the existence check and the creation one atomic step, so the callers can treat
  // EEXIST as "try the next name". O_CLOEXEC keeps the descriptor out of programs the server
  // starts.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// Reads errno, so call it straight after the failed system call. Callers build this text as the
// argument of Fail, before Fail closes and unlinks.
std::string SystemError(const std::string& what, const std::string& name) {
  return "Cannot " + what + " \"" + name + "\": " + std::strerror(errno);
}

}  // namespace

std::string UploadFileNameOf(std::string_view sent) {
  // "C:\docs\a.txt" gives "a.txt", and a name that ends in a separator gives an empty string,
  // which PartBegin answers with NoFileError.
  const size_t cut = sent.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? sent : sent.substr(cut + 1));
}

bool IsAcceptableUploadName(std::string_view name) {
  // Separators are not looked for here: the path must already have been cut off by
  // UploadFileNameOf.
  if (name == "." || name == ".." || !IsValidUtf8(name)) return false;
  // The bytes are read as unsigned: as a signed char, the UTF-8 lead byte 0xC3 would be -61 and
  // count as a control character.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

TZelUploadSink::TZelUploadSink(TZelUploadTarget target, std::string_view contentType, const void* owner,
                               std::optional<uint64_t> declaredSize)
    : target_(std::move(target)), owner_(owner) {
  // The result starts out as a failure and becomes a success only at the end of Finish.
  result_.Error = kUploadParseError;
  result_.Space = target_.Space;
  if (!target_.Refusal.empty()) {
    Fail(target_.Refusal);
    stopNow_ = true;
    return;
  }
  if (std::optional<std::string> boundary = http::MultipartBoundary(contentType))
    reader_.emplace(*boundary, static_cast<http::TMultipartReader::THandler&>(*this));
  else
    Fail(kUploadParseError);
  // A body the server would refuse anyway is refused before a byte of it is read.
  if (declaredSize && target_.MaxBodySize > 0 && *declaredSize > target_.MaxBodySize) {
    Fail(kUploadTooBig);
    stopNow_ = true;
  }
}

TZelUploadSink::~TZelUploadSink() {
  // A claimed failure is cleaned up here too, which is harmless because Fail has already emptied
  // what these two calls act on.
  if (!claimed_ || !result_.Success) {
    CloseFile();
    RemoveFile();
  }
}

void TZelUploadSink::Write(const char* data, size_t count) {
  // Counted even after a failure, since Stopped measures the drained bytes as bodyBytes_ minus
  // failedAt_.
  bodyBytes_ += count;
  // Also guards reader_, which is empty when the constructor refused the upload or found no
  // boundary.
  if (failed_ || count == 0) return;
  if (target_.MaxBodySize > 0 && bodyBytes_ > target_.MaxBodySize) return Fail(kUploadTooBig);
  // A handler may already have called Fail during Feed; the Fail calls below then change nothing
  // and the handler's more exact error stays.
  if (reader_->Feed(std::string_view(data, count))) return;
  switch (reader_->Error()) {
    case http::TMultipartError::NoStartMark: return Fail(kUploadNoStartMark);
    case http::TMultipartError::NoEndMark: return Fail(kUploadNoEndMark);
    default: return Fail(kUploadParseError);
  }
}

void TZelUploadSink::Finish() {
  if (failed_ || finished_) return;
  finished_ = true;
  if (bodyBytes_ == 0) return Fail(kUploadEmptyBody);
  if (!reader_->Finish()) {
    const http::TMultipartError error = reader_->Error();
    // The file's data began but its closing delimiter never came.
    if (error == http::TMultipartError::NoEndMark && (inFilePart_ || fileDone_)) return Fail(kUploadNoEndMark);
    return Fail(error == http::TMultipartError::NoStartMark ? kUploadNoStartMark : kUploadParseError);
  }
  if (!fileDone_) return Fail(kUploadParseError);  // no part carried a file
  result_.Success = true;
  result_.Error.clear();
}

TZelUploadResult TZelUploadSink::Claim() {
  // Lets a caller claim without having called Finish; the two flags keep a second run from
  // changing the outcome.
  if (!finished_ && !failed_) Finish();
  claimed_ = true;
  return result_;
}

// ---------------------------------------------------------------- parts

void TZelUploadSink::PartBegin(const http::TMultipartPart& part) {
  // The first part that carries a file name is the file; other parts are read past.
  if (failed_ || fileDone_ || !part.FileName) return;
  result_.FileName = UploadFileNameOf(*part.FileName);
  if (result_.FileName.empty()) return Fail(target_.NoFileError);
  if (!IsAcceptableUploadName(result_.FileName)) return Fail(kUploadBadFileName);
  OpenDestination();
  inFilePart_ = !failed_;
}

void TZelUploadSink::PartData(std::string_view data) {
  if (!inFilePart_ || failed_) return;
  result_.Size += data.size();
  if (target_.MaxFileSize > 0 && result_.Size > target_.MaxFileSize) return Fail(kUploadTooBig);
  // Space is taken before the bytes are written, and taken_ grows only when that succeeds, so
  // RemoveFile gives back exactly what was granted.
  if (target_.Space) {
    if (!target_.Space->Take(data.size())) return Fail(kUploadSpaceFull);
    taken_ += data.size();
  }
  // write may accept only part of the data, or be interrupted by a signal, so the loop goes on
  // with the remainder.
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(SystemError("write", result_.FileName));
    data.remove_prefix(static_cast<size_t>(n));
  }
}

void TZelUploadSink::PartEnd() {
  if (!inFilePart_ || failed_) return;
  inFilePart_ = false;
  // The descriptor is set to -1 before the result is checked; otherwise Fail would close the same
  // number again, which another thread may have been given meanwhile. Some file systems report a
  // write error only at close.
  if (::close(std::exchange(fd_, -1)) != 0) return Fail(SystemError("write", result_.FileName));
  fileDone_ = true;
}

void TZelUploadSink::Fail(const std::string& error) {
  if (failed_) return;
  failed_ = true;
  failedAt_ = bodyBytes_;
  inFilePart_ = false;
  result_.Success = false;
  result_.Error = error;
  CloseFile();
  RemoveFile();
}

// ---------------------------------------------------------------- the destination file

void TZelUploadSink::OpenDestination() {
  if (!target_.Folder.empty())
    OpenInFolder();
  else
    OpenInCache();
}

// The file's own name, or "name1.ext", "name2.ext", ... while that exists: each name is taken by
// creating it, so two uploads of one name can never end in the same file.
void TZelUploadSink::OpenInFolder() {
  if (!DirectoryExists(target_.Folder) && !ForceDirectories(target_.Folder))
    return Fail("Cannot create the target folder");
  const std::string sent = result_.FileName;
  const std::string ext = ExtractFileExt(sent);
  const std::string stem = sent.substr(0, sent.size() - ext.size());
  // For "report.txt" the tries are "report.txt", "report1.txt", "report2.txt" and so on. An error
  // other than EEXIST ends the loop, as another number would not cure it.
  for (int n = 0; n <= kMaxNumbering; ++n) {
    const std::string name = n == 0 ? sent : stem + std::to_string(n) + ext;
    const std::string path = target_.Folder + name;
    fd_ = CreateExclusive(path);
    if (fd_ >= 0) {
      result_.FileName = name;
      result_.TempFileName = path;
      return;
    }
    if (errno != EEXIST) return Fail(SystemError("create", name));
  }
  Fail("Cannot create \"" + sent + "\": too many files of that name");
}

// A fresh name in the session's upload folder with the file's extension.
void TZelUploadSink::OpenInCache() {
  if (!target_.CacheFiles) return Fail("Cannot create \"" + result_.FileName + "\": no cache folder");
  const std::string ext = ExtractFileExt(result_.FileName);
  for (int i = 0; i < kMaxCacheTries; ++i) {
    std::string path;
    // An exception becomes an ordinary failure here, so it does not travel up through the
    // multipart reader that made the call.
    try {
      path = target_.CacheFiles->NewSessionUploadName(target_.CacheOwner, ext);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    fd_ = CreateExclusive(path);
    if (fd_ >= 0) {
      result_.TempFileName = path;
      return;
    }
    if (errno != EEXIST) return Fail(SystemError("create", result_.FileName));
  }
  Fail("Cannot create \"" + result_.FileName + "\"");
}

void TZelUploadSink::CloseFile() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// Can be called repeatedly: the cleared name prevents a second unlink, and the exchange to 0
// prevents the bytes from being given back twice.
void TZelUploadSink::RemoveFile() {
  if (!result_.TempFileName.empty()) ::unlink(result_.TempFileName.c_str());
  result_.TempFileName.clear();
  if (target_.Space) target_.Space->Give(std::exchange(taken_, 0));
}

}  // namespace zel
