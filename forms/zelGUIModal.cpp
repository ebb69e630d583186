// The window half's blocking ShowModal and the wait of blocking calls: while a call waits, the
// session's worker processes the session's next events (each answered in its own response) until
// the call's condition holds.
#include <exception>

#include "forms/zelGUIForm.h"
#include "forms/zelGUIJSForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtThread.h"
#include "platform/core/Abort.h"
#include "server/zelGUISessionManager.h"

namespace zel {

namespace {

// Counts a blocking call of a window for as long as it is on the stack.
class TBlockingCall {
 public:
  explicit TBlockingCall(int& count) : FCount(count) { ++FCount; }
  ~TBlockingCall() { --FCount; }
  TBlockingCall(const TBlockingCall&) = delete;
  TBlockingCall& operator=(const TBlockingCall&) = delete;

 private:
  int& FCount;
};

}  // namespace

bool TZelBaseJSForm::SynchronousOperations() const {
  TZelGUIMainModule* module = FForm->MainModule();
  return module && module->EnableSynchronousOperations();
}

void TZelBaseJSForm::RenderPendingForms() {
  TExtThread* session = CurrentSession();
  TZelGUIMainModule* module = FForm->MainModule();
  // Only on the worker: on the request thread the response's own render pass does it.
  if (session && module && OnSessionWorker(*session)) module->RenderPendingForms();
}

bool TZelBaseJSForm::WaitStep(bool synchronous) {
  TExtThread* session = CurrentSession();
  if (!session) throw EAbort();
  return WaitForSessionEvent(*session, synchronous);
}

// The setting is read once per call: switching it off during a wait must not make the wait return
// at once for ever.
int TZelBaseJSForm::ShowModal() {
  if (FShown) return mrNone;
  FCallback = nullptr;
  Show(true);
  const bool synchronous = SynchronousOperations();
  if (!synchronous) return mrNone;
  TBlockingCall call(FBlockingCalls);
  RenderPendingForms();
  TExtThread* session = CurrentSession();
  FModalLevel = session ? SessionEventDepth(*session) : -1;
  FModalLoopRunning = true;
  while (FModalResult == mrNone && FModalLoopRunning) {
    try {
      WaitStep(synchronous);
    } catch (const ESessionEnded&) {
      // The session is going: its forms with it. The caller must not go on.
      FModalLevel = kNoModalLevel;
      FModalLoopRunning = false;
      throw;
    } catch (const EAbort&) {
      // Nothing can wait here: the window stays open and the caller goes on with 0.
      FModalLevel = kNoModalLevel;
      break;
    }
  }
  FModalLoopRunning = false;
  return FModalResult;
}

// Blocking dialogs wait until any answer reaches this form; the silent abort goes to the caller.
void TZelBaseJSForm::WaitForAnswer(bool synchronous) {
  TBlockingCall call(FBlockingCalls);
  FDialogAnswered = false;
  while (!FDialogAnswered)
    if (!WaitStep(synchronous)) break;
}

}  // namespace zel
