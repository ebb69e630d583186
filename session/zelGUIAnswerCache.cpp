// Placeholder bodies; the answer cache is being written.
#include "session/zelGUIAnswerCache.h"

namespace zel {

TZelAnswerCache::TZelAnswerCache(std::string seqFolder) : FSeqFolder(std::move(seqFolder)) {}
TZelAnswerCache::~TZelAnswerCache() = default;
void TZelAnswerCache::Store(int, const std::string&) {}
std::optional<std::string> TZelAnswerCache::Lookup(int) const { return std::nullopt; }

}  // namespace zel
