// The windows as the X server sees them: the main window is an ordinary
// top-level window with a task-bar entry of its own, titled as the window
// is; the About dialog is a dialog that belongs to it. Runs under an X
// server (scripts/under-xvfb.sh) and reads the properties with xprop.

#include <QApplication>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "app/app_test_support.h"

namespace qv::apptest {
namespace {

QString WindowId(WId id) { return "0x" + QString::number(id, 16); }

// The properties of the X window `id` that say what kind of window it is:
// property name -> value as xprop prints it (a window as its id in hex).
// A property the window lacks is absent.
QMap<QString, QString> XProperties(WId id) {
  QProcess xprop;
  xprop.start("xprop", {"-id", WindowId(id), "WM_TRANSIENT_FOR",
                        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_NAME",
                        "WM_NAME"});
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
    if (match.hasMatch()) properties.insert(match.captured(1), match.captured(2));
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
      << "\"Quorvane Tool - Version 3.08\"";
  QTest::newRow("About") << true << "_NET_WM_WINDOW_TYPE_DIALOG" << "\"About\"";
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
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(fixture.control<QPushButton>("Command6"), Qt::LeftButton);
    QVERIFY(answerer.answered_in_time());
  } else {
    properties = XProperties(window.winId());
  }

  QVERIFY2(!properties.contains("(xprop)"), qPrintable(properties.value("(xprop)")));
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

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::MainWindowX11Test)
#include "main_window_x11_test.moc"
