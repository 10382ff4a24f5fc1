// The main window at rest: its controls as the form describes them, the
// keyboard, the catalogue load at start-up, the emulator picker, and how the
// program ends.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/about_dialog.h"
#include "app/app_test_support.h"
#include "version.h"
#include "expected_main_form.h"

namespace qv::apptest {

// Drives a real main window through mouse clicks and key presses and compares its widgets, model
// and signals with what is expected. Each test function builds its own WindowFixture, so nothing a
// test types, ticks or loads carries over to the next. Qt Test runs a slot ending in _data first
// to fill a table, then calls the slot of the same name once for each row, and QFETCH reads the
// columns by name, so names and types must agree in both. The fixture also stands in for the
// outside: it supplies the catalogue, answers the file picker and records the message boxes. Tests
// that need the keyboard wait until the window is active, because focus follows the active window.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsAsTheFormDescribes_data();
  void controlsAsTheFormDescribes();
  void startState();
  void windowIsFixedWithOnlyACloseBox();
  void tabOrder();
  void enterOnAControlThatIsNoButtonOpensAbout_data();
  void enterOnAControlThatIsNoButtonOpensAbout();
  void enterOrSpaceOnExitEndsTheProgram_data();
  void enterOrSpaceOnExitEndsTheProgram();
  void escapeDoesNothing();
  void catalogueLoad_data();
  void catalogueLoad();
  void picker_data();
  void picker();
  void everyPickStartsFromExeAgain();
  void exitEndsWithoutTheCloseHandler();
  void closingWhileIdleEndsTheProgram();
};

// name, kind, parent, geometry and text as the form's table gives them.
void MainWindowTest::controlsAsTheFormDescribes_data() {
  // The control's name has no column of its own: it is the row's tag, and the test reads it back
  // from there.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("bold");

  // The widget class that draws each kind of control.
  auto widget_class = [](ControlKind kind) -> QString {
    switch (kind) {
      case ControlKind::kPicture:
      case ControlKind::kLabel:
        return "QLabel";
      case ControlKind::kButton:
        return "QPushButton";
      case ControlKind::kPanel:
        return "QWidget";
      case ControlKind::kCheckBox:
        return "QCheckBox";
      case ControlKind::kEdit:
        return "QLineEdit";
      case ControlKind::kComboBox:
        return "QComboBox";
    }
    // Reached only by a value outside the cases above. It is no widget class name, so the row
    // fails at the class comparison.
    return "?";
  };
  for (const test::ExpectedControl& row : test::kExpectedMainForm) {
    // An empty parent in the table stands for the window itself, whose object name is Main. The
    // position is counted from that parent, as QWidget::geometry() does.
    QTest::newRow(row.name)
        << widget_class(row.kind)
        << (row.parent[0] == '\0' ? QString("Main") : QString(row.parent))
        << QRect(row.left, row.top, row.width, row.height) << row.text
        << row.bold;
  }
}

void MainWindowTest::controlsAsTheFormDescribes() {
  QFETCH(QString, kind);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, bold);
  WindowFixture fixture;
  // The tag set by newRow() is the object name to look up, so renaming a row would break the
  // lookup.
  const char* name = QTest::currentDataTag();
  QWidget* control = fixture.control<QWidget>(name);

  // This compares the exact class name, where a qobject_cast would also accept a subclass.
  QCOMPARE(control->metaObject()->className(), kind);
  QCOMPARE(control->parentWidget()->objectName(), parent);
  QCOMPARE(control->geometry(), geometry);
  QCOMPARE(control->font().bold(), bold);
  QCOMPARE(control->font().pointSize(), 8);
  // Stays empty for a control that is neither label, button nor edit box, such as the panel. A
  // null QString equals an empty one, so such a row passes with an empty text.
  QString shown;
  if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
  // QAbstractButton covers push buttons and check boxes alike.
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    shown = button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
  if (qobject_cast<QComboBox*>(control)) {
    shown = "";  // filled by the catalogue, not by the form
  }
  QCOMPARE(shown, text);
}

