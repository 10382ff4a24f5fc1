#pragma once
// The main window: the path of the emulator, the options, the two stretch
// resolution lists, the status line, and Exit, About and Go.

#include <QDialog>

#include "app/message_boxes.h"
#include "app/window_services.h"
#include "catalogue/catalogue.h"
#include "generate/run.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

class Application;
class TAbout;

class TMain : public QDialog {
  Q_OBJECT

 public:
  // Builds the window and loads the catalogue (FormCreate); a load error is
  // shown before the constructor returns, and the window is usable all the
  // same. The window is not shown yet.
  TMain(Application& application, const WindowServices& services,
        QWidget* parent = nullptr);

  // Puts `path` into the path box, as if typed there.
  void SetEmulatorPath(const QString& path);

  // The options of a run as the controls hold them now.
  RunOptions RunOptionsFromControls() const;

  // Escape does nothing in this window.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void Command6Click();
  void Cmd_ExitClick();
  void Button3Click();
  void Command1Click();
  void Chk_InterlaceClick();
  void Chk_NonInterlaceClick();
  void Chk_240Click();

 private:
  void FormCreate();
  void FormClose();
  void ConnectHandlers();
  void Lock();
  void Unlock();
  void ShowBox(BoxIcon icon, const QString& caption, const QString& text);
  // Clears the mark of `box`; when it was set, runs `handler` at once, as a
  // click would.
  void ClearMark(QCheckBox* box, void (TMain::*handler)());
  // Disables Chk_D3d when none of the three stretch options is ticked.
  void DisableD3dWithoutStretch();

  Application& application_;
  WindowServices services_;
  Catalogue catalogue_;
  bool running_ = false;

  QPushButton* Cmd_Exit = nullptr;
  QPushButton* Command6 = nullptr;
  QPushButton* Command1 = nullptr;
  QWidget* Frame1 = nullptr;
  QCheckBox* Chk_Overwrite = nullptr;
  QLineEdit* Txt_Mame = nullptr;
  QLineEdit* lbl_prog = nullptr;
  QCheckBox* Chk_Interlace = nullptr;
  QCheckBox* Chk_AddDashes = nullptr;
  QCheckBox* Chk_NonInterlace = nullptr;
  QPushButton* Button3 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QCheckBox* Chk_D3d = nullptr;
  QCheckBox* Chk_240 = nullptr;
  QCheckBox* Chk_vert = nullptr;
  TAbout* About = nullptr;
};

}  // namespace qv
