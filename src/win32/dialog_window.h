#pragma once
// A window that the system's dialog manager runs: made from an empty
// in-memory template, with the controls made afterwards at the form's
// measures. The dialog manager gives it what a form needs: Tab and the
// arrow keys between the controls, Enter on the default button, the focus
// kept across activations. A derived window handles the messages.

#include <windows.h>

#include <initializer_list>

namespace qv {

// Whether the program has been asked to end (a quit message seen by any
// message loop, nested ones included) and with which code.
struct QuitState {
  bool quit = false;
  int code = 0;
};

class DialogWindow {
 public:
  DialogWindow() = default;
  virtual ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  HWND handle() const { return window_; }

 protected:
  // Makes the window, hidden, with this style; `owner` may be null.
  void CreateDialogWindow(HINSTANCE instance, HWND owner, DWORD style,
                          DWORD extended_style);
  // A message for the window: true when handled, with `result` as the
  // answer (for the messages whose answer is the dialog procedure's own
  // return value, such as WM_CTLCOLORSTATIC).
  virtual bool Handle(UINT message, WPARAM wparam, LPARAM lparam,
                      INT_PTR& result) = 0;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam);

  HWND window_ = nullptr;
};

// Handles every message waiting for the thread, through `dialogs` (the
// windows whose keyboard the dialog manager runs), then returns. A quit
// message is noted in `quit`, not handled.
void PumpMessages(std::initializer_list<HWND> dialogs, QuitState& quit);

// Takes and handles one message, waiting for it; false once a quit message
// has been seen.
bool HandleNextMessage(std::initializer_list<HWND> dialogs, QuitState& quit);

}  // namespace qv
