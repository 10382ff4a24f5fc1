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
#include <QSignalBlocker>

#include "app/about_dialog.h"
#include "app/application.h"
#include "app/artwork.h"
#include "app/event_wait.h"
#include "app/file_picker.h"
#include "app/input_stop.h"
#include "app/modal_cursor.h"
#include "app/widget_builder.h"

namespace qv {
namespace {

// Bytes one character each: list items and what the listing gives.
QString FromBytes(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) {
  return text.toLatin1().toStdString();
}

// Text in the program's own encoding: paths and messages.
QString FromText(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

std::string ToText(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

// A control's text as the model holds it, and as the widget shows it.
QString Shown(ControlText kind, const std::string& text) {
  return kind == ControlText::kBytes ? FromBytes(text) : FromText(text);
}

std::string Held(MainControl id, const QString& text) {
  return TextOf(id) == ControlText::kBytes ? ToBytes(text) : ToText(text);
}

}  // namespace

TMain::TMain(Application& application, const WindowServices& services,
             QWidget* parent)
    : QDialog(parent),
      application_(application),
      services_(services),
      model_(*this, *services.disk, *services.runner) {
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
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    widgets_[i] =
        findChild<QWidget*>(QString::fromLatin1(main_form::kControls[i].name));
    Q_ASSERT_X(widgets_[i] != nullptr, "TMain", main_form::kControls[i].name);
  }
  static_cast<QLabel*>(Widget(MainControl::Image1))
      ->setPixmap(QPixmap::fromImage(BannerPicture()));
  static_cast<QLabel*>(Widget(MainControl::Image2))
      ->setPixmap(QPixmap::fromImage(SeparatorStrip()));
  SetTabOrder(main_form::kTabOrder, this);
  // The first control in the keyboard order has the focus at the start.
  Widget(main_form::kTabOrder[0])->setFocus();
  ForwardUserInput();
  panel_input_ = new InputStop(Widget(MainControl::Frame1));
  // A caption starts greyed with its control; that of a check box shows
  // the box's keyboard focus.
  for (const main_form::CaptionOf& caption : main_form::kCaptions) {
    ControlChanged(caption.label);
    if (Row(caption.control).kind == ControlKind::kCheckBox) {
      ShowFocusOnCaption(Widget(caption.label), Widget(caption.control));
    }
  }

  About = new TAbout(this);
  model_.Create(services_.program_folder());
  if (services_.listing_cache)
    model_.UseListingCache(services_.listing_cache());
  if (services_.surroundings) model_.UseSurroundings(services_.surroundings());
}

void TMain::ForwardUserInput() {
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const MainControl id = MainControlAt(i);
    QWidget* widget = Widget(id);
    // A check box's click has toggled its mark already; the model toggles
    // its own and the box is drawn from it again.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      connect(button, &QAbstractButton::clicked, this,
              [this, id] { model_.Click(id); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      connect(
          edit, &QLineEdit::textChanged, this,
          [this, id](const QString& text) { model_.Edit(id, Held(id, text)); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      connect(
          combo, &QComboBox::editTextChanged, this,
          [this, id](const QString& text) { model_.Edit(id, Held(id, text)); });
      connect(combo, &QComboBox::currentIndexChanged, this,
              [this, id](int index) { model_.Select(id, index); });
    }
  }
}

void TMain::ControlChanged(MainControl id) {
  QWidget* widget = Widget(id);
  if (id == MainControl::Frame1) {
    // Disabled, the panel stops the user's input to its controls; their
    // own flags and look stay, so the status line stays readable.
    panel_input_->SetStopped(!model_.Enabled(id));
    return;
  }
  // What the model holds is drawn, not forwarded back to it.
  const QSignalBlocker blocker(widget);
  widget->setEnabled(model_.Enabled(id));
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    box->setChecked(model_.Ticked(id));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const QString text = Shown(model_.TextKind(id), model_.Text(id));
    if (edit->text() != text) edit->setText(text);
    if (id == MainControl::lbl_prog) edit->setCursorPosition(0);
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    const ControlText kind = model_.TextKind(id);
    const std::vector<std::string>& items = model_.Items(id);
    const bool same = ListShows(items, static_cast<std::size_t>(combo->count()),
                                [&](std::size_t i, const std::string& item) {
                                  return combo->itemText(static_cast<int>(i)) ==
                                         Shown(kind, item);
                                });
    if (!same) {
      combo->clear();
      for (const std::string& item : items) combo->addItem(Shown(kind, item));
    }
    combo->setCurrentIndex(model_.Selected(id));
    const QString text = Shown(kind, model_.Text(id));
    if (combo->currentText() != text) combo->setEditText(text);
  }
}

void TMain::Focus(MainControl id) {
  // In a window that is not active, the focus it gets when activated.
  Widget(id)->setFocus(Qt::OtherFocusReason);
}

void TMain::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TMain::ShowBox(const FormBox& box) {
  services_.message_boxes->Show(
      isVisible() ? this : nullptr,
      {box.icon, FromText(box.caption),
       box.text_is_listing_bytes ? FromBytes(box.text) : FromText(box.text)});
}

void TMain::ShowAbout() {
  ArrowCursorWhileModal arrow;
  About->exec();
}

void TMain::RunPicker(PickerRequest& request) {
  FilePickerRequest picker;
  picker.file_name = FromText(request.file_name);
  picker.title = FromText(request.title);
  picker.folder = FromText(request.folder);
  for (const PickerRequest::Filter& filter : request.filters) {
    picker.filters << FromText(filter.text);
  }
  services_.file_picker->Run(this, picker);
  request.file_name = ToText(picker.file_name);
}

void TMain::Pump() { QCoreApplication::processEvents(); }

void TMain::Sleep(int milliseconds, const std::function<bool()>& done) {
  services_.sleep(milliseconds, done);
}

void TMain::WaitUntil(const std::function<bool()>& done) {
  HandleEventsUntil(done);
}

void TMain::SettleStop() {
  if (services_.settle_stop) services_.settle_stop();
}

void TMain::RequestTermination() { application_.RequestTermination(); }

void TMain::closeEvent(QCloseEvent* event) {
  if (model_.Close()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TMain::reject() {}

void TMain::SetEmulatorPath(const QString& path) {
  static_cast<QLineEdit*>(Widget(MainControl::Txt_Mame))->setText(path);
}

}  // namespace qv
