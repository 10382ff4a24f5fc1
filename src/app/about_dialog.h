#pragma once
// The About dialog: the banner, a credit line, a contact line and Close.
// One object lives as long as the main window; every use shows it again.

#include <QDialog>
#include <QPoint>

class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace qv {

class TAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TAbout(QWidget* parent = nullptr);

  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private slots:
  void Button1Click();

 private:
  QPushButton* Button1 = nullptr;
  // Where the dialog was when it was last closed; it reappears there.
  QPoint last_position_;
  bool shown_before_ = false;
};

}  // namespace qv
