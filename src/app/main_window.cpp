#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <exception>

#include "app/about_dialog.h"
#include "app/application.h"
#include "app/artwork.h"
#include "app/completion_text.h"
#include "app/file_picker.h"
#include "app/main_form.h"
#include "app/modal_cursor.h"
#include "app/window_run_host.h"

namespace qv {
namespace {

constexpr char kPickerFileName[] = "*.exe";
constexpr char kPickerTitle[] = "Select Mame.exe";
constexpr char kPickerFilter[] = "EXE Files (*.exe)";
// Emulators here have no ".exe", so the picker offers every file too.
constexpr char kPickerAllFiles[] = "All Files (*)";

// Catalogue items and their bytes, one character per byte both ways.
QString FromBytes(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) {
  return text.toLatin1().toStdString();
}

// The text of the list item at the selected index, "" when nothing is
// selected. Text typed into the box is never taken: once the box shows
// anything else than the selected item, nothing counts as selected.
std::string SelectedItem(const QComboBox* combo) {
  const int index = combo->currentIndex();
  if (index < 0 || combo->itemText(index) != combo->currentText()) return {};
  return ToBytes(combo->itemText(index));
}

void FillList(QComboBox* combo, const std::vector<std::string>& items,
              int selected) {
  for (const std::string& item : items) combo->addItem(FromBytes(item));
  combo->setCurrentIndex(selected);
}

template <typename Control>
Control* Find(QWidget* window, const char* name) {
  auto* control = window->findChild<Control*>(QString::fromLatin1(name));
  Q_ASSERT_X(control != nullptr, "TMain", name);
  return control;
}

}  // namespace

TMain::TMain(Application& application, const WindowServices& services,
             QWidget* parent)
    : QDialog(parent), application_(application), services_(services) {
  setObjectName(QStringLiteral("Main"));
  setWindowTitle(QString::fromLatin1(main_form::kCaption));
  // The program's only window: an ordinary top-level window with a task-bar
  // entry of its own, not a dialog. It stays a QDialog for its default
  // button (About) and its Escape handling (reject, which does nothing).
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(WindowIcon());
  setFont(FormFont());
  setFixedSize(main_form::kClientWidth, main_form::kClientHeight);

  BuildForm(main_form::kControls, this);
  Find<QLabel>(this, "Image1")->setPixmap(QPixmap::fromImage(BannerPicture()));
  Find<QLabel>(this, "Image2")->setPixmap(QPixmap::fromImage(SeparatorStrip()));
  Cmd_Exit = Find<QPushButton>(this, "Cmd_Exit");
  Command6 = Find<QPushButton>(this, "Command6");
  Command1 = Find<QPushButton>(this, "Command1");
  Frame1 = Find<QWidget>(this, "Frame1");
  Chk_Overwrite = Find<QCheckBox>(this, "Chk_Overwrite");
  Txt_Mame = Find<QLineEdit>(this, "Txt_Mame");
  lbl_prog = Find<QLineEdit>(this, "lbl_prog");
  Chk_Interlace = Find<QCheckBox>(this, "Chk_Interlace");
  Chk_AddDashes = Find<QCheckBox>(this, "Chk_AddDashes");
  Chk_NonInterlace = Find<QCheckBox>(this, "Chk_NonInterlace");
  Button3 = Find<QPushButton>(this, "Button3");
  ComboBox1 = Find<QComboBox>(this, "ComboBox1");
  ComboBox2 = Find<QComboBox>(this, "ComboBox2");
  Chk_D3d = Find<QCheckBox>(this, "Chk_D3d");
  Chk_240 = Find<QCheckBox>(this, "Chk_240");
  Chk_vert = Find<QCheckBox>(this, "Chk_vert");
  SetTabOrder(main_form::kTabOrder, this);
  // The first control in the keyboard order has the focus at the start.
  Cmd_Exit->setFocus();
  ConnectHandlers();

  About = new TAbout(this);
  FormCreate();
}

void TMain::ConnectHandlers() {
  connect(Command6, &QPushButton::clicked, this, &TMain::Command6Click);
  connect(Cmd_Exit, &QPushButton::clicked, this, &TMain::Cmd_ExitClick);
  connect(Button3, &QPushButton::clicked, this, &TMain::Button3Click);
  connect(Command1, &QPushButton::clicked, this, &TMain::Command1Click);
  connect(Chk_Interlace, &QCheckBox::clicked, this, &TMain::Chk_InterlaceClick);
  connect(Chk_NonInterlace, &QCheckBox::clicked, this,
          &TMain::Chk_NonInterlaceClick);
  connect(Chk_D3d, &QCheckBox::clicked, this, &TMain::Chk_NonInterlaceClick);
  connect(Chk_240, &QCheckBox::clicked, this, &TMain::Chk_240Click);
}

void TMain::FormCreate() {
  const std::string program_folder = services_.program_folder();

  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  lbl_prog->setText(QString::fromLatin1(kStatusAccessing));
  QCoreApplication::processEvents();

  // Beside the program, else where an installation puts it.
  std::string error;
  const bool loaded =
      LoadCatalogueFromPlaces(*services_.disk, CataloguePlaces(program_folder),
                              catalogue_, nullptr, &error);
  // What was loaded up to an error stays in the lists, with nothing selected.
  FillList(ComboBox1, catalogue_.non_interlace, catalogue_.non_interlace_default);
  FillList(ComboBox2, catalogue_.interlace, catalogue_.interlace_default);
  if (!loaded) {
    ShowBox(BoxIcon::kError, QString::fromLatin1(kApplicationTitle),
            QFile::decodeName(QByteArray::fromStdString(error)));
    return;
  }
  lbl_prog->setText(QString::fromLatin1(kStatusWaiting));
}

void TMain::FormClose() { application_.SetStopFlag(); }

void TMain::closeEvent(QCloseEvent* event) {
  FormClose();
  if (running_) {
    // The window stays until the run has seen the stop flag or completed;
    // the run then ends the program.
    event->ignore();
    return;
  }
  event->accept();
  application_.RequestTermination();
}

void TMain::reject() {}

void TMain::Cmd_ExitClick() { application_.RequestTermination(); }

void TMain::Command6Click() {
  ArrowCursorWhileModal arrow;
  About->exec();
}

void TMain::Button3Click() {
  FilePickerRequest request;
  request.file_name = QString::fromLatin1(kPickerFileName);
  request.title = QString::fromLatin1(kPickerTitle);
  request.filters << QString::fromLatin1(kPickerFilter);
#ifndef _WIN32
  request.filters << QString::fromLatin1(kPickerAllFiles);
#endif
  services_.file_picker->Run(this, request);
  if (request.file_name != QString::fromLatin1(kPickerFileName)) {
    Txt_Mame->setText(request.file_name);
  }
}

void TMain::SetEmulatorPath(const QString& path) { Txt_Mame->setText(path); }

RunOptions TMain::RunOptionsFromControls() const {
  RunOptions options;
  options.executable_path = QFile::encodeName(Txt_Mame->text()).toStdString();
  options.monitor_vertical = Chk_vert->isChecked();
  options.stretch.interlace = Chk_Interlace->isChecked();
  options.stretch.non_interlace = Chk_NonInterlace->isChecked();
  options.stretch.cap_256 = Chk_240->isChecked();
  options.stretch.non_interlace_entry = SelectedItem(ComboBox1);
  options.stretch.interlace_entry = SelectedItem(ComboBox2);
  options.ini.overwrite = Chk_Overwrite->isChecked();
  options.ini.add_dashes = Chk_AddDashes->isChecked();
  options.ini.d3d = Chk_D3d->isChecked();
  return options;
}

void TMain::Command1Click() {
  Lock();
  running_ = true;
  WindowRunHost host(lbl_prog, this, *services_.message_boxes, application_,
                     services_.sleep, services_.settle_stop);
  RunResult result;
  try {
    result = Run(RunOptionsFromControls(), catalogue_, *services_.disk,
                 *services_.runner, host);
  } catch (const std::exception& error) {
    result.outcome = RunResult::Outcome::kFailed;
    result.message = error.what();
  }
  switch (result.outcome) {
    case RunResult::Outcome::kCheckFailed:
      ShowBox(BoxIcon::kNone, QString::fromLatin1(result.caption),
              QFile::decodeName(QByteArray::fromStdString(result.message)));
      break;
    case RunResult::Outcome::kCompleted:
      ShowBox(BoxIcon::kNone, QString::fromLatin1(kApplicationTitle),
              QFile::decodeName(QByteArray::fromStdString(CompletionText(
                  result.warning, result.summary.passed_over,
                  host.passed_over_names()))));
      break;
    case RunResult::Outcome::kStopped:
      break;
    case RunResult::Outcome::kFailed:
      ShowBox(BoxIcon::kError, QString::fromLatin1(kApplicationTitle),
              QFile::decodeName(QByteArray::fromStdString(result.message)));
      break;
  }
  // Also after an error: a window left locked could do nothing but close.
  running_ = false;
  Unlock();
  if (application_.StopRequested()) application_.RequestTermination();
}

void TMain::Lock() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Command1->setEnabled(false);
  Cmd_Exit->setEnabled(false);
  Frame1->setEnabled(false);
}

