#pragma once
// The About dialog: the banner, a credit line, a help line and Close.
// One object lives as long as the main window; every use shows it again
// over the main window (AboutPlace), where and as large as it was when last
// closed, never smaller than shows it whole.

#include <QDialog>
#include <QRect>
#include <optional>

#include "form/about_place.h"

class QPushButton;
class QShowEvent;

namespace qv {

class TAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TAbout(QWidget* parent = nullptr);

  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void Button1Click();

 private:
  QPushButton* Button1 = nullptr;
  // Where the dialog and the main window were when it was last closed, and
  // how large it was; it reappears so. None before the first close: then
  // it is centred over the main window.
  std::optional<AboutClosedAt> closed_at_;
  QSize closed_size_;
};

}  // namespace qv