void MainWindowTest::startState() {
  WindowFixture fixture;
  // Reads the widget at each call, so the same lambda can check Chk_Overwrite again after the
  // click at the end.
  auto ticked = [&](const char* name) {
    return fixture.control<QCheckBox>(name)->isChecked();
  };
  QVERIFY(ticked("Chk_Overwrite"));
  QVERIFY(ticked("Chk_NonInterlace"));
  QVERIFY(!ticked("Chk_Interlace"));
  QVERIFY(!ticked("Chk_AddDashes"));
  QVERIFY(!ticked("Chk_D3d"));
  QVERIFY(!ticked("Chk_240"));
  QVERIFY(!ticked("Chk_vert"));
  QVERIFY(fixture.control<QCheckBox>("Chk_D3d")->isEnabled());
  QVERIFY(fixture.control<QComboBox>("ComboBox1")->isEnabled());
  QVERIFY(!fixture.control<QComboBox>("ComboBox2")->isEnabled());
  QVERIFY(fixture.control<QComboBox>("ComboBox1")->isEditable());

  auto* status = fixture.control<QLineEdit>("lbl_prog");
  QVERIFY(status->isReadOnly());
  // Two roles of the same palette are compared rather than a fixed colour, so the check does not
  // depend on the colours of the machine it runs on.
  QCOMPARE(status->palette().color(QPalette::Base),
           status->palette().color(QPalette::Midlight));
  QVERIFY(!fixture.control<QLineEdit>("Txt_Mame")->isReadOnly());

  // The default button is the one that takes Enter when the focus is on a control that is no
  // button; enterOnAControlThatIsNoButtonOpensAbout relies on it.
  QVERIFY(fixture.control<QPushButton>("Command6")->isDefault());
  QVERIFY(!fixture.control<QPushButton>("Command1")->isDefault());
  QVERIFY(!fixture.control<QPushButton>("Cmd_Exit")->isDefault());

  // Labels: word-wrapped where the form says so, Label4 right-aligned,
  // Label7 the only opaque one.
  for (const char* name :
       {"Label2", "Label5", "Label8", "Label10", "Label11", "Label12",
        "Label13", "Label14", "Label3", "Label4", "Label6", "Label7"}) {
    QVERIFY2(fixture.control<QLabel>(name)->wordWrap(), name);
  }
  QVERIFY(!fixture.control<QLabel>("Label1")->wordWrap());
  // Tests one bit of the alignment, so the vertical part may be anything.
  QVERIFY(fixture.control<QLabel>("Label4")->alignment() & Qt::AlignRight);
  QVERIFY(fixture.control<QLabel>("Label3")->alignment() & Qt::AlignLeft);
  QVERIFY(fixture.control<QLabel>("Label7")->autoFillBackground());
  QVERIFY(!fixture.control<QLabel>("Label6")->autoFillBackground());

  // The pictures at their own size, from their top-left corner.
  const QPixmap banner = fixture.control<QLabel>("Image1")->pixmap();
  // The exact pixel size together with unscaled contents means the picture is drawn pixel for
  // pixel.
  QCOMPARE(banner.size(), QSize(492, 61));
  QVERIFY(!fixture.control<QLabel>("Image1")->hasScaledContents());
  QCOMPARE(fixture.control<QLabel>("Image2")->pixmap().size(), QSize(491, 3));
  QVERIFY(fixture.control<QLabel>("Image2")->alignment() & Qt::AlignTop);

  // Clicking the label beside a box does not change the box.
  QTest::mouseClick(fixture.control<QLabel>("Label11"), Qt::LeftButton);
  QVERIFY(ticked("Chk_Overwrite"));
}

