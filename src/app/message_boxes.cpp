#include "app/message_boxes.h"

#include <QMessageBox>

#include "app/modal_cursor.h"

namespace qv {

void SystemMessageBoxes::Show(QWidget* parent, const BoxRequest& request) {
  QMessageBox box(request.icon == BoxIcon::kError ? QMessageBox::Critical
                                                  : QMessageBox::NoIcon,
                  request.caption, request.text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  // An empty caption stays empty: no program name is put in its place.
  box.setWindowTitle(request.caption);
  ArrowCursorWhileModal arrow;
  box.exec();
}

}  // namespace qv
