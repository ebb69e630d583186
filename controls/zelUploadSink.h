// The receiving end of a file upload: a body sink that reads the multipart body as it arrives and
// streams the file part straight into its destination file, checking the size limits on the way.
// The server hands it the body on the connection thread (before the session's "upload" event
// runs); the upload component then takes the outcome, or the sink removes what it wrote when it
// goes unclaimed (the request was never served, the session went, the upload failed or was not
// wanted). What it writes counts against the session's upload space while the file exists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/HttpTypes.h"
#include "platform/http/Multipart.h"
#include "server/zelGUICacheFiles.h"
#include "session/UploadSpace.h"

namespace zel {

// Where a file goes and how large it may be, fixed when the sink is made.
struct TZelUploadTarget {
  // A folder (absolute, ending with "/"): the file keeps its own name, numbered on a clash
  // ("name1.ext", "name2.ext", ...). Empty: a new name in the session's upload folder (never served).
  std::string Folder;
  TZelGUICacheFiles* CacheFiles = nullptr;  // for the session cache
  TZelCacheOwner CacheOwner;
  uint64_t MaxFileSize = 0;  // the file's bytes; 0: no limit of the component
  uint64_t MaxBodySize = 0;  // the whole body's bytes (the server's upload limit); 0: none
  std::string NoFileError = "Please Select a File";
  std::shared_ptr<TZelUploadSpace> Space;  // the session's, when its uploads are counted
  std::string Refusal;  // not empty: the upload is refused with this text before a byte is read
};

// What an upload came to.
struct TZelUploadResult {
  bool Success = false;
  std::string Error;         // the text the browser is shown when it failed
  std::string FileName;      // the file's own name, path removed (numbered in a target folder)
  std::string TempFileName;  // the written file
  uint64_t Size = 0;
  std::shared_ptr<TZelUploadSpace> Space;  // where the written file's bytes are counted, if anywhere
};

// Error texts the browser sees.
inline constexpr const char* kUploadParseError = "Parse Error";
inline constexpr const char* kUploadEmptyBody = "PostStream Empty or Null.";
inline constexpr const char* kUploadNoStartMark = "BOF Mark not found.";
inline constexpr const char* kUploadNoEndMark = "EOF Mark not found.";
inline constexpr const char* kUploadTooBig = "File is bigger than maximum allowed size";
inline constexpr const char* kUploadBadFileName = "Invalid File Name";
inline constexpr const char* kUploadNotExpected = "No upload expected";
inline constexpr const char* kUploadSpaceFull = "Session upload limit reached";

// The file name as sent with its path removed (everything up to the last "\", "/" or ":").
std::string UploadFileNameOf(std::string_view sent);
// Whether a file may be written under that name: not "." or "..", valid UTF-8, no control
// character (NUL included). The empty name is the caller's to refuse first.
bool IsAcceptableUploadName(std::string_view name);

class TZelUploadSink final : public http::TBodySink, private http::TMultipartReader::THandler {
 public:
  // contentType: the request's, holding the boundary. owner: who may claim the outcome (compared
  // only, never followed). declaredSize: the request's Content-Length, when it sent one.
  TZelUploadSink(TZelUploadTarget target, std::string_view contentType, const void* owner,
                 std::optional<uint64_t> declaredSize = std::nullopt);
  // Removes the written file unless it was claimed.
  ~TZelUploadSink() override;
  TZelUploadSink(const TZelUploadSink&) = delete;
  TZelUploadSink& operator=(const TZelUploadSink&) = delete;

  void Write(const char* data, size_t count) override;
  void Finish() override;
  // A failed upload still reads up to kDrainBytes more of its body, so that a browser that sent a
  // little too much gets the answer on a connection it has finished sending on; beyond that the
  // rest is left unread (the connection closes after the answer).
  bool Stopped() const override { return failed_ && (stopNow_ || bodyBytes_ - failedAt_ >= kDrainBytes); }
  static constexpr uint64_t kDrainBytes = 1 << 20;

  const void* Owner() const { return owner_; }
  // The outcome once the body has ended (or the sink stopped). A successful upload's file (and its
  // bytes in the space) is the caller's from now on; a failed one has left no file behind.
  TZelUploadResult Claim();

 private:
  void PartBegin(const http::TMultipartPart& part) override;
  void PartData(std::string_view data) override;
  void PartEnd() override;

  void Fail(const std::string& error);
  // Creates the destination file (never one that exists) and names it in result_.
  void OpenDestination();
  void OpenInFolder();
  void OpenInCache();
  void CloseFile();
  void RemoveFile();

  TZelUploadTarget target_;
  const void* owner_;
  std::optional<http::TMultipartReader> reader_;
  TZelUploadResult result_;
  uint64_t bodyBytes_ = 0;
  uint64_t failedAt_ = 0;  // bodyBytes_ when the upload failed
  uint64_t taken_ = 0;     // bytes counted in the space for the file
  bool stopNow_ = false;   // the declared length alone was too much: nothing is read
  int fd_ = -1;
  bool inFilePart_ = false;
  bool fileDone_ = false;  // the file part has been read whole
  bool finished_ = false;
  bool failed_ = false;
  bool claimed_ = false;
};

}  // namespace zel
