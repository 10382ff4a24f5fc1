// The real open-file dialog behind "...": its settings, what a choice and a
// cancel leave in the request, and a name with wildcards taken as a filter.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_test_support.h"

namespace qv::apptest {

class FilePickerTest : public QObject {
  Q_OBJECT

 private slots:
  void answer_data();
  void answer();
  void wildcardNameIsAFilter_data();
  void wildcardNameIsAFilter();
  void opensOnTheProgramsOfTheFolderAsked();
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
  // The programs first, then the entries asked for.
  QCOMPARE(filters, QStringList{"Programs (*)"} + request.filters);
  QCOMPARE(shown_name_filter, QString("Programs (*)"));
  QCOMPARE(mode, QFileDialog::AnyFile);
  QCOMPARE(request.file_name, typed.isEmpty()
                                  ? QString("*.exe")
                                  : QDir::toNativeSeparators(chosen));
}

void FilePickerTest::wildcardNameIsAFilter_data() {
  QTest::addColumn<QString>("typed");        // in the name box, then Open
  QTest::addColumn<QString>("name_filter");  // the filter then in force
  QTest::addColumn<QStringList>("listed");   // the files then listed
  QTest::addColumn<QString>("then_choose");  // empty: cancel
  QTest::addColumn<QString>("chosen");       // relative to the folder
  QTest::addColumn<bool>("own_entry");       // the filter got its own entry

  QTest::newRow("the name it starts with, then cancel")
      << "*.exe"
      << "EXE Files (*.exe)" << QStringList{"emulator.exe"} << ""
      << "" << false;
  QTest::newRow("another pattern, then a choice")
      << "*.txt"
      << "*.txt" << QStringList{"a.txt", "notes.txt"} << "notes.txt"
      << "notes.txt" << true;
  QTest::newRow("a question mark") << "?.txt"
                                   << "?.txt" << QStringList{"a.txt"} << ""
                                   << "" << true;
  QTest::newRow("every file, then one without an extension")
      << "*"
      << "All Files (*)"
      << QStringList{"a.txt", "emulator", "emulator.exe", "notes.txt"}
      << "emulator"
      << "emulator" << false;
  QTest::newRow("a pattern in another folder")
      << "sub/*.exe"
      << "EXE Files (*.exe)" << QStringList{"other.exe"} << "other.exe"
      << "sub/other.exe" << false;
}

void FilePickerTest::wildcardNameIsAFilter() {
  QFETCH(QString, typed);
  QFETCH(QString, name_filter);
  QFETCH(QStringList, listed);
  QFETCH(QString, then_choose);
  QFETCH(QString, chosen);
  QFETCH(bool, own_entry);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QDir dir(folder.path());
  QVERIFY(dir.mkdir("sub"));
  for (const char* name : {"a.txt", "emulator", "emulator.exe", "notes.txt",
                           "sub/other.exe", "sub/other.txt"}) {
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  const QStringList offered{"EXE Files (*.exe)", "All Files (*)"};
  const QStringList shown = QStringList{"Programs (*)"} + offered;

  bool open_after_pattern = false;
  QString filter_after_pattern;
  QStringList filters_after_pattern;
  QStringList listed_after_pattern;
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* name_box = modal->findChild<QLineEdit*>("fileNameEdit");
    auto* view = modal->findChild<QListView*>("listView");
    if (dialog == nullptr || name_box == nullptr || view == nullptr) return;
    dialog->setDirectory(folder.path());
    name_box->setText(typed);
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    open_after_pattern = dialog->isVisible();
    filter_after_pattern = dialog->selectedNameFilter();
    filters_after_pattern = dialog->nameFilters();
    // The files (not folders) the dialog offers, once it has read the folder.
    auto offered_files = [&] {
      QStringList names;
      const QAbstractItemModel* model = view->model();
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        const QString name = index.data().toString();
        if ((model->flags(index) & Qt::ItemIsEnabled) &&
            QFileInfo(dialog->directory().filePath(name)).isFile()) {
          names << name;
        }
      }
      names.sort();
      return names;
    };
    (void)QTest::qWaitFor([&] { return offered_files() == listed; }, 2000);
    listed_after_pattern = offered_files();
    if (then_choose.isEmpty()) {
      dialog->reject();
    } else {
      name_box->setText(then_choose);
      static_cast<QDialog*>(dialog)->accept();
    }
  });
  FilePickerRequest request;
  request.title = "Select Mame.exe";
  request.filters = offered;
  request.file_name = "*.exe";
  SystemFilePicker picker;
  picker.Run(nullptr, request);

  QVERIFY(answerer.answered_in_time());
  QVERIFY(open_after_pattern);
  QCOMPARE(filter_after_pattern, name_filter);
  QCOMPARE(filters_after_pattern,
           own_entry ? shown + QStringList{name_filter} : shown);
  QCOMPARE(listed_after_pattern, listed);
  QCOMPARE(request.file_name,
           chosen.isEmpty() ? QString("*.exe")
                            : QDir::toNativeSeparators(dir.filePath(chosen)));
}

// It opens in the folder asked for, listing the files this user may run,
// whatever their names; "All Files (*)" lists every file.
void FilePickerTest::opensOnTheProgramsOfTheFolderAsked() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QDir dir(folder.path());
  for (const char* name : {"mame", "notes.txt", "run.sh", "setup.exe"}) {
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  for (const char* name : {"mame", "run.sh"}) {
    QVERIFY(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner |
                                                          QFile::WriteOwner |
                                                          QFile::ExeOwner));
  }
  QString opened_in;
  QStringList programs;
  QStringList every_file;
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* view = modal->findChild<QListView*>("listView");
    if (dialog == nullptr || view == nullptr) return;
    opened_in = dialog->directory().absolutePath();
    auto files = [&] {
      QStringList names;
      const QAbstractItemModel* model = view->model();
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        const QString name = index.data().toString();
        if ((model->flags(index) & Qt::ItemIsEnabled) &&
            QFileInfo(dialog->directory().filePath(name)).isFile()) {
          names << name;
        }
      }
      names.sort();
      return names;
    };
    const QStringList want_programs{"mame", "run.sh"};
    (void)QTest::qWaitFor([&] { return files() == want_programs; }, 2000);
    programs = files();
    dialog->selectNameFilter("All Files (*)");
    emit dialog->filterSelected("All Files (*)");
    const QStringList want_all{"mame", "notes.txt", "run.sh", "setup.exe"};
    (void)QTest::qWaitFor([&] { return files() == want_all; }, 2000);
    every_file = files();
    dialog->reject();
  });
  FilePickerRequest request;
  request.title = "Select Mame.exe";
  request.filters = QStringList{"EXE Files (*.exe)", "All Files (*)"};
  request.file_name = "*.exe";
  request.folder = folder.path();
  SystemFilePicker picker;
  picker.Run(nullptr, request);

  QVERIFY(answerer.answered_in_time());
  QCOMPARE(opened_in, QDir(folder.path()).absolutePath());
  QCOMPARE(programs, (QStringList{"mame", "run.sh"}));
  QCOMPARE(every_file,
           (QStringList{"mame", "notes.txt", "run.sh", "setup.exe"}));
  QCOMPARE(request.file_name, QString("*.exe"));
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::FilePickerTest)
#include "file_picker_test.moc"
