// Go: a whole run from the window against a stand-in emulator, the box that
// ends it, the checks before it, an error in it, closing the window during
// it, and the options that the window hands to it.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_test_support.h"
#include "generate/run.h"
#include "platform/forwarding_disk.h"
#include "run_options_cases.h"

namespace qv::apptest {
namespace {

// The first entry is never a refinement's pick, so 640x480 comes first: the
// small game then gets 320x240, the last mode that fits it.
constexpr char kGoCatalogue[] = "640 480\n320 240\n";

constexpr char kTwoGames[] =
    "// stand-in listing\n"
    "game (\n"
    "\tname gridrun\n"
    "\tdescription \"Grid Runner\"\n"
    "\tvideo ( screen raster orientation horizontal x 256 y 224 aspectx 4 "
    "aspecty 3 freq 60 )\n"
    ")\n"
    "\n"
    "game (\n"
    "\tname tallquest\n"
    "\tvideo ( screen raster orientation horizontal x 512 y 448 aspectx 4 "
    "aspecty 3 freq 60 )\n"
    ")\n";

// What the window looked like at some moment of a run.
struct Look {
  bool go = false;
  bool exit = false;
  bool panel = false;  // a click on a control of the panel reaches it
  // The panel's controls drawn by their own flags (not greyed by the lock).
  bool panel_look_kept = false;
  bool about = false;
  bool hourglass = false;
};

// A window over kGoCatalogue and an emulator folder with an `ini` folder
// (`folder`, in the fixture's temporary folder), written through `disk` or
// the system's.
class GoFixture : public WindowFixture {
 public:
  explicit GoFixture(QByteArray catalogue = kGoCatalogue,
                     std::unique_ptr<Disk> disk = nullptr,
                     const QString& folder = "emu")
      : WindowFixture(catalogue, CatalogueAt::kBesideProgram, std::move(disk)) {
    emulator_folder = QDir(FolderPath()).filePath(folder);
    QDir().mkpath(emulator_folder + "/ini");
    emulator = emulator_folder + "/mame";
    control<QLineEdit>("Txt_Mame")->setText(emulator);
  }

  Look LookNow() {
    Look look;
    look.go = control<QPushButton>("Command1")->isEnabled();
    look.exit = control<QPushButton>("Cmd_Exit")->isEnabled();
    // A click on "Monitor is Vertical" (which has no interlock) toggles its
    // mark when it reaches the box; a second one puts the mark back.
    auto* vertical = control<QCheckBox>("Chk_vert");
    const bool ticked = vertical->isChecked();
    QTest::mouseClick(vertical, Qt::LeftButton);
    look.panel = vertical->isChecked() != ticked;
    if (look.panel) QTest::mouseClick(vertical, Qt::LeftButton);
    look.panel_look_kept = control<QLineEdit>("lbl_prog")->isEnabled() &&
                           control<QLabel>("Label5")->isEnabled() &&
                           control<QLineEdit>("Txt_Mame")->isEnabled() &&
                           vertical->isEnabled();
    look.about = control<QPushButton>("Command6")->isEnabled();
    look.hourglass = QApplication::overrideCursor() != nullptr &&
                     QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    return look;
  }

  void Click(const char* name) {
    QTest::mouseClick(control<QWidget>(name), Qt::LeftButton);
  }
  void Go() { Click("Command1"); }
  QString Ini(const char* game) const {
    return emulator_folder + "/ini/" + game + ".ini";
  }
  QString Status() { return control<QLineEdit>("lbl_prog")->text(); }

  QString emulator_folder;
  QString emulator;
};

// The warning that the command line gives for a run against `emulator`,
// without its prefix; empty when it gives none.
QString CommandLineWarning(const QString& emulator) {
  QProcess cli;
  cli.start(QStringLiteral(QV_BIN_DIR "/quorvane-ini"),
            {"--mame", emulator, "--dry-run", "--quiet"});
  if (!cli.waitForFinished(60000)) return "(the command line did not end)";
  const QString prefix = "quorvane-ini: warning: ";
  for (const QString& line :
       QString::fromLocal8Bit(cli.readAllStandardError()).split('\n')) {
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  }
  return {};
}

// A listing block for a game of that name.
QByteArray Game(const QByteArray& name) {
  return "game (\n\tname " + name +
         "\n\tvideo ( screen raster orientation horizontal x 256 y 224 )\n)\n";
}

// The system's disk, with a flush that waits until it is released (or 10
// seconds have passed, should nothing release it), and tells on which
// thread it ran.
class HeldFlushDisk : public ForwardingDisk {
 public:
  HeldFlushDisk() : ForwardingDisk(MakeRealDisk()) {}

