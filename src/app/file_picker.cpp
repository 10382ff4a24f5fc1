#include "app/file_picker.h"

#include <QDir>
#include <QFileDialog>

#include "app/modal_cursor.h"

namespace qv {

void SystemFilePicker::Run(QWidget* parent, FilePickerRequest& request) {
  QFileDialog dialog(parent, request.title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(request.filters);
  if (!request.filters.isEmpty()) dialog.selectNameFilter(request.filters.front());
  dialog.selectFile(request.file_name);
  ArrowCursorWhileModal arrow;
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) request.file_name = QDir::toNativeSeparators(chosen.front());
}

}  // namespace qv
