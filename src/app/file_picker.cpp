#include "app/file_picker.h"

#include <QDir>

#include "app/modal_cursor.h"
#include "app/picker_dialog.h"

namespace qv {

void SystemFilePicker::Run(QWidget* parent, FilePickerRequest& request) {
  PickerDialog dialog(parent, request.title, request.filters);
  dialog.selectFile(request.file_name);
  ArrowCursorWhileModal arrow;
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) request.file_name = QDir::toNativeSeparators(chosen.front());
}

}  // namespace qv
