#pragma once
// What the main window's model asks of a window that shows it. The window
// draws the controls as the model holds them and forwards the user's clicks
// and typing; it decides nothing itself.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "form/main_form.h"

namespace qv {

enum class BoxIcon {
  kNone,   // the run's own messages
  kError,  // the error box: an error that ended a handler
};

// A modal message box with a single OK button.
struct FormBox {
  BoxIcon icon = BoxIcon::kNone;
  std::string caption;
  std::string text;
  // The text is a game's name as the listing gives it: its bytes are shown
  // one character each, whatever they are. Otherwise it is text in the
  // program's own encoding (UTF-8).
  bool text_is_listing_bytes = false;

  friend bool operator==(const FormBox&, const FormBox&) = default;
};

// The open-file dialog behind "...".
struct PickerRequest {
  // One entry of the dialog's file-type list: its text, as "EXE Files
  // (*.exe)", and the pattern that it stands for, "*.exe".
  struct Filter {
    std::string text;
    std::string pattern;
  };
  std::string title;
  // The file-type list, the first entry in force when the dialog opens.
  std::vector<Filter> filters;
  // In: the name shown in the dialog's file-name box. Out: the full path of
  // the chosen file; unchanged when the user cancels.
  std::string file_name;
  // Where the dialog opens: the folder of the emulator the path box names,
  // when it exists; "" for the dialog's own choice.
  std::string folder;
};

// True when a list that shows `count` items already shows `items`, item for
// item in their order; `shows(i, item)` tells whether its item i is `item`.
// A view fills its list again only when it does not, so that drawing an
// unchanged list leaves its selection and scroll position alone.
template <typename Shows>
bool ListShows(const std::vector<std::string>& items, std::size_t count,
               Shows shows) {
  if (count != items.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!shows(i, items[i])) return false;
  }
  return true;
}

class FormView {
 public:
  virtual ~FormView() = default;

  // The state of `id` in the model has changed: draw it again.
  virtual void ControlChanged(MainControl id) = 0;
  // The hourglass over the program while a run works, the default cursor
  // again after it.
  virtual void SetBusy(bool busy) = 0;
  // Gives `id` the keyboard focus, while the window holds it.
  virtual void Focus(MainControl id) = 0;
  // Shows the box modally and returns when the user has closed it.
  virtual void ShowBox(const FormBox& box) = 0;
  // Shows the About dialog modally and returns when it has been closed.
  virtual void ShowAbout() = 0;
  // Runs the open-file dialog modally.
  virtual void RunPicker(PickerRequest& request) = 0;
  // Handles every window message that is waiting, then returns.
  virtual void Pump() = 0;
  // Waits `milliseconds` while the window's messages are handled, so that
  // it stays live; returns sooner once `done` holds.
  virtual void Sleep(int milliseconds, const std::function<bool()>& done) = 0;
  // Handles the window's messages as they come until `done` holds (asked
  // after each message, and every few milliseconds): the window stays live
  // while the run waits on work done on another thread.
  virtual void WaitUntil(const std::function<bool()>& done) = 0;
  // Takes any stop already sent to the program from outside (a signal, a
  // console's Ctrl-C); the close it asks for is then waiting among the
  // window's messages.
  virtual void SettleStop() {}
  // Asks the program to end once control is back in its main loop.
  virtual void RequestTermination() = 0;
};

}  // namespace qv
