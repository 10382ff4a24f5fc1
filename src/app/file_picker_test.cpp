// The real open-file dialog behind "...": its settings, and what a choice
// and a cancel leave in the request.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_test_support.h"

namespace qv::apptest {

class FilePickerTest : public QObject {
  Q_OBJECT

 private slots:
  void answer_data();
  void answer();
};

void FilePickerTest::answer_data() {
  QTest::addColumn<QString>("typed");  // empty: cancel
  QTest::addColumn<bool>("exists");
  QTest::newRow("cancel") << "" << false;
  QTest::newRow("an existing file") << "emulator" << true;
  QTest::newRow("a file that does not exist") << "emulator.exe" << false;
}

void FilePickerTest::answer() {
  QFETCH(QString, typed);
  QFETCH(bool, exists);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString chosen = QDir(folder.path()).filePath(typed);
  if (exists) {
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }

  QString title;
  QStringList filters;
  QString shown_name_filter;
  QFileDialog::FileMode mode = QFileDialog::ExistingFiles;
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return;
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    shown_name_filter = dialog->selectedNameFilter();
    mode = dialog->fileMode();
    if (typed.isEmpty()) {
      dialog->reject();
    } else {
      // Typed into the file-name box, as a user would.
      auto* name_box = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (name_box == nullptr) return;
      name_box->setText(chosen);
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    }
  });
  FilePickerRequest request;
  request.title = "Select Mame.exe";
  request.filters = QStringList{"EXE Files (*.exe)", "All Files (*)"};
  request.file_name = "*.exe";
  SystemFilePicker picker;
  picker.Run(nullptr, request);

  QVERIFY(answerer.answered_in_time());
  QCOMPARE(title, QString("Select Mame.exe"));
  QCOMPARE(filters, request.filters);
  QCOMPARE(shown_name_filter, QString("EXE Files (*.exe)"));
  QCOMPARE(mode, QFileDialog::AnyFile);
  QCOMPARE(request.file_name,
           typed.isEmpty() ? QString("*.exe") : QDir::toNativeSeparators(chosen));
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::FilePickerTest)
#include "file_picker_test.moc"
