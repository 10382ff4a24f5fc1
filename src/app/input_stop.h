#pragma once
// A panel whose disabling stops the user's input to its controls without
// touching them: their own enabled flags and their look stay (a disabled
// Qt widget would grey all of its children), only clicks, keys and the
// keyboard focus no longer reach them.

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace qv {

class InputStop : public QObject {
  Q_OBJECT

 public:
  // Watches `panel` and every widget inside it now.
  explicit InputStop(QWidget* panel);

  void SetStopped(bool stopped);
  bool stopped() const { return stopped_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* panel_;
  bool stopped_ = false;
  // The focus policy of each widget that had one, while input is stopped.
  QHash<QWidget*, int> focus_policies_;
};

}  // namespace qv