  bool Flushing() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushing_;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }
  // Whether the flush was released, rather than ended by its time.
  bool WasReleased() {
    std::lock_guard<std::mutex> lock(mutex_);
    return released_;
  }
  std::thread::id flushed_on() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushed_on_;
  }

  bool FlushFolder(const std::string& folder, std::string* error) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      flushed_on_ = std::this_thread::get_id();
      flushing_ = true;
      released_cv_.wait_for(lock, std::chrono::seconds(10),
                            [this] { return released_; });
      flushing_ = false;
    }
    return ForwardingDisk::FlushFolder(folder, error);
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool flushing_ = false;
  bool released_ = false;
  std::thread::id flushed_on_;
};

void VerifyUnlocked(GoFixture& fixture) {
  const Look look = fixture.LookNow();
  QVERIFY(look.go);
  QVERIFY(look.exit);
  QVERIFY(look.panel);
  QVERIFY(look.panel_look_kept);
  QVERIFY(look.about);
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

}  // namespace

class GoTest : public QObject {
  Q_OBJECT

 private slots:
  void wholeRun_data();
  void wholeRun();
  void completionBox_data();
  void completionBox();
  void checkFailures_data();
  void checkFailures();
  void aFailedGoAfterACompletedRunShowsTheFailure_data();
  void aFailedGoAfterACompletedRunShowsTheFailure();
  void pathsInTheBoxAsTheSystemShowsThem_data();
  void pathsInTheBoxAsTheSystemShowsThem();
  void liveDuringTheFlush();
  void errorInTheRunUnlocksTheWindow();
  void gameOf256x264ShowsItsName();
  void closingDuringARun_data();
  void closingDuringARun();
  void closingAsTheEmulatorEnds_data();
  void closingAsTheEmulatorEnds();
  void liveDuringTheListingAndThePause_data();
  void liveDuringTheListingAndThePause();
  void optionsFromControls_data();
  void optionsFromControls();
  void listEntryIsTheSelectedItemNeverTypedText();
};

void GoTest::wholeRun_data() {
  QTest::addColumn<QString>("clicks");
  QTest::addColumn<QByteArray>("gridrun");
  QTest::addColumn<QByteArray>("tallquest");
  // A gridrun.ini there before ("" for none), and the box that ends the run.
  QTest::addColumn<QByteArray>("old_gridrun");
  QTest::addColumn<QString>("box");

  // gridrun (256x224) fits 320x240 unstretched; tallquest (512x448) gets
  // 640x480, stretched: into the non-interlace entry 320x240, or, with
  // interlace and "Auto", staying 640x480.
  QTest::newRow("start state")
      << ""
      << QByteArray(
             "## gridrun ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n")
      << QByteArray(
             "## tallquest ##\r\n\r\nhwstretch 1\r\neffect sharp\r\n"
             "resolution 320x240\r\n")
      << QByteArray() << "Completed!!\n\n2 files were written.";
  QTest::newRow("interlace, Direct3D and dashes")
      << "Chk_Interlace Chk_D3d Chk_AddDashes"
      << QByteArray(
             "## gridrun ##\r\n\r\n-hwstretch 0\r\n-resolution 320x240\r\n")
      << QByteArray(
             "## tallquest ##\r\n\r\n-hwstretch 1\r\n-effect sharp\r\n"
             "-direct3d 1\r\n-d3dfilter none\r\n-d3deffect sharp\r\n"
             "-resolution 640x480\r\n")
      << QByteArray() << "Completed!!\n\n2 files were written.";
  QTest::newRow("no overwrite keeps an existing file")
      << "Chk_Overwrite" << QByteArray("old file\r\n")
      << QByteArray(
             "## tallquest ##\r\n\r\nhwstretch 1\r\neffect sharp\r\n"
             "resolution 320x240\r\n")
      << QByteArray("old file\r\n")
      << "Completed!!\n\n1 file was written.\n\n1 file existed and was left "
         "alone (\"Overwrite existing INI Files\" is not ticked).";
  QTest::newRow("overwrite keeps the owner's lines after the tool's")
      << ""
      << QByteArray(
             "## gridrun ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n"
             "old file\r\n")
      << QByteArray(
             "## tallquest ##\r\n\r\nhwstretch 1\r\neffect sharp\r\n"
             "resolution 320x240\r\n")
      << QByteArray("resolution 1x1\nold file\n")
      << "Completed!!\n\n2 files were written.\n\n1 file kept lines of its "
         "own after the tool's:\n<gridrun.ini>";
  QTest::newRow("overwrite leaves an up-to-date file as it is")
      << ""
      << QByteArray(
             "## gridrun ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n")
      << QByteArray(
             "## tallquest ##\r\n\r\nhwstretch 1\r\neffect sharp\r\n"
             "resolution 320x240\r\n")
      << QByteArray(
             "## gridrun ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n")
      << "Completed!!\n\n1 file was written.\n\n1 file was up to date and "
         "left as it was.";
}

