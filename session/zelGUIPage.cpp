// Placeholder bodies; the bootstrap page is being written.
#include "session/zelGUISession.h"

namespace zel {

std::vector<TZelLibraryEntry>& GlobalLibraries() {
  static std::vector<TZelLibraryEntry> entries;
  return entries;
}
std::vector<TZelLibraryEntry>& GlobalLoaderEntries() {
  static std::vector<TZelLibraryEntry> entries;
  return entries;
}
void TZelGUISession::AddLibrary(const std::string&, uint8_t) {}
void TZelGUISession::AddLoaderEntry(const std::string&, uint8_t) {}
void TZelGUISession::AddCustomFile(const std::string&) {}
std::string TZelGUISession::BuildPage(const std::string& script) { return script; }
void TZelGUISession::PrepareThemeSheets() {}
std::string TZelGUISession::SettingsScript() const { return {}; }

}  // namespace zel
