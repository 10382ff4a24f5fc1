#include "app/about_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include "form/about_form.h"
#include "app/artwork.h"
#include "app/widget_builder.h"

namespace qv {

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QString::fromLatin1(about_form::kCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(AboutIcon());
  setFont(FormFont());
  resize(about_form::kOuterWidth, about_form::kOuterHeight);

  BuildForm(about_form::kControls, this);
  findChild<QLabel*>(QStringLiteral("Image1"))
      ->setPixmap(QPixmap::fromImage(BannerPicture()));
  Button1 = findChild<QPushButton*>(QStringLiteral("Button1"));
  // Close is the only control that takes the focus, so Enter and Space
  // press it; Escape closes the dialog, as in every dialog.
  Button1->setFocus();
  connect(Button1, &QPushButton::clicked, this, &TAbout::Button1Click);
}

void TAbout::setVisible(bool visible) {
  if (visible && !isVisible()) {
    if (last_closed_) {
      move(last_closed_->topLeft());
      resize(last_closed_->size());
    } else {
      const QScreen* screen = parentWidget() ? parentWidget()->screen()
                                             : QGuiApplication::primaryScreen();
      const QRect desktop = screen->availableGeometry();
      move(desktop.center() - QPoint(about_form::kOuterWidth / 2,
                                     about_form::kOuterHeight / 2));
    }
  } else if (!visible && isVisible()) {
    last_closed_ = QRect(pos(), size());
  }
  QDialog::setVisible(visible);
  if (visible) Button1->setFocus();
}

void TAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The form's size is that of the whole dialog, frame included. It may be
  // made larger, never smaller than shows it whole.
  const QMargins frame =
      windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QSize whole =
      QSize(about_form::kOuterWidth, about_form::kOuterHeight).shrunkBy(frame);
  setMinimumSize(whole);
  // Once closed, it keeps the size it had then.
  if (!last_closed_) resize(whole);
}

void TAbout::Button1Click() { close(); }

}  // namespace qv
