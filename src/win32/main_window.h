#pragma once
// The main window for Windows, drawn from the form model: it shows what the
// model holds and forwards the user's clicks and typing to it; the model
// decides. The same form as the Qt window, control for control.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/form_view.h"
#include "form/main_form_model.h"
#include "win32/about_window.h"
#include "win32/dialog_window.h"
#include "win32/form_controls.h"
#include "win32/scaled_picture.h"
#include "win32/window_icons.h"

namespace qv {

class Disk;
class ProcessRunner;

class MainWindow : public DialogWindow, private FormView {
 public:
  // Makes the window and its controls, and loads the catalogue beside
  // `program_folder`; a load error is shown before the window is, and the
  // window opens all the same. Not shown yet.
  MainWindow(HINSTANCE instance, Disk& disk, ProcessRunner& runner,
             const std::string& program_folder);
  ~MainWindow() override;

  // Puts `path` (UTF-8) into the path box, as if typed there.
  void SetEmulatorPath(const std::string& path);

  // Shows the window, centred on the desktop, and runs the program's
  // message loop until it is asked to end; returns the exit code.
  int Run();

 private:
  // DialogWindow
  bool Handle(UINT message, WPARAM wparam, LPARAM lparam,
              INT_PTR& result) override;
  // FormView
  void ControlChanged(MainControl id) override;
  void SetBusy(bool busy) override;
  void Focus(MainControl id) override;
  void ShowBox(const FormBox& box) override;
  void ShowAbout() override;
  void RunPicker(PickerRequest& request) override;
  void Pump() override;
  void Sleep(int milliseconds, const std::function<bool()>& done) override;
  void WaitUntil(const std::function<bool()>& done) override;
  // Handles the window's messages as they come until `done` holds or the
  // tick count reaches `end`.
  void HandleMessagesUntil(const std::function<bool()>& done,
                           std::optional<ULONGLONG> end);
  void RequestTermination() override;

  void Command(int id, int code, HWND control);
  // The answer to WM_CTLCOLORSTATIC for `control`: its colours set in `dc`,
  // the brush of its background.
  INT_PTR ColourStatic(HDC dc, HWND control);
  void PaintBackground(HDC dc);
  // Gives the window's client area the form's size at the current scale,
  // its outside placed at `left`, `top`.
  void SizeToForm(int left, int top);
  // The window has moved to a screen of `dpi` dots per inch: controls,
  // fonts and pictures at that scale, the window where the system suggests.
  void Rescale(int dpi, const RECT& suggested);
  HWND Control(MainControl id) const {
    return controls_[static_cast<std::size_t>(id)];
  }

  HINSTANCE instance_;
  std::unique_ptr<FormFonts> fonts_;
  WindowIcons icons_;
  QuitState quit_;
  MainFormModel model_;
  std::vector<HWND> controls_;
  std::unique_ptr<AboutWindow> about_;
  ScaledPicture banner_;
  ScaledPicture strip_;
  bool busy_ = false;
  // The panel is disabled: its controls take no input.
  bool panel_stopped_ = false;
  // Set while the window draws the model, so that it forwards nothing.
  bool drawing_ = false;
};

}  // namespace qv