void GoTest::wholeRun() {
  QFETCH(QString, clicks);
  QFETCH(QByteArray, gridrun);
  QFETCH(QByteArray, tallquest);
  QFETCH(QByteArray, old_gridrun);
  QFETCH(QString, box);
  GoFixture fixture;
  WriteEmulator(fixture.emulator, kTwoGames);
  if (!old_gridrun.isEmpty()) {
    QFile old(fixture.Ini("gridrun"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(old_gridrun);
  }
  QFile stale(fixture.emulator_folder + "/listinfo.txt");
  QVERIFY(stale.open(QIODevice::WriteOnly));
  stale.close();
  for (const QString& name : clicks.split(' ', Qt::SkipEmptyParts)) {
    fixture.Click(name.toLatin1().constData());
  }
  const bool list2_enabled =
      fixture.control<QComboBox>("ComboBox2")->isEnabled();
  fixture.window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.window()));
  QSignalSpy ended(&fixture.application, &Application::terminationRequested);
  Look during_box;
  QString status_during_box;
  fixture.boxes.on_show = [&](const BoxRequest&) {
    during_box = fixture.LookNow();
    status_during_box = fixture.Status();
  };

  fixture.Go();

  QCOMPARE(ReadFile(fixture.Ini("gridrun")), gridrun);
  QCOMPARE(ReadFile(fixture.Ini("tallquest")), tallquest);
  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  QCOMPARE(fixture.boxes.shown[0].icon, BoxIcon::kNone);
  QCOMPARE(fixture.boxes.shown[0].caption, QString("Quorvane Tool"));
  // Every box ends naming the folder the files are in.
  QCOMPARE(fixture.boxes.shown[0].text,
           box.replace("<gridrun.ini>", fixture.Ini("gridrun")) +
               "\n\nThe INI files are in " + fixture.emulator_folder + "/ini.");
  QVERIFY(fixture.boxes.parent_visible[0]);
  QCOMPARE(status_during_box, QString("Completed..."));
  // Locked while the run lasts; About stays live.
  QVERIFY(!during_box.go);
  QVERIFY(!during_box.exit);
  QVERIFY(!during_box.panel);
  QVERIFY(during_box.panel_look_kept);
  QVERIFY(during_box.about);
  QVERIFY(during_box.hourglass);
  // The window's own sleeps served the run.
  QVERIFY(std::find(fixture.sleeps.begin(), fixture.sleeps.end(), 5000) !=
          fixture.sleeps.end());

  VerifyUnlocked(fixture);
  QCOMPARE(fixture.control<QComboBox>("ComboBox2")->isEnabled(), list2_enabled);
  QCOMPARE(fixture.Status(), QString("Completed..."));
  QVERIFY(QFile::exists(fixture.emulator_folder + "/listinfo2.txt"));
  QVERIFY(!QFile::exists(fixture.emulator_folder + "/listinfo.txt"));
  QCOMPARE(ended.count(), 0);
  QVERIFY(fixture.window().isVisible());
}

void GoTest::completionBox_data() {
  QTest::addColumn<QByteArray>("listing");
  QTest::addColumn<int>("exit_status");  // of the emulator, after its listing
  QTest::addColumn<QString>("text");     // "<warning>": the command line's
  QTest::addColumn<QStringList>("written");

  QTest::newRow("a clean run") << Game("gridrun") + Game("tallquest") << 0
                               << "Completed!!\n\n2 files were written."
                               << QStringList{"gridrun", "tallquest"};
  QTest::newRow("the emulator ends badly after its games")
      << Game("gridrun") + Game("tallquest") << 3
      << "Completed!!\n\nWarning: <warning>\n\n2 files were written."
      << QStringList{"gridrun", "tallquest"};
  QTest::newRow("one name passed over")
      << Game("..") + Game("gridrun") << 0
      << "Completed!!\n\n1 game was passed over: its name cannot be the name "
         "of a game INI file.\n\"..\"\n\n1 file was written."
      << QStringList{"gridrun"};
  QTest::newRow("names passed over, shown printable")
      << Game("../escape") + Game("gridrun") + Game("sub\\dir") +
             Game("bell\x07") + Game("what?")
      << 0
      << "Completed!!\n\n4 games were passed over: their names cannot be the "
         "names of game INI "
         "files.\n\"../escape\"\n\"sub\\x5cdir\"\n\"bell\\x07\"\n\"what?\""
         "\n\n1 file was written."
      << QStringList{"gridrun"};
  QByteArray seven;
  for (char c = '1'; c <= '7'; ++c) seven += Game(QByteArray("a/") + c);
  QTest::newRow("more passed over than shown")
      << seven + Game("gridrun") << 0
      << "Completed!!\n\n7 games were passed over: their names cannot be the "
         "names of game INI "
         "files.\n\"a/1\"\n\"a/2\"\n\"a/3\"\n\"a/4\"\n\"a/5\"\nand 2 more."
         "\n\n1 file was written."
      << QStringList{"gridrun"};
  const QByteArray long_name = "x/" + QByteArray(200, 'y');
  QTest::newRow("a long name is cut")
      << Game(long_name) << 0
      << "Completed!!\n\n1 game was passed over: its name cannot be the name "
         "of a game INI file.\n\"x/" +
             QString(62, 'y') +
             "...\" (202 bytes)\n\n0 files were "
             "written."
      << QStringList{};
  QTest::newRow("a warning and a name passed over")
      << Game("gridrun") + Game("a:b") << 3
      << "Completed!!\n\nWarning: <warning>\n\n1 game was passed over: its "
         "name cannot be the name of a game INI file.\n\"a:b\"\n\n1 file was "
         "written."
      << QStringList{"gridrun"};
}

