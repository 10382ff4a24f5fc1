#pragma once
// While a modal dialog or box is open the mouse shows the normal arrow, even
// during a run; the cursor in force before (the run's hourglass) comes back
// when it closes.

#include <QApplication>
#include <QCursor>

namespace qv {

class ArrowCursorWhileModal {
 public:
  ArrowCursorWhileModal() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~ArrowCursorWhileModal() { QApplication::restoreOverrideCursor(); }
  ArrowCursorWhileModal(const ArrowCursorWhileModal&) = delete;
  ArrowCursorWhileModal& operator=(const ArrowCursorWhileModal&) = delete;
};

}  // namespace qv
