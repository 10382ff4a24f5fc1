#include "app/file_picker.h"

#include <QDir>

#include "app/modal_cursor.h"
#include "app/picker_dialog.h"

namespace qv {

void SystemFilePicker::Run(QWidget* parent, FilePickerRequest& request) {
  // The programs first: on this system a program's name has no extension.
  PickerDialog dialog(
      parent, request.title,
      QStringList{QLatin1String(PickerDialog::kProgramsFilter)} +
          request.filters);
  if (!request.folder.isEmpty() && QDir(request.folder).exists()) {
    dialog.setDirectory(request.folder);
  }
  // A pattern in the name box would say otherwise than the programs' entry.
  if (!request.file_name.contains(QLatin1Char('*'))) {
    dialog.selectFile(request.file_name);
  }
  ArrowCursorWhileModal arrow;
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty())
    request.file_name = QDir::toNativeSeparators(chosen.front());
}

}  // namespace qv