void MainWindowTest::windowIsFixedWithOnlyACloseBox() {
  WindowFixture fixture;
  TMain& window = fixture.window();
  QCOMPARE(window.windowTitle(),
           QString("Quorvane Tool - Version %1").arg(kVersion));
  QCOMPARE(window.size(), QSize(419, 346));
  // Minimum and maximum both equal to the size leave the user no room to resize the window.
  QCOMPARE(window.minimumSize(), QSize(419, 346));
  QCOMPARE(window.maximumSize(), QSize(419, 346));
  const Qt::WindowFlags flags = window.windowFlags();
  // An ordinary top-level window, not a dialog: it has a task-bar entry.
  QCOMPARE(window.windowType(), Qt::Window);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(flags & Qt::WindowSystemMenuHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(!window.windowIcon().isNull());
  // Asks for a 32x32 picture in the icon itself; one merely scaled to that size on request would
  // not be listed.
  QVERIFY(window.windowIcon().availableSizes().contains(QSize(32, 32)));
}

void MainWindowTest::tabOrder() {
  WindowFixture fixture;
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  // Focus may arrive a little after activation, so this retries for a while. The cast gives both
  // sides the type QWidget*, which the comparison needs.
  QTRY_COMPARE(QApplication::focusWidget(),
               static_cast<QWidget*>(fixture.control<QPushButton>("Cmd_Exit")));

  // ComboBox2 starts disabled and is passed over; the status line is a stop.
  const QStringList expected = {
      "Command6", "Command1",      "Chk_Overwrite", "Txt_Mame",
      "lbl_prog", "Chk_Interlace", "Chk_AddDashes", "Chk_NonInterlace",
      "Button3",  "ComboBox1",     "Chk_D3d",       "Chk_240",
      "Chk_vert", "Cmd_Exit"};
  QStringList visited;
  // The walk starts on Cmd_Exit, so the first Tab must wrap round to Command6. Fourteen Tabs later
  // it must be back on Cmd_Exit, which closes the circle and shows that no stop was missed or
  // added.
  for (qsizetype i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // An editable combo box hands the focus to its edit box.
    while (focus != nullptr && focus->objectName().isEmpty()) {
      // Climbs to the nearest named widget, so a focused inner edit box is recorded as ComboBox1.
      focus = focus->parentWidget();
    }
    visited << (focus ? focus->objectName() : QString("(none)"));
  }
  QCOMPARE(visited, expected);
}

void MainWindowTest::enterOnAControlThatIsNoButtonOpensAbout_data() {
  QTest::addColumn<QString>("focus");
  // A sample of the kinds: an editable and a read-only edit box, two check boxes and the editable
  // list.
  for (const char* name :
       {"Txt_Mame", "lbl_prog", "Chk_Overwrite", "Chk_vert", "ComboBox1"}) {
    QTest::newRow(name) << QString(name);
  }
}

void MainWindowTest::enterOnAControlThatIsNoButtonOpensAbout() {
  QFETCH(QString, focus);
  WindowFixture fixture;
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QWidget* control = fixture.control<QWidget>(focus.toLatin1().constData());
  control->setFocus();
  // For ComboBox1 the focus may sit in its inner edit box, so a focused descendant counts too.
  QTRY_VERIFY(control->hasFocus() ||
              control->isAncestorOf(QApplication::focusWidget()));

  QString opened;
  bool close_had_focus = false;
  bool modal = false;
  // Must be set up before the Enter below, as it acts while the modal dialog is open. It only
  // notes what it sees in the locals above, and the checks follow later: a failing QVERIFY in here
  // would return from the lambda, not from the test.
  ModalAnswerer answerer([&](QWidget* dialog) {
    opened = dialog->objectName();
    modal = dialog->windowModality() == Qt::ApplicationModal;
    // The keyboard reaches the dialog once it is the active window, and
    // there goes to the dialog's own focus widget.
    if (!QTest::qWaitForWindowActive(dialog)) return;
    QWidget* close = dialog->findChild<QPushButton*>("Button1");
    close_had_focus = close != nullptr && dialog->focusWidget() == close;
    // Enter in the About dialog closes it.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

  // Checked first, because the noted values mean nothing if no dialog was answered.
  QVERIFY(answerer.answered_in_time());
  QCOMPARE(opened, QString("About"));
  QVERIFY(close_had_focus);
  QVERIFY(modal);  // the main window cannot be used meanwhile
  // The closed dialog is hidden, not destroyed: it must still be found as a child of the main
  // window.
  QVERIFY(!window.findChild<TAbout*>()->isVisible());
  QVERIFY(window.isVisible());
}

void MainWindowTest::enterOrSpaceOnExitEndsTheProgram_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Space") << int(Qt::Key_Space);
}

void MainWindowTest::enterOrSpaceOnExitEndsTheProgram() {
  QFETCH(int, key);
  WindowFixture fixture;
  TMain& window = fixture.window();
  QSignalSpy ended(&fixture.application, &Application::terminationRequested);
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  // Right after the start, the focus is on Exit.
  QTRY_VERIFY(fixture.control<QPushButton>("Cmd_Exit")->hasFocus());
  // Exit has to answer Enter itself here, although Command6 is the default button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
  QCOMPARE(ended.count(), 1);
}

void MainWindowTest::escapeDoesNothing() {
  WindowFixture fixture;
  TMain& window = fixture.window();
  QSignalSpy ended(&fixture.application, &Application::terminationRequested);
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  fixture.control<QLineEdit>("Txt_Mame")->setFocus();
  QTest::keyClick(fixture.control<QLineEdit>("Txt_Mame"), Qt::Key_Escape);
  // Sent to the window as well, so that the result does not hang on what the edit box does with
  // the key.
  QTest::keyClick(&window, Qt::Key_Escape);
  QVERIFY(window.isVisible());
  QCOMPARE(ended.count(), 0);
  // Closing the window sets this flag, as closingWhileIdleEndsTheProgram shows, so it must still
  // be clear.
  QVERIFY(!fixture.window().model().StopRequested());
}

void MainWindowTest::catalogueLoad_data() {
  QTest::addColumn<int>("at");  // CatalogueAt
  // Tells a missing file (no value) from an empty one (a value of no bytes); the two rows below
  // expect different results.
  QTest::addColumn<std::optional<QByteArray>>("catalogue");
  QTest::addColumn<QStringList>("list1");
  // The index of the chosen item, or -1 for no selection.
  QTest::addColumn<int>("selected1");
  QTest::addColumn<QStringList>("list2");
  QTest::addColumn<int>("selected2");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("error");  // {root}: the fixture's folder

  const int beside = int(CatalogueAt::kBesideProgram);
  // 384x288 still belongs to the first list, while 640x480 goes to the second, which has Auto
  // ahead of its modes.
  QTest::newRow("modes split at 288 lines")
      << beside << std::optional<QByteArray>(kSmallCatalogue)
      << QStringList{"256x240", "320x240", "384x288"} << 0
      << QStringList{"Auto", "640x480", "800x600"} << 0 << "Waiting..."
      << "";

  QTest::newRow("installed: in the data folder")
      << int(CatalogueAt::kDataFolder)
      << std::optional<QByteArray>(kSmallCatalogue)
      << QStringList{"256x240", "320x240", "384x288"} << 0
      << QStringList{"Auto", "640x480", "800x600"} << 0 << "Waiting..."
      << "";

  QByteArray many;
  QStringList many_items;
  // Gives 201x240 to 224x240. The 23rd, 223x240, has index 22; a 24th follows it, so picking the
  // last item would not pass. With the three modes of the small catalogue the default is index 0.
  for (int i = 1; i <= 24; ++i) {
    many += QByteArray::number(200 + i) + " 240\n";
    many_items << QString::number(200 + i) + "x240";
  }
  QTest::newRow("the 23rd mode is the default")
      << beside << std::optional<QByteArray>(many) << many_items << 22
      << QStringList{"Auto"} << 0 << "Waiting..."
      << "";

  // An empty file is no error: Auto is still added and selected, and the status reaches its idle
  // text.
  QTest::newRow("empty file")
      << beside << std::optional<QByteArray>(QByteArray()) << QStringList{}
      << -1 << QStringList{"Auto"} << 0 << "Waiting..."
      << "";

  // The box names both places looked at.
  QTest::newRow("missing file")
      << beside << std::optional<QByteArray>() << QStringList{} << -1
      << QStringList{} << -1 << "Accessing Duzude VOR Resolutions"
      << "File not found (looked for {root}/bin/DaviriRUR.txt and "
         "{root}/share/quorvane-tool/DaviriRUR.txt)";

  // The tab does not separate fields, so the third line has one field and asking for field 1
  // fails. The modes before it stay in the lists, 256 224 after it is not loaded, nothing gets
  // selected and the status keeps its loading text.
  QTest::newRow("a line with one field")
      << beside
      << std::optional<QByteArray>("320 240\n640 480\n720\t576\n256 224\n")
      << QStringList{"320x240"} << -1 << QStringList{"Auto", "640x480"} << -1
      << "Accessing Duzude VOR Resolutions"
      << "List index out of bounds (1)";
}

void MainWindowTest::catalogueLoad() {
  QFETCH(std::optional<QByteArray>, catalogue);
  QFETCH(QStringList, list1);
  QFETCH(int, selected1);
  QFETCH(QStringList, list2);
  QFETCH(int, selected2);
  QFETCH(QString, status);
  QFETCH(QString, error);
  QFETCH(int, at);

  // The load has run by the time the fixture is built, so the lists can be checked at once.
  WindowFixture fixture(catalogue, CatalogueAt(at));
  // The folder is known only now, so the table carries a placeholder for it.
  error.replace(QStringLiteral("{root}"), fixture.FolderPath());
  auto items = [](QComboBox* combo) {
    QStringList all;
    for (int i = 0; i < combo->count(); ++i) all << combo->itemText(i);
    return all;
  };
  auto* combo1 = fixture.control<QComboBox>("ComboBox1");
  auto* combo2 = fixture.control<QComboBox>("ComboBox2");
  QCOMPARE(items(combo1), list1);
  QCOMPARE(combo1->currentIndex(), selected1);
  QCOMPARE(items(combo2), list2);
  QCOMPARE(combo2->currentIndex(), selected2);
  QCOMPARE(fixture.control<QLineEdit>("lbl_prog")->text(), status);

  if (error.isEmpty()) {
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{0});
  } else {
    // The error box, before the window is shown.
    QCOMPARE(fixture.boxes.shown.size(), std::size_t{1});
    QCOMPARE(fixture.boxes.shown[0].icon, BoxIcon::kError);
    QCOMPARE(fixture.boxes.shown[0].caption, QString("Quorvane Tool"));
    QCOMPARE(fixture.boxes.shown[0].text, error);
    // Entry 0 here belongs to the same box as shown[0]; the size check above keeps both lookups in
    // range.
    QVERIFY(!fixture.boxes.parent_visible[0]);
  }
  // The window opens all the same.
  fixture.window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&fixture.window()));
}

