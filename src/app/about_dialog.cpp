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

namespace {

PlaceRect PlaceOf(const QRect& rect) {
  return {rect.left(), rect.top(), rect.width(), rect.height()};
}

}  // namespace

void TAbout::setVisible(bool visible) {
  const QWidget* main = parentWidget();
  // Without a main window, About opens over the desktop.
  const QScreen* screen =
      main ? main->screen() : QGuiApplication::primaryScreen();
  const QRect desktop = screen->availableGeometry();
  const QRect main_place = main ? main->frameGeometry() : desktop;
  if (visible && !isVisible()) {
    if (closed_at_) resize(closed_size_);
    const QSize outside =
        closed_at_ ? QSize(closed_at_->about.width, closed_at_->about.height)
                   : QSize(about_form::kOuterWidth, about_form::kOuterHeight);
    const PlaceRect place =
        AboutPlace(PlaceOf(main_place), closed_at_, outside.width(),
                   outside.height(), PlaceOf(desktop));
    move(place.left, place.top);
  } else if (!visible && isVisible()) {
    closed_at_ = AboutClosedAt{PlaceOf(frameGeometry()), PlaceOf(main_place)};
    closed_size_ = size();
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
  if (!closed_at_) resize(whole);
}

void TAbout::Button1Click() { close(); }

}  // namespace qv
