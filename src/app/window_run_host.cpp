/*
 * Passes a run's calls on to the window: text goes to the status line, waits to the sleep function
 * it was given, and questions about stopping to the application, which is asked afresh each time.
 * The widgets, boxes and application are held by pointer or reference, so they must outlive this
 * object.
 */
#include "app/window_run_host.h"

#include <QCoreApplication>
#include <QLineEdit>

#include "app/application.h"
#include "app/completion_text.h"
#include "app/message_boxes.h"

namespace qv {

WindowRunHost::WindowRunHost(QLineEdit* status_line, QWidget* box_parent,
                             MessageBoxes& boxes,
                             const Application& application,
                             std::function<void(int)> sleep,
                             std::function<void()> settle_stop)
    : status_line_(status_line),
      box_parent_(box_parent),
      boxes_(boxes),
      application_(application),
      sleep_(std::move(sleep)),
      settle_stop_(std::move(settle_stop)) {}

void WindowRunHost::SetStatus(const std::string& text) {
  // Status texts are fixed texts and game names; their bytes are shown as
  // they are.
  status_line_->setText(QString::fromLatin1(text.data(),
                                            static_cast<qsizetype>(text.size())));
  // setText leaves the cursor at the end, which would scroll a long text to its tail; this shows
  // its beginning.
  status_line_->setCursorPosition(0);
}

void WindowRunHost::Pump() { QCoreApplication::processEvents(); }

void WindowRunHost::Sleep(int milliseconds) { sleep_(milliseconds); }

bool WindowRunHost::StopRequested() { return application_.StopRequested(); }

bool WindowRunHost::SettleStop() {
  // The order matters: a close that this asks for waits among the events until Pump handles it,
  // and only then can the answer show it.
  if (settle_stop_) settle_stop_();
  Pump();
  return StopRequested();
}

void WindowRunHost::Notice256x264(const std::string& game_name) {
  boxes_.Show(box_parent_,
              {BoxIcon::kNone, QString(),
               QString::fromLatin1(game_name.data(),
                                   static_cast<qsizetype>(game_name.size()))});
}

void WindowRunHost::GamePassedOver(const std::string& name) {
  if (passed_over_names_.size() < kPassedOverNamesShown) {
    passed_over_names_.push_back(ShownPassedOverName(name));
  }
}

}  // namespace qv