void GoTest::completionBox() {
  QFETCH(QByteArray, listing);
  QFETCH(int, exit_status);
  QFETCH(QString, text);
  QFETCH(QStringList, written);
  GoFixture fixture;
  {
    QFile script(fixture.emulator);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/sh\n[ \"$1\" = \"-listinfo\" ] || exit 6\n"
        "cat <<'LISTING'\n" +
        listing + "LISTING\nexit " + QByteArray::number(exit_status) + "\n");
  }
  QFile::setPermissions(fixture.emulator,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  fixture.Go();

  if (text.contains("<warning>")) {
    const QString warning = CommandLineWarning(fixture.emulator);
    QVERIFY2(warning.contains("exit status " + QString::number(exit_status)),
             qPrintable(warning));
    text.replace("<warning>", warning);
  }
  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  QCOMPARE(fixture.boxes.shown[0].icon, BoxIcon::kNone);
  QCOMPARE(fixture.boxes.shown[0].caption, QString("Quorvane Tool"));
  QCOMPARE(fixture.boxes.shown[0].text, text + "\n\nThe INI files are in " +
                                            fixture.emulator_folder + "/ini.");
  QCOMPARE(fixture.Status(), QString("Completed..."));
  QStringList files =
      QDir(fixture.emulator_folder + "/ini").entryList(QDir::Files);
  files.sort();
  QStringList expected_files;
  for (const QString& game : written) expected_files << game + ".ini";
  QCOMPARE(files, expected_files);
  VerifyUnlocked(fixture);
}

void GoTest::checkFailures_data() {
  QTest::addColumn<QString>("path");  // relative to the emulator folder
  QTest::addColumn<bool>("emulator");
  QTest::addColumn<bool>("ini_folder");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("text");
  // The path in full (relative to the emulator folder; "" for none) and
  // why, on a line of their own under the box's words.
  QTest::addColumn<QString>("checked");
  QTest::addColumn<QString>("reason");

  QTest::newRow("no such executable")
      << "nothing-here" << false << true << "File not found"
      << "Error: Can't find Mame executable."
      << "nothing-here"
      << "does not exist";
  QTest::newRow("the path names a folder")
      << "ini" << false << true << "File not found"
      << "Error: Can't find Mame executable."
      << "ini"
      << "is a folder, not the emulator's program";
  QTest::newRow("a file that may not be run")
      << "not-a-program" << false << true << "File not found"
      << "Error: Can't find Mame executable."
      << "not-a-program"
      << "is a file that cannot be run (it may not be executed)";
  QTest::newRow("empty path box") << "" << false << true << "File not found"
                                  << "Error: Can't find Mame executable."
                                  << ""
                                  << "no emulator named";
  QTest::newRow("no ini folder beside the emulator")
      << "mame" << true << false << "Folder not found"
      << QString::fromStdString(MissingIniFolderText()) << "ini"
      << "does not exist";
}

void GoTest::checkFailures() {
  QFETCH(QString, path);
  QFETCH(bool, emulator);
  QFETCH(bool, ini_folder);
  QFETCH(QString, caption);
  QFETCH(QString, text);
  QFETCH(QString, checked);
  QFETCH(QString, reason);
  GoFixture fixture;
  if (emulator) WriteEmulator(fixture.emulator, kTwoGames);
  if (!ini_folder) QVERIFY(QDir(fixture.emulator_folder).rmdir("ini"));
  if (path == "not-a-program") {
    QFile file(fixture.emulator_folder + "/" + path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
  }
  fixture.control<QLineEdit>("Txt_Mame")
      ->setText(path.isEmpty() ? QString()
                               : fixture.emulator_folder + "/" + path);
  Look during_box;
  fixture.boxes.on_show = [&](const BoxRequest&) {
    during_box = fixture.LookNow();
  };

  fixture.Go();

  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  QCOMPARE(fixture.boxes.shown[0].icon, BoxIcon::kNone);
  QCOMPARE(fixture.boxes.shown[0].caption, caption);
  QCOMPARE(
      fixture.boxes.shown[0].text,
      text + "\n\n" +
          (checked.isEmpty() ? QString()
                             : fixture.emulator_folder + "/" + checked + ": ") +
          reason);
  QVERIFY(!during_box.go);
  VerifyUnlocked(fixture);
  // The status line tells of the failed check; no command was started.
  QCOMPARE(fixture.Status(), text.section('\n', 0, 0));
  QVERIFY(!QFile::exists(fixture.emulator_folder + "/listinfo2.txt"));
}

void GoTest::aFailedGoAfterACompletedRunShowsTheFailure_data() {
  QTest::addColumn<bool>("emulator_gone");  // else its ini folder
  QTest::newRow("the emulator gone") << true;
  QTest::newRow("the ini folder gone") << false;
}

// A Go that fails at its checks after a completed run says so in the
// status line, never "Completed..." from the run before.
void GoTest::aFailedGoAfterACompletedRunShowsTheFailure() {
  QFETCH(bool, emulator_gone);
  GoFixture fixture;
  WriteEmulator(fixture.emulator, kTwoGames);
  fixture.window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.window()));
  fixture.Go();
  QCOMPARE(fixture.Status(), QString("Completed..."));

  if (emulator_gone) {
    QVERIFY(QFile::remove(fixture.emulator));
  } else {
    QVERIFY(QDir(fixture.emulator_folder + "/ini").removeRecursively());
  }
  QString status_during_box;
  fixture.boxes.on_show = [&](const BoxRequest&) {
    status_during_box = fixture.Status();
  };
  fixture.Go();

  QCOMPARE(fixture.boxes.shown.size(), std::size_t{2});
  const QString first_line = fixture.boxes.shown[1].text.section('\n', 0, 0);
  QVERIFY2(first_line.startsWith("Error: "), qPrintable(first_line));
  // Already while the box is open, and after it.
  QCOMPARE(status_during_box, first_line);
  QCOMPARE(fixture.Status(), first_line);
  VerifyUnlocked(fixture);
}

