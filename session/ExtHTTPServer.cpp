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

// Sets an entry's object and keeps the reverse index in step.
void TIdExtSession::SetEntry(std::map<std::string, TExtObject*, std::less<>>::iterator entry, TExtObject* obj) {
  if (entry->second) {
    auto [first, last] = FKeysOfObject.equal_range(entry->second);
    for (auto it = first; it != last; ++it)
      if (it->second == entry->first) {
        FKeysOfObject.erase(it);
        break;
      }
  }
  entry->second = obj;
  if (obj) FKeysOfObject.emplace(obj, entry->first);
}

void TIdExtSession::AddToGarbage(std::string_view name, TExtObject* obj) {
  auto [entry, added] = FGarbageCollector.try_emplace(RegistryKey(name), nullptr);
  SetEntry(entry, obj);
}

void TIdExtSession::DeleteFromGarbage(const TExtObject* obj, bool keepReference) {
  if (!obj) return;
  // The first entry in key order that holds obj.
  auto [first, last] = FKeysOfObject.equal_range(obj);
  if (first == last) return;
  std::string key = first->second;
  for (auto it = first; it != last; ++it) key = std::min(key, it->second);
  auto entry = FGarbageCollector.find(key);
  SetEntry(entry, nullptr);
  if (!keepReference) FGarbageCollector.erase(entry);
}

void TIdExtSession::DeleteFromGarbage(std::string_view name) {
  auto it = FGarbageCollector.find(RegistryKey(name));
  if (it != FGarbageCollector.end()) SetEntry(it, nullptr);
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
    auto entry = std::next(it).base();
    SetEntry(entry, nullptr);
    FGarbageCollector.erase(entry);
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
  std::string base = GetQuery("SCRIPT_NAME");
  // Exactly one "/" between the base and the name, whichever side brings it.
  if (!base.empty() && base.back() == '/') base.pop_back();
  if (methodName.empty() || methodName.front() != '/') base += '/';
  return base + std::string(methodName);
}

}  // namespace zel
