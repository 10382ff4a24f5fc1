#include "app/picker_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QRegularExpression>

namespace qv {
namespace {

bool HasWildcards(const QString& name) {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// The patterns of a filter entry: what stands between its parentheses, or
// the whole entry when it has none, one space between patterns.
QString PatternsOf(const QString& entry) {
  static const QRegularExpression kInParentheses(
      QStringLiteral("\\(([^()]*)\\)\\s*$"));
  const QRegularExpressionMatch match = kInParentheses.match(entry);
  const QString patterns = match.hasMatch() ? match.captured(1) : entry;
  return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)
      .join(QLatin1Char(' '));
}

}  // namespace

// Passes folders, and files only while `programs_only` is off or they are
// programs this user may run.
class PickerDialog::ProgramsProxy : public QSortFilterProxyModel {
 public:
  explicit ProgramsProxy(QObject* parent) : QSortFilterProxyModel(parent) {}
  void SetProgramsOnly(bool programs_only) {
    if (programs_only_ == programs_only) return;
    programs_only_ = programs_only;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (!programs_only_) return true;
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    return info.isDir() || info.isExecutable();
  }

 private:
  bool programs_only_ = false;
};

PickerDialog::PickerDialog(QWidget* parent, const QString& title,
                           const QStringList& filters)
    : QFileDialog(parent, title), filters_(filters) {
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);
  // The dialog's own list, so that it can pass programs alone.
  setOption(QFileDialog::DontUseNativeDialog);
  programs_ = new ProgramsProxy(this);
  setProxyModel(programs_);
  setNameFilters(filters_);
  connect(this, &QFileDialog::filterSelected, this, [this](const QString& f) {
    ListProgramsOnly(f == QLatin1String(kProgramsFilter));
  });
  if (!filters_.isEmpty()) {
    selectNameFilter(filters_.front());
    ListProgramsOnly(filters_.front() == QLatin1String(kProgramsFilter));
  }
}

void PickerDialog::ListProgramsOnly(bool programs) {
  programs_->SetProgramsOnly(programs);
}

void PickerDialog::accept() {
  const QStringList chosen = selectedFiles();
  if (chosen.size() == 1) {
    const QFileInfo typed(chosen.front());
    if (HasWildcards(typed.fileName())) {
      // "folder/*.exe": the files of that folder that match.
      if (typed.dir().exists() && typed.dir() != directory()) {
        setDirectory(typed.dir());
      }
      ApplyFilter(PatternsOf(typed.fileName()));
      return;
    }
  }
  QFileDialog::accept();
}

void PickerDialog::ApplyFilter(const QString& patterns) {
  // A pattern typed is a pattern of names: the programs' entry is not one.
  ListProgramsOnly(false);
  for (const QString& entry : filters_) {
    if (entry != QLatin1String(kProgramsFilter) &&
        PatternsOf(entry) == patterns) {
      setNameFilters(filters_);
      selectNameFilter(entry);
      return;
    }
  }
  setNameFilters(filters_ + QStringList{patterns});
  selectNameFilter(patterns);
}

}  // namespace qv
