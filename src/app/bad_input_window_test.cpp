// Bad input and faults through the window, where it differs from the command
// line: a catalogue error is shown at start-up in the error box and the window
// opens anyway; every error of a run comes in the error box with the
// application's title, after which the window is unlocked again. In every row
// nothing is lost: existing game INI files stay as they were unless replaced
// whole, no temporary file is left, nothing lands outside the ini folder.

#include <sys/mount.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include "app/app_test_support.h"

namespace qv::apptest {
namespace {

constexpr char kCatalogue[] = "640 480\n320 240\n";

QByteArray Block(const QByteArray& name, const QByteArray& size) {
  return "game (\n\tname " + name + "\n\tvideo ( screen raster " + size +
         " )\n)\n";
}

// gridrun fits 320x240 as it is; tallquest is stretched into 320x240.
QByteArray TwoGames() {
  return Block("gridrun", "x 256 y 224") + Block("tallquest", "x 512 y 448");
}

// An emulator that prints `listing` and then runs `then` (shell commands).
QByteArray Emulator(const QByteArray& listing, const QByteArray& then = "") {
  return "#!/bin/sh\ncat <<'LISTING'\n" + listing + "LISTING\n" + then;
}

// Every path under `folder`, leaving out what lies inside `skip`.
QSet<QString> PathsUnder(const QString& folder, const QString& skip) {
  QSet<QString> paths;
  QDirIterator it(
      folder,
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
      QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.startsWith(skip + "/")) continue;
    paths.insert(path);
  }
  return paths;
}

bool IsWholeIni(const QString& game, const QByteArray& bytes) {
  const QByteArray head = "## " + game.toLatin1() + " ##\r\n\r\n";
  if (!bytes.startsWith(head) || !bytes.endsWith("\r\n")) return false;
  const qsizetype lines = bytes.count("\r\n");
  return (lines == 4 || lines == 5 || lines == 8) &&
         bytes.contains("resolution ");
}

}  // namespace

class BadInputWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void badInput_data();
  void badInput();
};

