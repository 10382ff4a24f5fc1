// The Qt window draws the form model and forwards to it: after clicks on the
// real widgets (the interlocks' own table runs on the model), every widget
// shows the mark, enabled flag and text that the model holds.

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include "app/app_test_support.h"

namespace qv::apptest {
namespace {

void VerifyDrawnFromModel(WindowFixture& fixture) {
  const MainFormModel& model = fixture.window().model();
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const MainControl id = MainControlAt(i);
    const char* name = Row(id).name;
    auto* widget = fixture.control<QWidget>(name);
    // The control's own flag; the panel's comes on top of it.
    QVERIFY2(widget->testAttribute(Qt::WA_Disabled) == !model.Enabled(id), name);
    QVERIFY2(widget->isEnabled() == model.Usable(id), name);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      QVERIFY2(box->isChecked() == model.Ticked(id), name);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      QCOMPARE(edit->text().toStdString(), model.Text(id));
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      QCOMPARE(combo->count(), static_cast<int>(model.Items(id).size()));
      QCOMPARE(combo->currentIndex(), model.Selected(id));
      QCOMPARE(combo->currentText().toStdString(), model.Text(id));
    }
  }
}

}  // namespace

class ViewTest : public QObject {
  Q_OBJECT

 private slots:
  void startStateIsTheModels();
  void clicksReachTheModel_data();
  void clicksReachTheModel();
  void typingReachesTheModel();
  void textsFollowThePalette_data();
  void textsFollowThePalette();
};

void ViewTest::startStateIsTheModels() {
  WindowFixture fixture;
  VerifyDrawnFromModel(fixture);
  // And the model's start state is the form's.
  QVERIFY(fixture.control<QCheckBox>("Chk_NonInterlace")->isChecked());
  QVERIFY(!fixture.control<QComboBox>("ComboBox2")->isEnabled());
}

void ViewTest::clicksReachTheModel_data() {
  QTest::addColumn<QStringList>("clicks");
  QTest::addColumn<QStringList>("ticked");  // the boxes ticked after them
  const QStringList start{"Chk_Overwrite", "Chk_NonInterlace"};
  QTest::newRow("interlace clears non-interlace")
      << QStringList{"Chk_Interlace"}
      << QStringList{"Chk_Overwrite", "Chk_Interlace"};
  QTest::newRow("no stretch option: Direct3D disabled, still ticked")
      << QStringList{"Chk_D3d", "Chk_NonInterlace"}
      << QStringList{"Chk_Overwrite", "Chk_D3d"};
  QTest::newRow("a click on a disabled box changes nothing")
      << QStringList{"Chk_NonInterlace", "Chk_D3d"}
      << QStringList{"Chk_Overwrite"};
  QTest::newRow("240, then non-interlace back")
      << QStringList{"Chk_240", "Chk_Interlace", "Chk_NonInterlace"}
      << QStringList{"Chk_Overwrite", "Chk_NonInterlace", "Chk_240"};
  QTest::newRow("the other options")
      << QStringList{"Chk_Overwrite", "Chk_AddDashes", "Chk_vert"}
      << QStringList{"Chk_NonInterlace", "Chk_AddDashes", "Chk_vert"};
  QTest::newRow("labels beside the boxes change nothing")
      << QStringList{"Label12", "Label7", "Label6"} << start;
}

void ViewTest::clicksReachTheModel() {
  QFETCH(QStringList, clicks);
  QFETCH(QStringList, ticked);
  WindowFixture fixture;
  for (const QString& name : clicks) {
    QTest::mouseClick(fixture.control<QWidget>(name.toLatin1().constData()),
                      Qt::LeftButton);
    VerifyDrawnFromModel(fixture);
  }
  const MainFormModel& model = fixture.window().model();
  QStringList model_ticked;
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    if (model.Ticked(MainControlAt(i))) {
      model_ticked << QString::fromLatin1(Row(MainControlAt(i)).name);
    }
  }
  ticked.sort();
  model_ticked.sort();
  QCOMPARE(model_ticked, ticked);
}

void ViewTest::typingReachesTheModel() {
  WindowFixture fixture;
  auto* path = fixture.control<QLineEdit>("Txt_Mame");
  path->selectAll();
  QTest::keyClicks(path, "/opt/emu/mame");
  QCOMPARE(fixture.window().model().Text(MainControl::Txt_Mame),
           std::string("/opt/emu/mame"));
  auto* list = fixture.control<QComboBox>("ComboBox1");
  list->lineEdit()->selectAll();
  QTest::keyClicks(list->lineEdit(), "1x1");
  QCOMPARE(fixture.window().model().Text(MainControl::ComboBox1),
           std::string("1x1"));
  QCOMPARE(fixture.window().model().SelectedItem(MainControl::ComboBox1),
           std::string());
  VerifyDrawnFromModel(fixture);
}

void ViewTest::textsFollowThePalette_data() {
  QTest::addColumn<QColor>("face");
  QTest::addColumn<QColor>("text");
  QTest::addColumn<QColor>("grey");
  QTest::newRow("contrast black") << QColor(0, 0, 0) << QColor(255, 255, 255)
                                  << QColor(63, 242, 63);
  QTest::newRow("contrast white") << QColor(255, 255, 255) << QColor(0, 0, 0)
                                  << QColor(96, 0, 0);
  QTest::newRow("dark") << QColor(32, 32, 32) << QColor(230, 230, 230)
                        << QColor(140, 140, 140);
}

// Every caption is drawn in the application's palette: its text colour (its
// disabled one for a greyed caption) on its face, never a colour of its own.
void ViewTest::textsFollowThePalette() {
  QFETCH(QColor, face);
  QFETCH(QColor, text);
  QFETCH(QColor, grey);
  const QPalette before = QApplication::palette();
  QApplication::setPalette(SchemePalette(before, face, text, grey));
  {
    WindowFixture fixture;
    const MainFormModel& model = fixture.window().model();
    for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
      const MainControl id = MainControlAt(i);
      const ControlRow& row = Row(id);
      if (row.kind != ControlKind::kLabel &&
          row.kind != ControlKind::kCheckBox) {
        continue;
      }
      auto* widget = fixture.control<QWidget>(row.name);
      const QPalette& shown = widget->palette();
      const auto group =
          model.Enabled(id) ? QPalette::Active : QPalette::Disabled;
      QVERIFY2(shown.color(group, widget->foregroundRole()) ==
                   (model.Enabled(id) ? text : grey),
               row.name);
      QVERIFY2(shown.color(group, widget->backgroundRole()) == face, row.name);
      // A label on the window lies over the light pictures: light text
      // brings its face behind it, dark text reads on them as they are.
      if (row.kind == ControlKind::kLabel && !InPanel(id) &&
          !(row.look & look::kOpaque)) {
        QVERIFY2(widget->autoFillBackground() == (text.lightness() >= 128),
                 row.name);
      }
    }
    // A caption beside a disabled list is greyed with it.
    QVERIFY(!fixture.control<QLabel>("Label4")->isEnabled());
    QVERIFY(!fixture.control<QComboBox>("ComboBox2")->isEnabled());
  }
  QApplication::setPalette(before);
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::ViewTest)
#include "main_window_view_test.moc"
