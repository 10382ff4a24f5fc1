// The real message boxes: modal, OK only, the icon and caption asked for,
// and the normal arrow while they are open, even during a run.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/app_test_support.h"

namespace qv::apptest {

// Calls SystemMessageBoxes::Show once for each table row and compares what the real QMessageBox
// displayed with that row. Show blocks until its box closes, so a ModalAnswerer set up beforehand
// copies the box's properties and clicks OK during that wait. The comparisons run on those copies
// after Show has returned.
class MessageBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  void show_data();
  void show();
};

void MessageBoxesTest::show_data() {
  QTest::addColumn<int>("icon");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("shown_icon");

  QTest::newRow("run message")
      << int(BoxIcon::kNone) << "File not found"
      << "Error: Can't find Mame executable." << int(QMessageBox::NoIcon);
  QTest::newRow("game name, empty caption")
      << int(BoxIcon::kNone) << ""
      << "pacdot" << int(QMessageBox::NoIcon);
  QTest::newRow("error box") << int(BoxIcon::kError) << "Quorvane Tool"
                             << "File not found" << int(QMessageBox::Critical);
  // text() returns the tags unchanged whatever the format, so for this row the check of
  // seen_format is what proves they are not rendered as bold.
  QTest::newRow("text is not markup")
      << int(BoxIcon::kNone) << "Quorvane Tool"
      << "<b>a</b> & b" << int(QMessageBox::NoIcon);
}

void MessageBoxesTest::show() {
  QFETCH(int, icon);
  QFETCH(QString, caption);
  QFETCH(QString, text);
  QFETCH(int, shown_icon);

  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // As during a run.
  QApplication::setOverrideCursor(Qt::WaitCursor);

  QMessageBox* seen = nullptr;
  QString seen_title;
  QString seen_text;
  // The starting values of icon, format, modality and cursor differ from the expected ones, so a
  // property that was never read fails its comparison.
  int seen_icon = -1;
  Qt::TextFormat seen_format = Qt::AutoText;
  QMessageBox::StandardButtons seen_buttons;
  Qt::WindowModality seen_modality = Qt::NonModal;
  Qt::CursorShape cursor = Qt::WaitCursor;
  ModalAnswerer answerer([&](QWidget* modal) {
    seen = qobject_cast<QMessageBox*>(modal);
    if (seen == nullptr) return;
    seen_title = seen->windowTitle();
    seen_text = seen->text();
    seen_icon = seen->icon();
    seen_format = seen->textFormat();
    seen_buttons = seen->standardButtons();
    seen_modality = seen->windowModality();
    // Not null here, because the wait cursor set above is still on the override stack below the
    // arrow.
    cursor = QApplication::overrideCursor()->shape();
    // Must come last: the click ends exec(), and the box is a local of Show, so afterwards `seen`
    // may only be compared with null.
    QTest::mouseClick(seen->button(QMessageBox::Ok), Qt::LeftButton);
  });
  SystemMessageBoxes boxes;
  boxes.Show(&window, {BoxIcon(icon), caption, text});

  QVERIFY(answerer.answered_in_time());
  QVERIFY(seen != nullptr);
  QCOMPARE(seen_title, caption);
  QCOMPARE(seen_text, text);
  QCOMPARE(seen_format, Qt::PlainText);
  QCOMPARE(seen_icon, shown_icon);
  QCOMPARE(seen_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(seen_modality != Qt::NonModal);
  QCOMPARE(cursor, Qt::ArrowCursor);
  // The run's hourglass is back once the box has closed.
  QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // The override stack belongs to the application, so the wait cursor would otherwise carry over
  // into the next row.
  QApplication::restoreOverrideCursor();
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::MessageBoxesTest)
#include "message_boxes_test.moc"