void BadInputWindowTest::badInput_data() {
  QTest::addColumn<QByteArray>("catalogue");
  QTest::addColumn<QByteArray>("emulator");  // the script
  QTest::addColumn<QString>("fault");        // what else the row sets up
  QTest::addColumn<QString>("start_error");  // error box at start-up;
                                             // {root}: the fixture's folder
  QTest::addColumn<bool>("run_error");       // the run ends in the error box
  QTest::addColumn<QString>("run_text");     // text of the run's box
  QTest::addColumn<QStringList>("written");  // games whose files it writes

  const QByteArray two = Emulator(TwoGames());

  // The catalogue: its error at start-up, then what a run makes of it.
  QTest::newRow("catalogue missing")
      << QByteArray() << two << "no catalogue"
      << "File not found (looked for {root}/bin/DaviriRUR.txt and "
         "{root}/share/quorvane-tool/DaviriRUR.txt)"
      << true << "List index out of bounds (1)" << QStringList{};
  QTest::newRow("catalogue empty: every game needs a stretch mode")
      << QByteArray("") << two << ""
      << "" << true << "List index out of bounds (1)" << QStringList{};
  QTest::newRow("catalogue with a single-field line")
      << QByteArray("640 480\n320\n320 240\n") << two << ""
      << "List index out of bounds (1)" << true
      << "List index out of bounds (1)" << QStringList{};
  QTest::newRow("catalogue with tabs")
      << QByteArray("640\t480\n320\t240\n") << two << ""
      << "List index out of bounds (1)" << true
      << "List index out of bounds (1)" << QStringList{};
  QTest::newRow("catalogue widths beyond 32 bits")
      << QByteArray("99999999999 480\n320 240\n") << two << ""
      << "" << false << "Completed!!" << QStringList{"gridrun", "tallquest"};

  // The listing: names that cannot be file names are passed over silently.
  QTest::newRow("names with separators, dot-dot, NUL, quotes")
      << QByteArray(kCatalogue)
      << Emulator(Block("../escape", "x 256 y 224") +
                      Block("..", "x 256 y 224") +
                      Block("sub/dir", "x 256 y 224") +
                      Block("\"Two Words\"", "x 256 y 224") +
                      Block("gridrun", "x 256 y 224"),
                  // A shell drops NUL bytes from a script's text; printf
                  // makes one.
                  "printf 'game (\\n\\tname a\\000b\\n\\tvideo ( x 256 y 224 )"
                  "\\n)\\n'\n")
      << ""
      << "" << false << "Completed!!" << QStringList{"gridrun"};
  // An emulator that lists nothing is not one.
  QTest::newRow("empty listing")
      << QByteArray(kCatalogue) << Emulator("") << ""
      << "" << true << "listed no game" << QStringList{};
  QTest::newRow("block without video does not lend its name")
      << QByteArray(kCatalogue)
      << Emulator("game (\n\tname gridrun\n)\n" +
                  Block("tallquest", "x 512 y 448"))
      << "keep gridrun"
      << "" << false << "Completed!!" << QStringList{"tallquest"};

  // The run.
  QTest::newRow("ini folder read-only")
      << QByteArray(kCatalogue) << two << "read-only ini folder"
      << "" << true << "/ini/gridrun.ini: Read-only file system"
      << QStringList{};
  // The owner's "leave this one alone": kept, named, and the run goes on.
  QTest::newRow("read-only game INI file with overwrite")
      << QByteArray(kCatalogue) << two << "read-only tallquest"
      << "" << false
      << "1 file is read-only and was left alone:" << QStringList{"gridrun"};
  QTest::newRow("ini folder removed while the emulator runs")
      << QByteArray(kCatalogue)
      << Emulator(TwoGames(),
                  "if [ \"$1\" = -listinfo ]; then\n"
                  "  rm -rf \"$(dirname \"$0\")/ini\"\nfi\n")
      << ""
      << "" << true << "/ini/gridrun.ini: File not found" << QStringList{};
  QTest::newRow("disk full") << QByteArray(kCatalogue) << Emulator([] {
    QByteArray listing;
    for (int i = 100; i < 300; ++i) {
      listing += Block("g" + QByteArray::number(i), "x 256 y 224");
    }
    return listing;
  }()) << "full disk"
                             << "" << true << "No space left on device"
                             << QStringList{"g100"};
  QTest::newRow("emulator killed in the middle of its output")
      << QByteArray(kCatalogue)
      << QByteArray(
             "#!/bin/sh\nprintf 'game (\\n\\tname gridrun\\n\\tvideo ( x 256 "
             "y 224 )\\n)\\ngame (\\n\\tname tall'\nkill -9 $$\n")
      << ""
      << "" << false << "Completed!!" << QStringList{"gridrun"};
  QTest::newRow("emulator fails with error output")
      << QByteArray(kCatalogue)
      << QByteArray("#!/bin/sh\necho \"unknown option $1\" >&2\nexit 3\n") << ""
      << "" << true << "exit status 3" << QStringList{};
  // Its last message, not the first, says why; it reaches the error box.
  QTest::newRow("emulator fails saying why")
      << QByteArray(kCatalogue)
      << QByteArray(
             "#!/bin/sh\necho 'reading the driver list' >&2\n"
             "echo \"fatal: no rom path for $1\" >&2\nexit 3\n")
      << ""
      << "" << true << "\"fatal: no rom path for -listxml\"" << QStringList{};
}

