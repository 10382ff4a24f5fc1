// The About dialog: its form, the keyboard, and where it reappears.

#include <QApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/about_dialog.h"
#include "app/app_test_support.h"

namespace qv::apptest {

class AboutDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void form();
  void closeHasTheFocusAndKeysCloseIt_data();
  void closeHasTheFocusAndKeysCloseIt();
  void escapeClosesIt();
  void neverSmallerThanWhole();
  void firstShownCentredThenWhereLastClosed();
  void comesBackWhereAndAsLargeAsLastClosed_data();
  void comesBackWhereAndAsLargeAsLastClosed();
  void opensOverTheMainWindowWhereverItIs();
  void aboutButtonShowsTheSameDialogModally();
};

void AboutDialogTest::form() {
  TAbout about;
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QCOMPARE(about.windowTitle(), QString("About"));
  QCOMPARE(about.frameGeometry().size(), QSize(317, 140));
  QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
  QVERIFY(about.windowIcon().availableSizes().contains(QSize(32, 32)));

  auto* banner = about.findChild<QLabel*>("Image1");
  QVERIFY(banner);
  QCOMPARE(banner->geometry(), QRect(-184, 0, 561, 65));
  QCOMPARE(banner->pixmap().size(), QSize(492, 61));

  auto* credit = about.findChild<QLabel*>("Label3");
  QVERIFY(credit);
  QCOMPARE(credit->geometry(), QRect(8, 8, 185, 39));
  QVERIFY(credit->text().contains("Quorvane Tool"));
  QVERIFY(credit->font().bold());
  QVERIFY(credit->wordWrap());

  auto* contact = about.findChild<QLabel*>("Label1");
  QVERIFY(contact);
  QCOMPARE(contact->geometry(), QRect(8, 80, 200, 13));
  QVERIFY(contact->text().startsWith("Help: see "));
  QVERIFY(contact->font().bold());

  // Each line whole in its label, in the label's font.
  for (const QLabel* label : {credit, contact}) {
    const QRect room = label->contentsRect();
    const QRect needs = QFontMetrics(label->font())
                            .boundingRect(QRect(0, 0, room.width(), 0),
                                          Qt::TextWordWrap, label->text());
    QVERIFY2(needs.width() <= room.width() && needs.height() <= room.height(),
             qPrintable(QString("%1: \"%2\" needs %3 x %4")
                            .arg(label->objectName(), label->text())
                            .arg(needs.width())
                            .arg(needs.height())));
  }
  // It leads nowhere, so it does not look like a link: in the palette's
  // text colour, not underlined.
  QVERIFY(!contact->font().underline());
  QCOMPARE(contact->palette().color(contact->foregroundRole()),
           contact->palette().color(QPalette::WindowText));
  // Clicking the help line does nothing.
  QTest::mouseClick(contact, Qt::LeftButton);
  QVERIFY(about.isVisible());

  auto* close = about.findChild<QPushButton*>("Button1");
  QVERIFY(close);
  QCOMPARE(close->geometry(), QRect(224, 72, 65, 25));
  QCOMPARE(close->text(), QString("Close"));
  QCOMPARE(about.findChildren<QPushButton*>().size(), 1);
}

void AboutDialogTest::closeHasTheFocusAndKeysCloseIt_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Space") << int(Qt::Key_Space);
}

void AboutDialogTest::closeHasTheFocusAndKeysCloseIt() {
  QFETCH(int, key);
  TAbout about;
  about.show();
  QVERIFY(QTest::qWaitForWindowActive(&about));
  auto* close = about.findChild<QPushButton*>("Button1");
  QTRY_VERIFY(close->hasFocus());
  QTest::keyClick(close, Qt::Key(key));
  QVERIFY(!about.isVisible());
  // It is hidden, not destroyed, and takes the focus again when reopened.
  about.show();
  QVERIFY(QTest::qWaitForWindowActive(&about));
  QTRY_VERIFY(close->hasFocus());
}

void AboutDialogTest::escapeClosesIt() {
  TAbout about;
  about.show();
  QVERIFY(QTest::qWaitForWindowActive(&about));
  const QPoint moved =
      QGuiApplication::primaryScreen()->availableGeometry().topLeft() +
      QPoint(23, 31);
  about.windowHandle()->setFramePosition(moved);
  QTRY_COMPARE(about.pos(), moved);
  QTest::keyClick(about.findChild<QPushButton*>("Button1"), Qt::Key_Escape);
  QVERIFY(!about.isVisible());
  // Closed as Close closes it: it comes back where it was.
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QCOMPARE(about.pos(), moved);
}

void AboutDialogTest::neverSmallerThanWhole() {
  TAbout about;
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  // The window system is told the least size that shows the form whole:
  // the form's first size, with every control inside it.
  const QSize whole = about.size();
  QCOMPARE(about.windowHandle()->minimumSize(), whole);
  for (const char* name : {"Label1", "Label3", "Button1"}) {
    auto* control = about.findChild<QWidget*>(name);
    QVERIFY2(QRect(QPoint(), whole).contains(control->geometry()), name);
  }
  // Still so when it comes back larger.
  about.windowHandle()->resize(whole + QSize(50, 30));
  QTRY_COMPARE(about.size(), whole + QSize(50, 30));
  QVERIFY(about.close());
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QCOMPARE(about.windowHandle()->minimumSize(), whole);
}

