/*
 * Keeps the shared state of a command and passes changes on to the controls linked to it. A setter
 * that really changes a value calls Changed(), which informs the linked clients in the order they
 * were added; setting the same value again informs nobody. Execute() runs the handler on behalf of
 * a control.
 */
#include "components/zelGUIAction.h"

#include <algorithm>

#include "platform/components/ClassBuilder.h"

namespace zel {

TZelAction::~TZelAction() = default;  // the clients hear of it through the free notification

const TClassInfo& TZelAction::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelAction>("TZelAction", TZelComponent::StaticClassInfo())
                                     .String("Caption", &TZelAction::Caption, &TZelAction::SetCaption, std::string())
                                     .Bool("Enabled", &TZelAction::Enabled, &TZelAction::SetEnabled, true)
                                     .Bool("Visible", &TZelAction::Visible, &TZelAction::SetVisible, true)
                                     .String("Hint", &TZelAction::Hint, &TZelAction::SetHint, std::string())
                                     .Event("OnExecute", &TZelAction::OnExecute)
                                     .Build();
  return info;
}

void TZelAction::SetCaption(const std::string& value) {
  if (value == FCaption) return;
  FCaption = value;
  Changed();
}

void TZelAction::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Changed();
}

void TZelAction::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed();
}

// Clients are informed of a new hint too, through the same call as for the other properties.
void TZelAction::SetHint(const std::string& value) {
  if (value == FHint) return;
  FHint = value;
  Changed();
}

bool TZelAction::Execute() {
  // Visibility is not tested here: a hidden but enabled action still runs.
  if (!FEnabled || !OnExecute) return false;
  OnExecute(this);
  return true;
}

// Adding a client twice has no effect, so one RemoveClient is enough to unlink it. The list holds
// bare pointers: a client must be removed before it is destroyed.
void TZelAction::AddClient(IZelActionClient& client) {
  if (std::find(FClients.begin(), FClients.end(), &client) == FClients.end()) FClients.push_back(&client);
}

void TZelAction::RemoveClient(IZelActionClient& client) { std::erase(FClients, &client); }

void TZelAction::Changed() {
  // A copy: a client may unlink itself while it follows the change.
  const std::vector<IZelActionClient*> clients = FClients;
  for (IZelActionClient* client : clients) client->ActionChanged(*this);
}

}  // namespace zel