void BadInputWindowTest::badInput() {
  QFETCH(QByteArray, catalogue);
  QFETCH(QByteArray, emulator);
  QFETCH(QString, fault);
  QFETCH(QString, start_error);
  QFETCH(bool, run_error);
  QFETCH(QString, run_text);
  QFETCH(QStringList, written);

  WindowFixture fixture(fault == "no catalogue" ? std::nullopt
                                                : std::optional(catalogue));
  // Start-up: the catalogue's error, if any, and the window opens.
  if (start_error.isEmpty()) {
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{0});
  } else {
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
    QCOMPARE(fixture.boxes.shown[0].icon, BoxIcon::kError);
    QCOMPARE(fixture.boxes.shown[0].caption, QString("Quorvane Tool"));
    QCOMPARE(fixture.boxes.shown[0].text,
             QString(start_error).replace("{root}", fixture.FolderPath()));
  }
  fixture.boxes.shown.clear();

  const QString emu = QDir(fixture.FolderPath()).filePath("emu");
  const QString ini = emu + "/ini";
  QVERIFY(QDir().mkpath(ini));
  const QString mame = emu + "/mame";
  {
    QFile script(mame);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(emulator);
  }
  QFile::setPermissions(mame,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  fixture.control<QLineEdit>("Txt_Mame")->setText(mame);

  std::vector<QString> mounts;
  auto unmount = qScopeGuard([&] {
    for (const QString& m : mounts)
      umount2(QFile::encodeName(m).constData(), MNT_DETACH);
  });
  QMap<QString, QByteArray> existing;  // by game
  auto keep = [&](const QString& game, const QByteArray& bytes) {
    QFile file(ini + "/" + game + ".ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    existing[game] = bytes;
  };
  const QByteArray ini_path = QFile::encodeName(ini);
  if (fault == "read-only ini folder" || fault == "full disk") {
    const char* size = fault == "full disk" ? "size=16k" : "size=1m";
    if (mount("tmpfs", ini_path.constData(), "tmpfs", 0, size) != 0) {
      QSKIP("cannot mount a tmpfs here");
    }
    mounts.push_back(ini);
    keep(fault == "full disk" ? "g299" : "tallquest", "kept\r\n");
    if (fault == "read-only ini folder" &&
        mount(nullptr, ini_path.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
              nullptr) != 0) {
      QSKIP("cannot remount the tmpfs read-only");
    }
  } else if (fault == "read-only tallquest") {
    keep("tallquest", "read-only\r\n");
    QFile::setPermissions(ini + "/tallquest.ini", QFile::ReadOwner);
  } else if (fault == "keep gridrun") {
    keep("gridrun", "kept\r\n");
  } else {
    keep("other", "kept\r\n");
  }
  const QSet<QString> outside_before = PathsUnder(fixture.FolderPath(), ini);

  QTest::mouseClick(fixture.control<QPushButton>("Command1"), Qt::LeftButton);

  // The run's one box, and the window given back.
  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  const BoxRequest& box = fixture.boxes.shown[0];
  QCOMPARE(box.icon, run_error ? BoxIcon::kError : BoxIcon::kNone);
  QCOMPARE(box.caption, QString("Quorvane Tool"));
  QVERIFY2(box.text.contains(run_text), qPrintable(box.text));
  QVERIFY(fixture.control<QPushButton>("Command1")->isEnabled());
  QVERIFY(fixture.control<QPushButton>("Cmd_Exit")->isEnabled());
  // An emulator that cannot start is not waited for 6000 times.
  QVERIFY(std::count(fixture.sleeps.begin(), fixture.sleeps.end(), 200) == 0);

  // Nothing outside the ini folder but the listing.
  QSet<QString> outside_after = PathsUnder(fixture.FolderPath(), ini);
  outside_after.remove(emu + "/listinfo2.txt");
  QSet<QString> outside_expected = outside_before;
  outside_expected.remove(emu + "/listinfo2.txt");
  if (!QFile::exists(ini)) outside_expected.remove(ini);
  QCOMPARE(outside_after, outside_expected);

  // Inside it: no temporary file, the kept files as they were or replaced
  // whole, every file whole.
  const QDir folder(ini);
  for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden)) {
    QVERIFY2(!file.startsWith(".qv-"), qPrintable(file));
    const QString game = file.chopped(4);
    const QByteArray bytes = ReadFile(folder.filePath(file));
    if (existing.value(game) == bytes) continue;
    if (fault != "full disk")
      QVERIFY2(written.contains(game), qPrintable(file));
    QVERIFY2(IsWholeIni(game, bytes), qPrintable(file));
  }
  for (const QString& game : written) {
    QVERIFY2(IsWholeIni(game, ReadFile(folder.filePath(game + ".ini"))),
             qPrintable(game));
  }
  for (auto it = existing.cbegin(); it != existing.cend(); ++it) {
    if (written.contains(it.key())) continue;
    if (!QFile::exists(ini)) break;  // the row removed the folder
    QCOMPARE(ReadFile(folder.filePath(it.key() + ".ini")), it.value());
  }
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::BadInputWindowTest)
#include "bad_input_window_test.moc"
