#include "app/picker_dialog.h"

#include <QFileInfo>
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

PickerDialog::PickerDialog(QWidget* parent, const QString& title,
                           const QStringList& filters)
    : QFileDialog(parent, title), filters_(filters) {
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);
  setNameFilters(filters_);
  if (!filters_.isEmpty()) selectNameFilter(filters_.front());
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
  for (const QString& entry : filters_) {
    if (PatternsOf(entry) == patterns) {
      setNameFilters(filters_);
      selectNameFilter(entry);
      return;
    }
  }
  setNameFilters(filters_ + QStringList{patterns});
  selectNameFilter(patterns);
}

}  // namespace qv