void MainWindowTest::picker_data() {
  QTest::addColumn<QString>("before");
  // No value means the user cancelled the picker.
  QTest::addColumn<std::optional<QString>>("answer");
  QTest::addColumn<QString>("after");

  QTest::newRow("cancel keeps the default")
      << "g:\\mame32\\mame32.exe" << std::optional<QString>()
      << "g:\\mame32\\mame32.exe";
  // The two trailing spaces must survive: the path is not trimmed.
  QTest::newRow("cancel keeps an edited path")
      << "/opt/emu/mame  " << std::optional<QString>() << "/opt/emu/mame  ";
  // An emptied box stays empty; the default path is not put back.
  QTest::newRow("cancel keeps an emptied box")
      << "" << std::optional<QString>() << "";
  QTest::newRow("a choice replaces the box")
      << "/somewhere/else" << std::optional<QString>("/opt/emu/mame")
      << "/opt/emu/mame";
  QTest::newRow("a file that does not exist is taken")
      << "" << std::optional<QString>("/no/such/folder/emulator.exe")
      << "/no/such/folder/emulator.exe";
}

void MainWindowTest::picker() {
  QFETCH(QString, before);
  QFETCH(std::optional<QString>, answer);
  QFETCH(QString, after);
  WindowFixture fixture;
  auto* path = fixture.control<QLineEdit>("Txt_Mame");
  path->setText(before);
  // Set before the click, since the picker is asked during it.
  fixture.picker.answer = answer;

  QTest::mouseClick(fixture.control<QPushButton>("Button3"), Qt::LeftButton);

  QCOMPARE(path->text(), after);
  QCOMPARE(fixture.picker.requests.size(), std::size_t{1});
  const FilePickerRequest& request = fixture.picker.requests[0];
  QCOMPARE(request.title, QString("Select Mame.exe"));
  // The suggested name is the pattern, whatever path the box held before.
  QCOMPARE(request.file_name, QString("*.exe"));
  QCOMPARE(request.filters,
           (QStringList{"EXE Files (*.exe)", "All Files (*)"}));
}

