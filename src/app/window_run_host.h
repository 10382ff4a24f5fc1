#pragma once
// What a run sees of the window while it works: the status line, the event
// loop, real sleeps, the stop flag and the box for 256 x 264 games; it keeps
// the first of the games passed over for the box at the end.

#include <functional>
#include <string>
#include <vector>

#include "generate/run.h"

class QLineEdit;
class QWidget;

namespace qv {

class Application;
class MessageBoxes;

class WindowRunHost : public RunHost {
 public:
  WindowRunHost(QLineEdit* status_line, QWidget* box_parent,
                MessageBoxes& boxes, const Application& application,
                std::function<void(int)> sleep,
                std::function<void()> settle_stop);

  void SetStatus(const std::string& text) override;
  void Pump() override;
  void Sleep(int milliseconds) override;
  bool StopRequested() override;
  // A close already asked for (the window closed, or a stop signal) is
  // handled before the answer.
  bool SettleStop() override;
  void Notice256x264(const std::string& game_name) override;
  void GamePassedOver(const std::string& name) override;

  // The first passed-over names, as the completion box shows them.
  const std::vector<std::string>& passed_over_names() const {
    return passed_over_names_;
  }

 private:
  QLineEdit* status_line_;
  QWidget* box_parent_;
  MessageBoxes& boxes_;
  const Application& application_;
  std::function<void(int)> sleep_;
  std::function<void()> settle_stop_;
  std::vector<std::string> passed_over_names_;
};

}  // namespace qv
