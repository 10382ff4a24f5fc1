#pragma once
// The open-file dialog behind "...", as an interface, so that tests can
// answer it.

#include <QString>
#include <QStringList>

class QWidget;

namespace qv {

struct FilePickerRequest {
  QString title;
  QStringList filters;  // "EXE Files (*.exe)" style entries, first selected
  // In: the name shown in the dialog's file-name box. Out: the full path of
  // the chosen file; unchanged when the user cancels.
  QString file_name;
  // Where the dialog opens; "" for its own choice.
  QString folder;
};

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // Shows the dialog modally and returns when the user has closed it.
  virtual void Run(QWidget* parent, FilePickerRequest& request) = 0;
};

// The system's open-file dialog. The chosen file and its folder need not
// exist; any number of files is one. A name with wildcards is a filter, not
// a choice. It opens listing the programs (PickerDialog::kProgramsFilter,
// before the request's own entries), in `folder` when that exists.
class SystemFilePicker : public FilePicker {
 public:
  void Run(QWidget* parent, FilePickerRequest& request) override;
};

}  // namespace qv
