// The day's file stays open between entries, but every entry first checks that the name still
// leads to that file, so other processes can read, rotate or delete the log at any moment: the next
// entry then opens the file anew.
#include "server/zelLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/StrUtils.h"
#include "platform/core/Threads.h"
#include "server/zelGUIFolders.h"

namespace zel {

namespace {

// Settings may arrive written with Windows delimiters; the log only ever uses "/".
std::string NormalisedFolder(std::string_view value) {
  std::string folder = ReplaceAll(value, "\\", "/");
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Appends the whole text to the open file with one write where possible; false on any failure.
bool AppendToFile(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Whether fileName names the very file fd has open (not renamed, deleted or replaced since).
bool StillNames(int fd, const std::string& fileName) {
  struct stat byName {}, held {};
  return ::stat(fileName.c_str(), &byName) == 0 && ::fstat(fd, &held) == 0 && byName.st_ino == held.st_ino &&
         byName.st_dev == held.st_dev;
}

// Control characters are written as \xHH: a message carrying request text must not be able to end
// its line and forge the next one.
void AppendVisible(std::string& line, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line.append(escaped);
    } else {
      line.push_back(c);
    }
  }
}

}  // namespace

TZelLogger::TZelLogger()
    : rootPath_(ExecutableFolder()), clock_([] { return Now(); }), threadId_(&CurrentThreadId32) {}

std::string TZelLogger::RootPath() const {
  std::lock_guard guard(lock_);
  return rootPath_;
}

void TZelLogger::SetRootPath(std::string_view value) {
  std::string folder = value.empty() ? ExecutableFolder() : NormalisedFolder(value);
  std::lock_guard guard(lock_);
  rootPath_ = std::move(folder);
}

std::string TZelLogger::Path() const {
  std::lock_guard guard(lock_);
  return path_;
}

void TZelLogger::SetPath(std::string_view value) {
  std::string folder = NormalisedFolder(value);
  std::lock_guard guard(lock_);
  path_ = std::move(folder);
}

std::string TZelLogger::ModuleName() const {
  std::lock_guard guard(lock_);
  return moduleName_;
}

void TZelLogger::SetModuleName(std::string_view value) {
  std::lock_guard guard(lock_);
  moduleName_ = value;
}

std::string TZelLogger::FileNamePrefix() const {
  std::lock_guard guard(lock_);
  return fileNamePrefix_;
}

void TZelLogger::SetFileNamePrefix(std::string_view value) {
  std::lock_guard guard(lock_);
  fileNamePrefix_ = value;
}

bool TZelLogger::Enabled() const {
  std::lock_guard guard(lock_);
  return enabled_;
}

void TZelLogger::SetEnabled(bool value) {
  std::lock_guard guard(lock_);
  enabled_ = value;
}

void TZelLogger::SetClock(TClock clock) {
  std::lock_guard guard(lock_);
  clock_ = std::move(clock);
}

void TZelLogger::SetThreadIdSource(TThreadIdSource source) {
  std::lock_guard guard(lock_);
  threadId_ = std::move(source);
}

void TZelLogger::Log(std::string_view message) { LogIn("", message, ""); }

void TZelLogger::Log(std::string_view context, std::string_view message) { LogIn(context, message, ""); }

std::string TZelLogger::FormatLine(std::string_view moduleName, uint32_t threadId, TDateTime time,
                                   std::string_view context, std::string_view message) {
  char thread[16];
  std::snprintf(thread, sizeof thread, "%08X: ", threadId);
  std::string line;
  line.reserve(moduleName.size() + context.size() + message.size() + 32);
  line.append(moduleName).append(": ").append(thread);
  line.append(FormatDateTime("hh:nn:ss ", time));
  line.append("[");
  AppendVisible(line, context);
  line.append("]:");
  AppendVisible(line, message);
  line.append("\r\n");
  return line;
}

std::string TZelLogger::FileNameFor(TDateTime time, std::string_view subFolder) const {
  std::lock_guard guard(lock_);
  return FileNameLocked(time, subFolder);
}

std::string TZelLogger::FileNameLocked(TDateTime time, std::string_view subFolder) const {
  std::string name = rootPath_ + path_;
  if (!subFolder.empty()) name += NormalisedFolder(subFolder);
  name += fileNamePrefix_.empty() ? "A" : fileNamePrefix_;
  name += FormatDateTime("yyyy-mm-dd\".log\"", time);
  return name;
}

void TZelLogger::LogIn(std::string_view context, std::string_view message, std::string_view subFolder) {
  std::lock_guard guard(lock_);
  if (!enabled_) return;
  try {
    const TDateTime time = clock_();  // one instant for both the file name and the line
    const std::string fileName = FileNameLocked(time, subFolder);
    if (!OpenLocked(fileName)) return;
    AppendToFile(openFd_, FormatLine(moduleName_, threadId_(), time, context, message));
  } catch (...) {
    // A failed entry is lost without a report; the caller must not fail because of its log.
  }
}

TZelLogger::~TZelLogger() { CloseLocked(); }

// The file of the entry, kept open from the last entry when its name still leads to it.
bool TZelLogger::OpenLocked(const std::string& fileName) {
  if (openFd_ >= 0 && openName_ == fileName && StillNames(openFd_, fileName)) return true;
  CloseLocked();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
  if (ec) return false;
  openFd_ = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (openFd_ < 0) return false;
  openName_ = fileName;
  return true;
}

void TZelLogger::CloseLocked() {
  if (openFd_ >= 0) ::close(openFd_);
  openFd_ = -1;
  openName_.clear();
}

}  // namespace zel
