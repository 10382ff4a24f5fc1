#pragma once
// The open-file dialog of the emulator picker. A name with wildcards ("*" or
// "?") confirmed in its file-name box is a filter to apply, never a file
// chosen: the dialog stays open and lists the files that match it, in the
// folder that the name gives, if any.

#include <QFileDialog>
#include <QStringList>

namespace qv {

class PickerDialog : public QFileDialog {
  Q_OBJECT

 public:
  // The entry that lists the programs: the files this user may run (and
  // the folders), whatever their names.
  static constexpr const char kProgramsFilter[] = "Programs (*)";

  // `filters`: "EXE Files (*.exe)" style entries, the first one selected;
  // kProgramsFilter among them lists the programs.
  PickerDialog(QWidget* parent, const QString& title,
               const QStringList& filters);

  void accept() override;

 private:
  class ProgramsProxy;

  // Lists only programs while kProgramsFilter is in force.
  void ListProgramsOnly(bool programs);

  ProgramsProxy* programs_ = nullptr;
  // Selects the entry whose patterns are `patterns`; when there is none, an
  // entry of its own for them (replacing one typed before).
  void ApplyFilter(const QString& patterns);

  QStringList filters_;
};

}  // namespace qv