void MainWindowTest::everyPickStartsFromExeAgain() {
  WindowFixture fixture;
  auto* button = fixture.control<QPushButton>("Button3");
  fixture.picker.answer = "/opt/emu/first";
  QTest::mouseClick(button, Qt::LeftButton);
  // Makes the second pick a cancel, so the path from the first one must remain in the box.
  fixture.picker.answer.reset();
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(fixture.picker.requests.size(), std::size_t{2});
  // The file chosen first is not offered again as the starting name.
  QCOMPARE(fixture.picker.requests[1].file_name, QString("*.exe"));
  QCOMPARE(fixture.control<QLineEdit>("Txt_Mame")->text(),
           QString("/opt/emu/first"));
}

void MainWindowTest::exitEndsWithoutTheCloseHandler() {
  WindowFixture fixture;
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QSignalSpy ended(&fixture.application, &Application::terminationRequested);
  QTest::mouseClick(fixture.control<QPushButton>("Cmd_Exit"), Qt::LeftButton);
  QCOMPARE(ended.count(), 1);
  // Exit asks for the end directly: no stop is requested and the window stays visible, unlike in
  // closingWhileIdleEndsTheProgram.
  QVERIFY(!fixture.window().model().StopRequested());
  QVERIFY(window.isVisible());
}

void MainWindowTest::closingWhileIdleEndsTheProgram() {
  WindowFixture fixture;
  TMain& window = fixture.window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QSignalSpy ended(&fixture.application, &Application::terminationRequested);
  // close() returns true only if the window accepted the close event.
  QVERIFY(window.close());
  QCOMPARE(ended.count(), 1);
  // Here the close handler did run, and its stop request is what tells this way out from the Exit
  // button.
  QVERIFY(fixture.window().model().StopRequested());
  QVERIFY(!window.isVisible());
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::MainWindowTest)
#include "main_window_test.moc"