void GoTest::pathsInTheBoxAsTheSystemShowsThem_data() {
  QTest::addColumn<QString>("folder");
  QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Jeux vidéo");
  QTest::newRow("a backslash in a name") << QString("back\\slash");
  QTest::newRow("another script") << QString::fromUtf8("ゲーム 日本");
}

// The box names each file that kept lines of its own by its path as the
// system shows it: the folder's own letters, a backslash as a backslash.
void GoTest::pathsInTheBoxAsTheSystemShowsThem() {
  QFETCH(QString, folder);
  GoFixture fixture(kGoCatalogue, nullptr, folder);
  WriteEmulator(fixture.emulator, kTwoGames);
  {
    QFile old(fixture.Ini("gridrun"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("my own line\n");
  }

  fixture.Go();

  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  const QString path = fixture.Ini("gridrun");
  QVERIFY(path.contains(folder));
  QCOMPARE(fixture.boxes.shown[0].text,
           "Completed!!\n\n2 files were written.\n\n1 file kept lines of "
           "its own after the tool's:\n" +
               path + "\n\nThe INI files are in " +
               QFileInfo(path).absolutePath() + ".");
  QVERIFY(ReadFile(path).endsWith("my own line\r\n"));
}

// The flush that puts the files on disk at the end of a run is waited for
// off the window's thread: About opens meanwhile.
void GoTest::liveDuringTheFlush() {
  auto held = std::make_unique<HeldFlushDisk>();
  HeldFlushDisk& disk = *held;
  GoFixture fixture(kGoCatalogue, std::move(held));
  WriteEmulator(fixture.emulator, kTwoGames);
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  bool about_while_flushing = false;
  ModalAnswerer answerer([&](QWidget* modal) {
    about_while_flushing = modal->objectName() == "About" && disk.Flushing();
    modal->close();
    disk.Release();
  });
  bool clicked = false;
  QTimer watch;
  watch.setInterval(10);
  connect(&watch, &QTimer::timeout, &window, [&] {
    if (!clicked && disk.Flushing()) {
      clicked = true;
      fixture.Click("Command6");
    }
  });
  watch.start();
  fixture.Go();
  watch.stop();

  QVERIFY(clicked);
  QVERIFY(answerer.answered_in_time());
  QVERIFY(about_while_flushing);
  QVERIFY(disk.WasReleased());
  QVERIFY(disk.flushed_on() != std::this_thread::get_id());
  // Then the run completed as ever.
  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  QCOMPARE(fixture.boxes.shown[0].text,
           "Completed!!\n\n2 files were written.\n\nThe INI files are in " +
               fixture.emulator_folder + "/ini.");
  QCOMPARE(fixture.Status(), QString("Completed..."));
  VerifyUnlocked(fixture);
}

void GoTest::errorInTheRunUnlocksTheWindow() {
  GoFixture fixture;
  WriteEmulator(fixture.emulator, kTwoGames);
  // A folder where gridrun's file should go: writing it fails.
  QVERIFY(QDir().mkpath(fixture.Ini("gridrun")));
  QSignalSpy ended(&fixture.application, &Application::terminationRequested);
  Look during_box;
  fixture.boxes.on_show = [&](const BoxRequest&) {
    during_box = fixture.LookNow();
  };

  fixture.Go();

  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  QCOMPARE(fixture.boxes.shown[0].icon, BoxIcon::kError);
  QCOMPARE(fixture.boxes.shown[0].caption, QString("Quorvane Tool"));
  QVERIFY2(fixture.boxes.shown[0].text.contains("gridrun"),
           qPrintable(fixture.boxes.shown[0].text));
  QVERIFY(!during_box.go);
  VerifyUnlocked(fixture);
  QVERIFY(fixture.Status() != "Completed...");
  QVERIFY(!QFile::exists(fixture.Ini("tallquest")));
  QCOMPARE(ended.count(), 0);
}

void GoTest::gameOf256x264ShowsItsName() {
  GoFixture fixture("256 264\n");
  WriteEmulator(
      fixture.emulator,
      "game (\n\tname boxed\n\tvideo ( screen raster x 256 y 224 )\n)\n");
  Look during_notice;
  fixture.boxes.on_show = [&](const BoxRequest& box) {
    if (box.text == "boxed") during_notice = fixture.LookNow();
  };

  fixture.Go();

  QCOMPARE(fixture.boxes.shown.size(), std::size_t{2});
  QCOMPARE(fixture.boxes.shown[0].icon, BoxIcon::kNone);
  // Captioned with the program's name, as every other box.
  QCOMPARE(fixture.boxes.shown[0].caption, QString("Quorvane Tool"));
  QCOMPARE(fixture.boxes.shown[0].text, QString("boxed"));
  QVERIFY(!during_notice.go);
  QCOMPARE(fixture.boxes.shown[1].text,
           "Completed!!\n\n1 file was written.\n\nThe INI files are in " +
               fixture.emulator_folder + "/ini.");
  QVERIFY(QFile::exists(fixture.Ini("boxed")));
}

void GoTest::closingDuringARun_data() {
  QTest::addColumn<QByteArray>("listing");
  QTest::addColumn<bool>("completes");
  QTest::newRow("games follow: stops in the first game")
      << QByteArray(kTwoGames) << false;
  // Closed before the emulator has given its listing: the emulator is ended
  // with the run, whatever its listing would have held.
  QTest::newRow("no game follows: stopped all the same")
      << QByteArray() << false;
}

void GoTest::closingDuringARun() {
  QFETCH(QByteArray, listing);
  QFETCH(bool, completes);
  GoFixture fixture;
  WriteEmulator(fixture.emulator, listing);
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  int end_requests = 0;
  Look at_end_request;
  bool visible_at_end_request = false;
  connect(&fixture.application, &Application::terminationRequested, this, [&] {
    ++end_requests;
    at_end_request = fixture.LookNow();
    visible_at_end_request = window.isVisible();
  });
  bool closed = true;
  bool stop_seen_by_close = false;
  // Handled at the run's first pump.
  QTimer::singleShot(0, &window, [&] {
    closed = window.close();
    stop_seen_by_close = fixture.window().model().StopRequested();
  });

  fixture.Go();

  QVERIFY(stop_seen_by_close);
  QVERIFY(!closed);  // the window stayed on screen for the rest of the run
  QCOMPARE(end_requests, 1);
  // The run unlocked the window first, then asked the program to end.
  QVERIFY(at_end_request.go);
  QVERIFY(!at_end_request.hourglass);
  QVERIFY(visible_at_end_request);
  if (completes) {
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
    QCOMPARE(fixture.boxes.shown[0].text, QString("Completed!!"));
    QCOMPARE(fixture.Status(), QString("Completed..."));
  } else {
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{0});
    // Stopped while the emulator was asked for its option list, at the
    // emulator (ended with the close), or before the first game of what it
    // wrote: the status line keeps what it showed then.
    const QString status = fixture.Status();
    QVERIFY2(status == "Waiting..." ||
                 status == "Creating Mame - ListInfo DAT File" ||
                 status == "Opening/Creating - MAME Listinfo DAT File",
             qPrintable(status));
    QVERIFY(!QFile::exists(fixture.Ini("gridrun")));
  }
}

void GoTest::closingAsTheEmulatorEnds_data() {
  QTest::addColumn<QByteArray>("end");  // how the emulator ends, in shell
  QTest::addColumn<bool>("completes");
  // A stop signal reaches the emulator too: it may end of it before the run
  // has seen the close that the same signal asks of the window.
  QTest::newRow("killed by a termination request")
      << QByteArray("kill -TERM $$\n") << false;
  QTest::newRow("killed by Ctrl-C") << QByteArray("kill -INT $$\n") << false;
  QTest::newRow("killed as its terminal goes away")
      << QByteArray("kill -HUP $$\n") << false;
  QTest::newRow("ends with an error status") << QByteArray("exit 1\n") << false;
  QTest::newRow("ends its listing whole")
      << QByteArray("echo '</mame>'\n") << true;
}

void GoTest::closingAsTheEmulatorEnds() {
  QFETCH(QByteArray, end);
  QFETCH(bool, completes);
  GoFixture fixture;
  const QString closed_mark = fixture.emulator_folder + "/closed";
  // Refuses -listinfo; gives one game as XML, then waits for the window to
  // be closed and ends.
  {
    QFile script(fixture.emulator);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/sh\n"
        "if [ \"$1\" != -listxml ]; then echo \"unknown option: $1\" >&2; exit "
        "6; fi\n"
        "echo '<?xml version=\"1.0\"?>'\n"
        "echo '<mame build=\"t\">'\n"
        "echo '<machine name=\"gridrun\"><display type=\"raster\" rotate=\"0\" "
        "width=\"256\" height=\"224\"/></machine>'\n"
        "i=0\n"
        "while [ ! -e '" +
        QFile::encodeName(closed_mark) +
        "' ] && [ $i -lt 600 ]; do\n"
        "  sleep 0.05; i=$((i+1))\n"
        "done\n" +
        end);
  }
  QFile::setPermissions(fixture.emulator,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // Once gridrun's file is there, the run waits for more of the listing:
  // the window is asked to close then, as a stop signal asks it, and the
  // emulator ends.
  const QString gridrun = fixture.Ini("gridrun");
  std::thread closer([&] {
    for (int i = 0; i < 6000 && !QFile::exists(gridrun); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QMetaObject::invokeMethod(
        &window, [&window] { window.close(); }, Qt::QueuedConnection);
    QFile mark(closed_mark);
    mark.open(QIODevice::WriteOnly);
  });
  fixture.Go();
  closer.join();

  QVERIFY(QFile::exists(gridrun));
  if (completes) {
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
    QCOMPARE(fixture.boxes.shown[0].text,
             "Completed!!\n\n1 file was written.\n\nThe INI files are in " +
                 fixture.emulator_folder + "/ini.");
  } else {
    // Stopped: no box, neither a completion nor an error.
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{0});
    QVERIFY(fixture.window().model().StopRequested());
    QVERIFY(fixture.application.TerminationRequested());
  }
  VerifyUnlocked(fixture);
  // Either way the close is seen, and the program ends.
  QTRY_VERIFY(fixture.application.TerminationRequested());
}

void GoTest::liveDuringTheListingAndThePause_data() {
  // How long the stand-in emulator holds its listing, in seconds; whether
  // the window is closed once About has been seen.
  QTest::addColumn<int>("held");
  QTest::addColumn<bool>("close");
  // While the emulator writes its listing: About opens, and the close ends
  // the emulator and the run long before the listing would have come.
  QTest::newRow("listing") << 30 << true;
  // In the 5-second pause after the listing: About opens.
  QTest::newRow("pause") << 0 << false;
}

// The window handles the user's input while the run waits: for the
// emulator's listing and in the pause after it. The keyboard focus is on
// About meanwhile, the one control still live.
void GoTest::liveDuringTheListingAndThePause() {
  QFETCH(int, held);
  QFETCH(bool, close);
  GoFixture fixture;
  fixture.sleep_for_real = true;
  const QString listed = fixture.emulator_folder + "/listed";
  {
    QFile script(fixture.emulator);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/sh\n"
        "[ \"$1\" = -listinfo ] || exit 6\n"
        "sleep " +
        QByteArray::number(held) +
        "\n"
        "printf '%s' '" +
        QByteArray(kTwoGames) +
        "'\n"
        ": >'" +
        QFile::encodeName(listed) + "'\n");
  }
  QFile::setPermissions(fixture.emulator,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));

  // Once the phase has come, About is clicked; the dialog it opens is
  // closed by the answerer. Each step is taken from a timer, that is from
  // the window's own event handling, while the run waits.
  const QString creating = "Creating Mame - ListInfo DAT File";
  bool about_seen = false;
  bool in_phase_at_about = false;
  QWidget* focus_in_run = nullptr;
  QElapsedTimer since_click;
  qint64 about_after_ms = -1;
  ModalAnswerer answerer([&](QWidget* modal) {
    about_after_ms = since_click.elapsed();
    about_seen = modal->objectName() == "About";
    in_phase_at_about =
        fixture.Status() == creating && QFile::exists(listed) == (held == 0);
    modal->close();
  });
  QTimer watch;
  watch.setInterval(20);
  bool clicked = false;
  QElapsedTimer since_close;
  connect(&watch, &QTimer::timeout, &window, [&] {
    const bool phase =
        fixture.Status() == creating && QFile::exists(listed) == (held == 0);
    if (!clicked && phase) {
      clicked = true;
      focus_in_run = window.focusWidget();
      since_click.start();
      fixture.Click("Command6");
      if (close) {
        since_close.start();
        window.close();
      }
    }
  });
  watch.start();
  fixture.Go();
  const qint64 run_after_close_ms = close ? since_close.elapsed() : -1;
  watch.stop();

  QVERIFY(clicked);
  QCOMPARE(focus_in_run, fixture.control<QWidget>("Command6"));
  QVERIFY(answerer.answered_in_time());
  QVERIFY(about_seen);
  QVERIFY(in_phase_at_about);
  // Within a bound that only a frozen window would pass.
  QVERIFY2(about_after_ms < 3000, QByteArray::number(about_after_ms));
  if (close) {
    // Stopped: no box, no file, the program asked to end, well before the
    // emulator's 30 seconds.
    QVERIFY2(run_after_close_ms < 15000,
             QByteArray::number(run_after_close_ms));
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{0});
    QVERIFY(!QFile::exists(fixture.Ini("gridrun")));
    QVERIFY(fixture.application.TerminationRequested());
  } else {
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
    QVERIFY(QFile::exists(fixture.Ini("gridrun")));
    // After the run the focus is back on Go.
    QCOMPARE(window.focusWidget(), fixture.control<QWidget>("Command1"));
  }
}

