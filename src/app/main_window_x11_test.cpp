// The windows as the X server sees them: the main window is an ordinary
// top-level window with a task-bar entry of its own, titled as the window
// is; the About dialog is a dialog that belongs to it. Runs under an X
// server (scripts/under-xvfb.sh) and reads the properties with xprop.

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "app/app_test_support.h"
#include "version.h"

namespace qv::apptest {
namespace {

QString WindowId(WId id) { return "0x" + QString::number(id, 16); }

// The properties of the X window `id` that say what kind of window it is:
// property name -> value as xprop prints it (a window as its id in hex).
// A property the window lacks is absent.
QMap<QString, QString> XProperties(WId id) {
  QProcess xprop;
  xprop.start("xprop",
              {"-id", WindowId(id), "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE",
               "_NET_WM_STATE", "_NET_WM_NAME", "WM_NAME"});
  QMap<QString, QString> properties;
  if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0) {
    properties.insert("(xprop)", xprop.readAllStandardError());
    return properties;
  }
  // NAME(TYPE) = value, or NAME(WINDOW): window id # 0x...
  static const QRegularExpression kLine(
      R"(^(\w+)\([^)]*\)(?: = |: window id # )(.*)$)");
  for (const QString& line : QString::fromUtf8(xprop.readAllStandardOutput())
                                 .split('\n', Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = kLine.match(line);
    if (match.hasMatch())
      properties.insert(match.captured(1), match.captured(2));
  }
  return properties;
}

}  // namespace

class MainWindowX11Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void windowKinds_data();
  void windowKinds();
  void todaysEmulatorGetsTodaysKeys();
};

void MainWindowX11Test::initTestCase() {
  if (QGuiApplication::platformName() != "xcb") {
    QSKIP("needs an X server: run it through scripts/under-xvfb.sh");
  }
  if (QStandardPaths::findExecutable("xprop").isEmpty()) QSKIP("needs xprop");
}

void MainWindowX11Test::windowKinds_data() {
  QTest::addColumn<bool>("about");  // look at About, opened over the window
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("name");
  QTest::newRow("the main window")
      << false << "_NET_WM_WINDOW_TYPE_NORMAL"
      << QString("\"Quorvane Tool - Version %1\"").arg(kVersion);
  QTest::newRow("About") << true << "_NET_WM_WINDOW_TYPE_DIALOG"
                         << "\"About\"";
}

void MainWindowX11Test::windowKinds() {
  QFETCH(bool, about);
  QFETCH(QString, type);
  QFETCH(QString, name);
  WindowFixture fixture;
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  QMap<QString, QString> properties;
  if (about) {
    ModalAnswerer answerer([&](QWidget* dialog) {
      if (!QTest::qWaitForWindowExposed(dialog)) return;
      properties = XProperties(dialog->winId());
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"),
                        Qt::LeftButton);
    });
    QTest::mouseClick(fixture.control<QPushButton>("Command6"), Qt::LeftButton);
    QVERIFY(answerer.answered_in_time());
  } else {
    properties = XProperties(window.winId());
  }

  QVERIFY2(!properties.contains("(xprop)"),
           qPrintable(properties.value("(xprop)")));
  // Window types in order of preference: the first one counts.
  QCOMPARE(properties.value("_NET_WM_WINDOW_TYPE").split(", ").front(), type);
  QCOMPARE(properties.value("_NET_WM_NAME"), name);
  QCOMPARE(properties.value("WM_NAME"), name);
  // A window that belongs to no other has the task-bar entry.
  QCOMPARE(properties.value("WM_TRANSIENT_FOR"),
           about ? WindowId(window.winId()) : QString());
  QVERIFY2(!properties.value("_NET_WM_STATE").contains("SKIP_TASKBAR"),
           qPrintable(properties.value("_NET_WM_STATE")));
}

// An emulator of today refuses -listinfo, lists switchres among its options
// and gives its listing as XML. The window waits as it always does after
// the listing command, and still hears the option list: its files carry
// the current keys, byte for byte those of the command line.
void MainWindowX11Test::todaysEmulatorGetsTodaysKeys() {
  WindowFixture fixture;
  fixture.sleep_for_real = true;
  const QString emulator_folder = QDir(fixture.FolderPath()).filePath("emu");
  const QString cli_ini = QDir(fixture.FolderPath()).filePath("cli-ini");
  QVERIFY(QDir().mkpath(emulator_folder + "/ini"));
  QVERIFY(QDir().mkpath(cli_ini));
  const QString emulator = emulator_folder + "/mame";
  QFile script(emulator);
  QVERIFY(script.open(QIODevice::WriteOnly));
  script.write(
      "#!/bin/sh\n"
      "case \"$1\" in\n"
      "  -showconfig) printf 'readconfig 1\\nswitchres 0\\nunevenstretch 1\\n' "
      ";;\n"
      "  -listxml) cat <<'XML'\n"
      "<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n"
      "<machine name=\"gridrun\"><display type=\"raster\" rotate=\"0\" "
      "width=\"320\" height=\"240\"/></machine>\n"
      "<machine name=\"tallquest\"><display type=\"raster\" rotate=\"270\" "
      "width=\"640\" height=\"480\"/></machine>\n"
      "</mame>\nXML\n ;;\n"
      "  *) echo \"Error: unknown option: $1\" >&2; exit 6 ;;\n"
      "esac\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  fixture.control<QLineEdit>("Txt_Mame")->setText(emulator);
  fixture.window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.window()));

  QTest::mouseClick(fixture.control<QPushButton>("Command1"), Qt::LeftButton);

  QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
  QCOMPARE(fixture.boxes.shown[0].text,
           "Completed!!\n\n2 files were written.\n\nThe INI files are in " +
               emulator_folder + "/ini.");
  QVERIFY(std::find(fixture.sleeps.begin(), fixture.sleeps.end(), 5000) !=
          fixture.sleeps.end());
  QProcess cli;
  cli.start(QStringLiteral(QV_BIN_DIR "/quorvane-ini"),
            {"--mame", emulator, "--ini-dir", cli_ini, "--catalogue",
             QDir(fixture.ProgramFolder()).filePath("DaviriRUR.txt"), "-q"});
  QVERIFY(cli.waitForFinished(60000));
  QCOMPARE(cli.exitCode(), 0);
  for (const char* game : {"gridrun", "tallquest"}) {
    const QByteArray written =
        ReadFile(emulator_folder + "/ini/" + game + ".ini");
    QVERIFY2(written.contains("\r\nswitchres 1\r\n"), written.constData());
    QVERIFY2(!written.contains("hwstretch"), written.constData());
    QCOMPARE(written, ReadFile(cli_ini + "/" + game + ".ini"));
  }
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::MainWindowX11Test)
#include "main_window_x11_test.moc"