void TMain::Unlock() {
  QApplication::restoreOverrideCursor();
  Command1->setEnabled(true);
  Cmd_Exit->setEnabled(true);
  Frame1->setEnabled(true);
}

void TMain::ShowBox(BoxIcon icon, const QString& caption, const QString& text) {
  services_.message_boxes->Show(isVisible() ? this : nullptr,
                                {icon, caption, text});
}

void TMain::ClearMark(QCheckBox* box, void (TMain::*handler)()) {
  if (!box->isChecked()) return;
  box->setChecked(false);
  (this->*handler)();
}

void TMain::DisableD3dWithoutStretch() {
  if (!Chk_240->isChecked() && !Chk_NonInterlace->isChecked() &&
      !Chk_Interlace->isChecked()) {
    Chk_D3d->setEnabled(false);
  }
}

void TMain::Chk_InterlaceClick() {
  if (Chk_Interlace->isChecked()) {
    ClearMark(Chk_NonInterlace, &TMain::Chk_NonInterlaceClick);
    Chk_D3d->setEnabled(true);
    ComboBox2->setEnabled(true);
  }
  DisableD3dWithoutStretch();
  if (!Chk_Interlace->isChecked()) ComboBox2->setEnabled(false);
}

void TMain::Chk_NonInterlaceClick() {
  if (Chk_NonInterlace->isChecked()) {
    ClearMark(Chk_Interlace, &TMain::Chk_InterlaceClick);
    Chk_D3d->setEnabled(true);
    ComboBox1->setEnabled(true);
    ComboBox2->setEnabled(false);
  }
  if (!Chk_NonInterlace->isChecked()) ComboBox1->setEnabled(false);
  DisableD3dWithoutStretch();
}

void TMain::Chk_240Click() {
  Chk_D3d->setEnabled(true);
  DisableD3dWithoutStretch();
}

}  // namespace qv