void GoTest::optionsFromControls_data() {
  QTest::addColumn<int>("row");
  for (std::size_t i = 0; i < std::size(test::kRunOptionsCases); ++i) {
    QTest::newRow(test::kRunOptionsCases[i].name) << static_cast<int>(i);
  }
}

void GoTest::optionsFromControls() {
  QFETCH(int, row);
  const test::RunOptionsCase& c =
      test::kRunOptionsCases[static_cast<std::size_t>(row)];
  GoFixture fixture(kSmallCatalogue);
  // Each click goes to the widget, as the user's would.
  for (const MainControl id : c.clicks) fixture.Click(Row(id).name);
  // The path as meant: the blanks a copy brings along are taken off.
  fixture.control<QLineEdit>("Txt_Mame")->setText(" /opt/emu dir/mame ");

  const RunOptions options = fixture.window().model().Options();
  QCOMPARE(options.executable_path, std::string("/opt/emu dir/mame"));
  QCOMPARE(options.ini.overwrite, c.overwrite);
  QCOMPARE(options.ini.add_dashes, c.dashes);
  QCOMPARE(options.stretch.interlace, c.interlace);
  QCOMPARE(options.stretch.non_interlace, c.non_interlace);
  QCOMPARE(options.stretch.cap_256, c.cap_256);
  QCOMPARE(options.ini.d3d, c.d3d);
  QCOMPARE(options.monitor_vertical, c.vertical);
  // The lists are read whether enabled or not.
  QCOMPARE(options.stretch.non_interlace_entry, std::string("256x240"));
  QCOMPARE(options.stretch.interlace_entry, std::string("Auto"));
  // Nothing else is asked of the run.
  QVERIFY(options.listing_path.empty());
  QVERIFY(options.ini_folder.empty());
  QVERIFY(!options.dry_run);
}

void GoTest::listEntryIsTheSelectedItemNeverTypedText() {
  GoFixture fixture(kSmallCatalogue);
  auto* list1 = fixture.control<QComboBox>("ComboBox1");
  auto* list2 = fixture.control<QComboBox>("ComboBox2");
  list1->setCurrentIndex(2);
  list2->setCurrentIndex(1);
  RunOptions options = fixture.window().model().Options();
  QCOMPARE(options.stretch.non_interlace_entry, std::string("384x288"));
  QCOMPARE(options.stretch.interlace_entry, std::string("640x480"));

  // Text typed over the selection is not an item: nothing counts as selected.
  list1->setEditText("999x999");
  options = fixture.window().model().Options();
  QCOMPARE(options.stretch.non_interlace_entry, std::string());

  // An empty list selects nothing.
  GoFixture only_tall("640 480\n");
  options = only_tall.window().model().Options();
  QCOMPARE(options.stretch.non_interlace_entry, std::string());
  QCOMPARE(options.stretch.interlace_entry, std::string("Auto"));
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::GoTest)
#include "main_window_go_test.moc"
