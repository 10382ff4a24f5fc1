#pragma once
// The program as a whole, as its windows see it: the request to end the
// program.

#include <QObject>

namespace qv {

class Application : public QObject {
  Q_OBJECT

 public:
  explicit Application(QObject* parent = nullptr);

  // Asks the program to end once control is back in its main loop.
  void RequestTermination();
  bool TerminationRequested() const { return termination_requested_; }

 signals:
  void terminationRequested();

 private:
  bool termination_requested_ = false;
};

}  // namespace qv
