#pragma once
// The About dialog: the banner, a credit line, a contact line and Close.
// One window lives as long as the main window; every use shows it again
// over the main window (AboutPlace), where it was when last closed against
// it, at the form's size; Escape, Enter and the close box close it.

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "form/about_place.h"
#include "win32/dialog_window.h"
#include "win32/form_controls.h"
#include "win32/scaled_picture.h"
#include "win32/window_icons.h"

namespace qv {

class AboutWindow : public DialogWindow {
 public:
  // At the scale of a screen of `dpi` dots per inch, that of its owner.
  AboutWindow(HINSTANCE instance, HWND owner, int dpi, QuitState& quit);
  ~AboutWindow() override;

  // Shows the dialog modally over its owner, at the owner's scale (`dpi`
  // dots per inch), and returns when it has been closed (or the program has
  // been asked to end).
  void ShowModal(int dpi);

 private:
  bool Handle(UINT message, WPARAM wparam, LPARAM lparam,
              INT_PTR& result) override;
  void PaintBackground(HDC dc);
  void Close();
  // Controls, fonts and banner at the scale of `dpi` dots per inch.
  void Rescale(int dpi);
  // Puts the window's outside at `left`, `top`, at the form's size at the
  // current scale.
  void PlaceAt(int left, int top);
  // Where the owner's outside is now.
  PlaceRect OwnerPlace() const;

  HINSTANCE instance_;
  HWND owner_;
  std::unique_ptr<FormFonts> fonts_;
  WindowIcons icons_;
  QuitState& quit_;
  std::vector<HWND> controls_;
  ScaledPicture banner_;
  bool open_ = false;
  // Where the dialog and its owner were when it was last closed.
  std::optional<AboutClosedAt> closed_at_;
};

}  // namespace qv
