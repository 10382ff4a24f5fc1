#pragma once
// The About dialog: the banner, a credit line, a help line and Close.
// One object lives as long as the main window; every use shows it again,
// where and as large as it was when last closed, never smaller than shows
// it whole.

#include <QDialog>
#include <QRect>
#include <optional>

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
  // Where the dialog was, and how large, when it was last closed; it
  // reappears so. None before the first close: then it is centred.
  std::optional<QRect> last_closed_;
};

}  // namespace qv