void AboutDialogTest::firstShownCentredThenWhereLastClosed() {
  TAbout about;
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  QVERIFY(
      (about.frameGeometry().center() - desktop.center()).manhattanLength() <=
      2);

  // Moved by the user: through the window system, not by the program.
  const QPoint moved = desktop.topLeft() + QPoint(37, 41);
  about.windowHandle()->setFramePosition(moved);
  QTRY_COMPARE(about.pos(), moved);
  QTest::mouseClick(about.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  QVERIFY(!about.isVisible());
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QCOMPARE(about.pos(), moved);
}

void AboutDialogTest::comesBackWhereAndAsLargeAsLastClosed_data() {
  QTest::addColumn<QString>("closed_by");
  QTest::newRow("Close") << "Close";
  QTest::newRow("Enter") << "Enter";
  QTest::newRow("close box") << "close box";
}

void AboutDialogTest::comesBackWhereAndAsLargeAsLastClosed() {
  QFETCH(QString, closed_by);
  TAbout about;
  about.show();
  QVERIFY(QTest::qWaitForWindowActive(&about));
  const QSize first_size = about.size();
  auto* close = about.findChild<QPushButton*>("Button1");

  // Moved and resized by the user, through the window system, twice: each
  // show brings back the last place and size, not the first.
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QSize grown :
       {first_size + QSize(83, 61), first_size + QSize(20, 9)}) {
    const QPoint moved = desktop.topLeft() + QPoint(grown.width() / 3, 29);
    about.windowHandle()->setFramePosition(moved);
    about.windowHandle()->resize(grown);
    QTRY_COMPARE(about.size(), grown);
    QTRY_COMPARE(about.pos(), moved);

    if (closed_by == "Close") {
      QTest::mouseClick(close, Qt::LeftButton);
    } else if (closed_by == "Enter") {
      QTRY_VERIFY(close->hasFocus());
      QTest::keyClick(close, Qt::Key_Return);
    } else {
      QVERIFY(about.close());
    }
    QVERIFY(!about.isVisible());

    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), grown);
    QCOMPARE(about.pos(), moved);
  }
}

// Over the main window: first centred over it, wherever it has been moved;
// then where it was last closed against it, moved along with it, and kept
// on the screen.
void AboutDialogTest::opensOverTheMainWindowWhereverItIs() {
  WindowFixture fixture;
  TMain& window = fixture.window();
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QPoint first_place = desktop.topLeft() + QPoint(20, 30);
  window.windowHandle()->setFramePosition(first_place);
  QTRY_COMPARE(window.pos(), first_place);
  auto* about = window.findChild<TAbout*>("About");
  QVERIFY(about);

  about->show();
  QVERIFY(QTest::qWaitForWindowExposed(about));
  QVERIFY2((about->frameGeometry().center() - window.frameGeometry().center())
                   .manhattanLength() <= 2,
           qPrintable(QString("About at %1,%2, the window at %3,%4")
                          .arg(about->x())
                          .arg(about->y())
                          .arg(window.x())
                          .arg(window.y())));

  // Moved by the user over the window's lower part, and closed; then the
  // window is moved away: About comes back where it was against it.
  const QPoint against = QPoint(60, 150);
  about->windowHandle()->setFramePosition(window.pos() + against);
  QTRY_COMPARE(about->pos(), window.pos() + against);
  QVERIFY(about->close());
  const QPoint moved = desktop.topLeft() + QPoint(300, 200);
  window.windowHandle()->setFramePosition(moved);
  QTRY_COMPARE(window.pos(), moved);
  about->show();
  QVERIFY(QTest::qWaitForWindowExposed(about));
  QCOMPARE(about->pos(), moved + against);
  QVERIFY(window.frameGeometry().intersects(about->frameGeometry()));
  QVERIFY(about->close());

  // A window moved far to the bottom right: About stays on the screen.
  const QPoint far = desktop.bottomRight() - QPoint(window.width() / 2, 40);
  window.windowHandle()->setFramePosition(far);
  QTRY_COMPARE(window.pos(), far);
  about->show();
  QVERIFY(QTest::qWaitForWindowExposed(about));
  QVERIFY2(desktop.contains(about->frameGeometry()),
           qPrintable(QString("About at %1,%2 %3x%4")
                          .arg(about->x())
                          .arg(about->y())
                          .arg(about->frameGeometry().width())
                          .arg(about->frameGeometry().height())));
  QVERIFY(about->close());
}

void AboutDialogTest::aboutButtonShowsTheSameDialogModally() {
  WindowFixture fixture;
  fixture.window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.window()));
  std::vector<QWidget*> opened;
  for (int i = 0; i < 2; ++i) {
    ModalAnswerer answerer([&](QWidget* modal) {
      opened.push_back(modal);
      QTest::mouseClick(modal->findChild<QPushButton*>("Button1"),
                        Qt::LeftButton);
    });
    QTest::mouseClick(fixture.control<QPushButton>("Command6"), Qt::LeftButton);
    QVERIFY(answerer.answered_in_time());
  }
  QCOMPARE(opened.size(), std::size_t{2});
  QVERIFY(qobject_cast<TAbout*>(opened[0]));
  QCOMPARE(opened[0], opened[1]);
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::AboutDialogTest)
#include "about_dialog_test.moc"
