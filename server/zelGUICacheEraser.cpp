// Placeholder until the eraser thread lands: releases IDs at once, deletes nothing.
#include "server/zelGUICacheEraser.h"

namespace zel {

TZelGUICacheEraser::TZelGUICacheEraser(TZelGUIServerModule& module, std::string root, TZelLogger& log,
                                       std::function<void(const std::string&)> releaseSessionId)
    : FModule(module), FRoot(std::move(root)), FLog(log), FReleaseSessionId(std::move(releaseSessionId)) {}

TZelGUICacheEraser::~TZelGUICacheEraser() { Stop(); }
void TZelGUICacheEraser::Start() {}
void TZelGUICacheEraser::Stop() {}
void TZelGUICacheEraser::EraseSessionFolder(const std::string& sessionId) {
  if (!sessionId.empty()) FReleaseSessionId(sessionId);
}
void TZelGUICacheEraser::EraseFolder(const std::string&) {}
void TZelGUICacheEraser::EraseFile(const std::string&) {}

}  // namespace zel
