// The base of every browser session: the answer under construction, the request's parameters and
// the registry of server-side mirrors by JS name.
//
// This is the part the JS model needs; the session layer extends it with the request handling
// skeleton, headers, files and the rest of the per-request state.
#pragma once

#include <map>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "session/ResponseText.h"

namespace zel {

// The JS model's mirror base. This layer stores pointers to mirrors but never looks inside them.
class TExtObject;

class TIdExtSession {
 public:
  explicit TIdExtSession(std::string sessionId = {});
  TIdExtSession(const TIdExtSession&) = delete;
  TIdExtSession& operator=(const TIdExtSession&) = delete;
  virtual ~TIdExtSession();

  // Registry ("garbage list"). The key is the name with every U+0004 removed. An entry with an
  // object owns it: the session frees it when it ends (see TExtThread, which knows the type), unless
  // the entry has been cleared or deleted before. An entry may also name no object.
  void AddToGarbage(std::string_view name, TExtObject* obj);
  // Finds the entry holding obj: with keepReference only the object is cleared (the name stays
  // known and the session no longer frees it), otherwise the entry is deleted.
  void DeleteFromGarbage(const TExtObject* obj, bool keepReference);
  // Clears the object of the entry for name.
  void DeleteFromGarbage(std::string_view name);
  TExtObject* FindObject(std::string_view name) const;
  bool ExistsReference(std::string_view name) const;
  size_t GarbageCount() const { return FGarbageCollector.size(); }

  // Request parameters: FParams holds "name=value" lines; GetQuery is empty when absent.
  std::string GetQuery(std::string_view name) const;
  virtual std::string GetRequestHeader(std::string_view name) const;
  // The URL of a server method: GetQuery("SCRIPT_NAME") + "/" + name, with one "/" between them.
  virtual std::string MethodURI(std::string_view methodName) const;

  TResponseText Response;             // the answer under construction
  std::string FSessionId;
  bool FIsAjax = false;               // the request being served is an Ajax request
  std::vector<std::string> FParams;   // "name=value" lines of the request

 protected:
  // Removes and returns the object of the last entry that holds one (its entry is deleted), or
  // nullptr when no entry holds an object. Lets the owner of the type free the registry from the
  // last entry to the first.
  TExtObject* TakeLastGarbage();

 private:
  static std::string RegistryKey(std::string_view name);

  void SetEntry(std::map<std::string, TExtObject*, std::less<>>::iterator entry, TExtObject* obj);

  std::map<std::string, TExtObject*, std::less<>> FGarbageCollector;  // sorted by key
  // Reverse index (object -> its keys), so that freeing a mirror does not scan the registry.
  std::unordered_multimap<const TExtObject*, std::string> FKeysOfObject;
};

}  // namespace zel
