// The Qt window draws the form model and forwards to it: after clicks on the
// real widgets (the interlocks' own table runs on the model), every widget
// shows the mark, enabled flag and text that the model holds.

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <cmath>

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
    QVERIFY2(widget->testAttribute(Qt::WA_Disabled) == !model.Enabled(id),
             name);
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

// How far apart two colours are to the eye: the ratio of their relative
// luminances (1 for the same, 21 for black and white).
double Contrast(QColor a, QColor b) {
  const auto luminance = [](QColor c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
           0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An outline shows when it stands apart from the face outside it and from
// the fill inside it, at least as far as the style's own light grey frames
// do in the system's palette.
constexpr double kOutlineContrast = 1.3;

QString ColourName(QColor c) { return c.name(); }

// The square of a check box, in its own coordinates.
QRect IndicatorOf(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option,
                                      box);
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
  void outlinesShowInEveryPalette_data();
  void outlinesShowInEveryPalette();
  void keyboardFocusShowsPlainly_data();
  void keyboardFocusShowsPlainly();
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
  QTest::newRow("contrast black")
      << QColor(0, 0, 0) << QColor(255, 255, 255) << QColor(63, 242, 63);
  QTest::newRow("contrast white")
      << QColor(255, 255, 255) << QColor(0, 0, 0) << QColor(96, 0, 0);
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

void ViewTest::outlinesShowInEveryPalette_data() {
  textsFollowThePalette_data();
  // The application's own palette: the style's outlines as they are.
  QTest::newRow("the system's") << QColor() << QColor() << QColor();
}

// Every check box's square and the frame of every box (the path box, the
// status line, both lists, enabled or not) and button stands apart, on the
// screen, from the face around it and the fill inside it: in a contrast or
// dark scheme as in the system's own.
void ViewTest::outlinesShowInEveryPalette() {
  QFETCH(QColor, face);
  QFETCH(QColor, text);
  QFETCH(QColor, grey);
  const QPalette before = QApplication::palette();
  if (face.isValid()) {
    QApplication::setPalette(SchemePalette(before, face, text, grey));
  }
  {
    WindowFixture fixture;
    TMain& window = fixture.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // No control has the focus, whose own cue would stand out anyway.
    window.setFocus();
    const QImage shot = window.grab().toImage();
    // The edge at `at` (window coordinates) against the pixels `outward`
    // and `inward` of it.
    const auto verify_edge = [&](const char* name, QPoint at, QPoint outward,
                                 QPoint inward) {
      const QColor edge = shot.pixelColor(at);
      const QColor outside = shot.pixelColor(at + outward);
      const QColor inside = shot.pixelColor(at + inward);
      const QString seen = QString("%1: edge %2, outside %3, inside %4")
                               .arg(name, ColourName(edge), ColourName(outside),
                                    ColourName(inside));
      QVERIFY2(Contrast(edge, outside) >= kOutlineContrast, qPrintable(seen));
      QVERIFY2(Contrast(edge, inside) >= kOutlineContrast, qPrintable(seen));
    };
    for (const char* name : {"Chk_Overwrite", "Chk_Interlace", "Chk_AddDashes",
                             "Chk_D3d", "Chk_vert"}) {
      auto* box = fixture.control<QCheckBox>(name);
      const QRect square =
          IndicatorOf(box).translated(box->mapTo(&window, QPoint()));
      // Its left and top edges near the top-left corner, which no tick
      // crosses.
      verify_edge(name, {square.left(), square.top() + 3}, {-2, 0}, {2, 0});
      verify_edge(name, {square.left() + 3, square.top()}, {0, -2}, {0, 2});
    }
    for (const char* name :
         {"Txt_Mame", "lbl_prog", "ComboBox1", "ComboBox2", "Cmd_Exit"}) {
      auto* control = fixture.control<QWidget>(name);
      const QRect frame =
          control->rect().translated(control->mapTo(&window, QPoint()));
      const int middle = frame.center().y();
      verify_edge(name, {frame.left(), middle}, {-1, 0}, {2, 0});
      verify_edge(name, {frame.left() + 12, frame.bottom()}, {0, 1}, {0, -2});
    }
  }
  QApplication::setPalette(before);
}

void ViewTest::keyboardFocusShowsPlainly_data() {
  QTest::addColumn<QColor>("face");
  QTest::addColumn<QColor>("text");
  QTest::addColumn<QColor>("grey");
  QTest::addColumn<QString>("focused");  // the control given the focus
  QTest::addColumn<QString>("shown");    // where its focus shows
  const struct {
    const char* name;
    QColor face, text, grey;
  } palettes[] = {
      {"system's", QColor(), QColor(), QColor()},
      {"contrast black", QColor(0, 0, 0), QColor(255, 255, 255),
       QColor(63, 242, 63)},
  };
  const struct {
    const char* focused;
    const char* shown;
  } controls[] = {
      {"Chk_Overwrite", "Label11"},  // a box shows it on its caption
      {"Chk_240", "Label7"},
      {"Chk_vert", "Chk_vert"},  // one with a caption of its own
      {"Command6", "Command6"},  // About, the default button
      {"Command1", "Command1"},
  };
  for (const auto& palette : palettes) {
    for (const auto& control : controls) {
      QTest::newRow(
          qPrintable(QString("%1, %2").arg(palette.name, control.focused)))
          << palette.face << palette.text << palette.grey
          << QString(control.focused) << QString(control.shown);
    }
  }
}

// Once the keyboard moves the focus, the control that has it shows so at a
// glance: a rectangle around its caption (or inside a button) in the
// palette's text colour, standing out from the face as the text does.
void ViewTest::keyboardFocusShowsPlainly() {
  QFETCH(QColor, face);
  QFETCH(QColor, text);
  QFETCH(QColor, grey);
  QFETCH(QString, focused);
  QFETCH(QString, shown);
  const QPalette before = QApplication::palette();
  if (face.isValid()) {
    QApplication::setPalette(SchemePalette(before, face, text, grey));
  }
  {
    WindowFixture fixture;
    TMain& window = fixture.window();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* path = fixture.control<QWidget>("Txt_Mame");
    auto* control = fixture.control<QWidget>(qPrintable(focused));
    auto* where = fixture.control<QWidget>(qPrintable(shown));
    // The keyboard moves the focus: from the path box to the next control
    // and back.
    path->setFocus();
    QTest::keyClick(path, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget(), path);
    const QImage without = where->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    const QImage with = where->grab().toImage();
    QCOMPARE(with.size(), without.size());

    // The pixels the focus changed: those of the cue are in the text's
    // colour, as far from the face as the text is.
    const QPalette& colours = where->palette();
    const QColor cue_colour =
        colours.color(qobject_cast<QPushButton*>(where) ? QPalette::ButtonText
                                                        : QPalette::WindowText);
    int cue = 0;
    QRect bounds;
    for (int y = 0; y < with.height(); ++y) {
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y)) continue;
        if (with.pixelColor(x, y) == cue_colour) {
          ++cue;
          bounds |= QRect(x, y, 1, 1);
          continue;
        }
        // A control may also mark its focus in its own outline; a caption
        // changes nothing but the cue.
        QVERIFY2(where == control,
                 qPrintable(QString("%1,%2: %3 over %4")
                                .arg(x)
                                .arg(y)
                                .arg(ColourName(with.pixelColor(x, y)),
                                     ColourName(without.pixelColor(x, y)))));
      }
    }
    // A rectangle around the text, dotted along each side (where a letter
    // touches it, its pixels were already the text's), at least as high as
    // a line of text.
    QVERIFY2(cue >= (bounds.width() + bounds.height()) * 3 / 4,
             qPrintable(QString("%1 pixels in %2x%3")
                            .arg(cue)
                            .arg(bounds.width())
                            .arg(bounds.height())));
    QVERIFY2(bounds.height() >= where->fontMetrics().height(),
             qPrintable(QString::number(bounds.height())));
    QVERIFY(Contrast(cue_colour, colours.color(where->backgroundRole())) >=
            4.5);
  }
  QApplication::setPalette(before);
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::ViewTest)
#include "main_window_view_test.moc"
