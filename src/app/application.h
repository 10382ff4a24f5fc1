#pragma once
// The program as a whole, as its windows see it: the stop flag that asks a
// run to end early, and the request to end the program.

#include <QObject>
#include <cstdint>

namespace qv {

class Application : public QObject {
  Q_OBJECT

 public:
  explicit Application(QObject* parent = nullptr);

  // Set when the main window is closed; nothing clears it.
  bool StopRequested() const { return stop_flag_ == 1; }
  void SetStopFlag() { stop_flag_ = 1; }

  // Asks the program to end once control is back in its main loop.
  void RequestTermination();
  bool TerminationRequested() const { return termination_requested_; }

 signals:
  void terminationRequested();

 private:
  std::uint8_t stop_flag_ = 0;
  bool termination_requested_ = false;
};

}  // namespace qv
