#include "session/ExtHTTPServer.h"

#include <algorithm>

namespace zel {

TIdExtSession::TIdExtSession(std::string sessionId) : FSessionId(std::move(sessionId)) {}

// The objects still registered are freed by the class that knows their type (TExtThread); what is
// left here is only names.
TIdExtSession::~TIdExtSession() = default;

std::string TIdExtSession::RegistryKey(std::string_view name) {
  std::string key(name);
  key.erase(std::remove(key.begin(), key.end(), '\x04'), key.end());
  return key;
}

void TIdExtSession::AddToGarbage(std::string_view name, TExtObject* obj) {
  FGarbageCollector.insert_or_assign(RegistryKey(name), obj);
}

void TIdExtSession::DeleteFromGarbage(const TExtObject* obj, bool keepReference) {
  if (!obj) return;
  auto it = std::find_if(FGarbageCollector.begin(), FGarbageCollector.end(),
                         [obj](const auto& entry) { return entry.second == obj; });
  if (it == FGarbageCollector.end()) return;
  if (keepReference)
    it->second = nullptr;
  else
    FGarbageCollector.erase(it);
}

void TIdExtSession::DeleteFromGarbage(std::string_view name) {
  auto it = FGarbageCollector.find(RegistryKey(name));
  if (it != FGarbageCollector.end()) it->second = nullptr;
}

TExtObject* TIdExtSession::FindObject(std::string_view name) const {
  auto it = FGarbageCollector.find(RegistryKey(name));
  return it == FGarbageCollector.end() ? nullptr : it->second;
}

bool TIdExtSession::ExistsReference(std::string_view name) const {
  return FGarbageCollector.find(RegistryKey(name)) != FGarbageCollector.end();
}

TExtObject* TIdExtSession::TakeLastGarbage() {
  for (auto it = FGarbageCollector.rbegin(); it != FGarbageCollector.rend(); ++it) {
    if (!it->second) continue;
    TExtObject* obj = it->second;
    FGarbageCollector.erase(std::next(it).base());
    return obj;
  }
  return nullptr;
}

std::string TIdExtSession::GetQuery(std::string_view name) const {
  for (const auto& line : FParams) {
    size_t eq = line.find('=');
    if (eq != std::string::npos && std::string_view(line).substr(0, eq) == name) return line.substr(eq + 1);
  }
  return {};
}

std::string TIdExtSession::GetRequestHeader(std::string_view) const { return {}; }

std::string TIdExtSession::MethodURI(std::string_view methodName) const {
  std::string name(methodName);
  if (name.empty() || name.front() != '/') name.insert(name.begin(), '/');
  return GetQuery("SCRIPT_NAME") + name;
}

}  // namespace zel
