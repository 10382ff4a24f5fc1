#pragma once
// The main window, drawn from the form model: the path of the emulator, the
// options, the two stretch resolution lists, the status line, and Exit,
// About and Go. It shows what the model holds and forwards the user's
// clicks and typing to it; the model decides.

#include <QDialog>
#include <array>

#include "app/message_boxes.h"
#include "app/window_services.h"
#include "form/form_view.h"
#include "form/main_form_model.h"

class QCloseEvent;

namespace qv {

class Application;
class InputStop;
class TAbout;

class TMain : public QDialog, private FormView {
  Q_OBJECT

 public:
  // Builds the window and loads the catalogue (FormCreate); a load error is
  // shown before the constructor returns, and the window is usable all the
  // same. The window is not shown yet.
  TMain(Application& application, const WindowServices& services,
        QWidget* parent = nullptr);

  // Puts `path` into the path box, as if typed there.
  void SetEmulatorPath(const QString& path);

  const MainFormModel& model() const { return model_; }

  // Escape does nothing in this window.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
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
  void SettleStop() override;
  void RequestTermination() override;

  void ForwardUserInput();
  QWidget* Widget(MainControl id) const {
    return widgets_[static_cast<std::size_t>(id)];
  }

  Application& application_;
  WindowServices services_;
  MainFormModel model_;
  std::array<QWidget*, main_form::kControlCount> widgets_{};
  bool busy_ = false;
  // The panel Frame1 disabled: its controls take no input, look as before.
  InputStop* panel_input_ = nullptr;
  TAbout* About = nullptr;
};

}  // namespace qv
