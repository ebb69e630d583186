// The server's text log: one file per day, one line per entry carrying the module name, the writing
// thread, the time, a context and the message. One instance serves the whole process; sessions write
// their connection diagnostics through it into a sub-folder.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/DateTime.h"

namespace zel {

class TZelLogger {
 public:
  using TClock = std::function<TDateTime()>;
  using TThreadIdSource = std::function<uint32_t()>;

  TZelLogger();
  ~TZelLogger();
  TZelLogger(const TZelLogger&) = delete;
  TZelLogger& operator=(const TZelLogger&) = delete;

  // Base folder, kept with a trailing "/"; empty means the executable's folder.
  std::string RootPath() const;
  void SetRootPath(std::string_view value);
  // Log folder under RootPath, kept with a trailing "/" ("log/" by default).
  std::string Path() const;
  void SetPath(std::string_view value);
  std::string ModuleName() const;
  void SetModuleName(std::string_view value);
  // Start of every file name; empty means "A".
  std::string FileNamePrefix() const;
  void SetFileNamePrefix(std::string_view value);
  bool Enabled() const;
  void SetEnabled(bool value);

  void Log(std::string_view message);
  void Log(std::string_view context, std::string_view message);
  // Appends one line to the day's file, in `subFolder` of the log folder when one is given.
  // Input/output failures lose the entry silently: logging must never stop the server.
  void LogIn(std::string_view context, std::string_view message, std::string_view subFolder);

  // The full name of the file an entry at `time` goes to.
  std::string FileNameFor(TDateTime time, std::string_view subFolder) const;
  // One line with its CR LF: "<module>: <thread as 8 hex digits>: hh:nn:ss [<context>]:<message>".
  static std::string FormatLine(std::string_view moduleName, uint32_t threadId, TDateTime time,
                                std::string_view context, std::string_view message);

  // Replace the clock and the thread number (tests pin both to check exact lines and files).
  void SetClock(TClock clock);
  void SetThreadIdSource(TThreadIdSource source);


 private:
  std::string FileNameLocked(TDateTime time, std::string_view subFolder) const;
  bool OpenLocked(const std::string& fileName);
  void CloseLocked();

  mutable std::mutex lock_;  // serialises entries and guards the settings below
  std::string rootPath_;
  std::string path_ = "log/";
  std::string moduleName_;
  std::string fileNamePrefix_;
  bool enabled_ = true;
  TClock clock_;
  TThreadIdSource threadId_;
  int openFd_ = -1;        // the file of the last entry, kept open
  std::string openName_;   // its name
};

}  // namespace zel
