/*
 * Runs a window under the system's dialog manager and passes its messages to a virtual handler.
 * CreateDialogWindow sends the object's pointer along with the creation call, Procedure stores it
 * in the window at WM_INITDIALOG, and later messages find the object through it. The message loops
 * offer a message to the listed dialogs before dispatching it, and note a quit in the shared
 * QuitState so that enclosing loops see it too.
 */
#include "win32/dialog_window.h"

#include <initializer_list>

namespace qv {
namespace {

// A dialog template of no control: the header, then no menu, the dialog
// manager's own window class and an empty title (a word each).
struct alignas(4) EmptyTemplate {
  DLGTEMPLATE header;
  WORD menu = 0;
  WORD window_class = 0;
  WORD title = 0;
};

void Dispatch(std::initializer_list<HWND> dialogs, MSG& message) {
  for (HWND dialog : dialogs) {
    // A message that IsDialogMessageW has processed must not be translated or dispatched again.
    if (dialog != nullptr && IsWindow(dialog) &&
        IsDialogMessageW(dialog, &message)) {
      return;
    }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

DialogWindow::~DialogWindow() {
  if (window_ != nullptr) {
    // With the pointer cleared, messages sent by DestroyWindow no longer reach Handle, whose
    // derived object is already gone here.
    SetWindowLongPtrW(window_, DWLP_USER, 0);
    DestroyWindow(window_);
  }
}

void DialogWindow::CreateDialogWindow(HINSTANCE instance, HWND owner,
                                      DWORD style, DWORD extended_style) {
  EmptyTemplate form{};
  form.header.style = style;
  form.header.dwExtendedStyle = extended_style;
  form.header.cdit = 0;
  window_ = CreateDialogIndirectParamW(instance, &form.header, owner,
                                       &DialogWindow::Procedure,
                                       reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND window, UINT message,
                                         WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogWindow*>(lparam);
    self->window_ = window;
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    // The focus is set once the controls exist.
    return FALSE;
  }
  auto* self =
      reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) return FALSE;
  INT_PTR result = TRUE;
  if (!self->Handle(message, wparam, lparam, result)) return FALSE;
  // The colour messages return their brush directly; for others the answer goes through
  // DWLP_MSGRESULT and TRUE only says it was handled.
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
      return result;
    default:
      SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

void PumpMessages(std::initializer_list<HWND> dialogs, QuitState& quit) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit.quit = true;
      quit.code = static_cast<int>(message.wParam);
      continue;
    }
    Dispatch(dialogs, message);
  }
}

bool HandleNextMessage(std::initializer_list<HWND> dialogs, QuitState& quit) {
  // A quit taken off the queue earlier does not come again, so GetMessageW could wait forever.
  if (quit.quit) return false;
  MSG message;
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got <= 0) {
    quit.quit = true;
    quit.code = got == 0 ? static_cast<int>(message.wParam) : 1;
    return false;
  }
  Dispatch(dialogs, message);
  return true;
}

}  // namespace qv
