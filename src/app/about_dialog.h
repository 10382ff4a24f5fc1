#pragma once
// The About dialog: the banner, a credit line, a contact line and Close.
// One object lives as long as the main window; every use shows it again,
// where and as large as it was when last closed.

#include <QDialog>
#include <QRect>
#include <optional>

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
  // Where the dialog was, and how large, when it was last closed; it
  // reappears so. None before the first close: then it is centred.
  std::optional<QRect> last_closed_;
};

}  // namespace qv
