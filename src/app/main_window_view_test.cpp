// The Qt window draws the form model and forwards to it: after clicks on the
// real widgets (the interlocks' own table runs on the model), every widget
// shows the mark, enabled flag and text that the model holds.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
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

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::ViewTest)
#include "main_window_view_test.moc"
