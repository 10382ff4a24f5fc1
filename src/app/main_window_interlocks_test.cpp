// The interlocks between the stretch options: every reachable combination of
// the three stretch boxes, with and without Direct3D ticked, and a click on
// each box from each of them.

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "app/app_test_support.h"

namespace qv::apptest {
namespace {

// The six reachable combinations of Chk_Interlace, Chk_NonInterlace and
// Chk_240, with the enabled flags that go with them.
struct Combination {
  char name;
  bool interlace;
  bool non_interlace;
  bool cap_256;
  bool list1_enabled;
  bool list2_enabled;
  bool d3d_enabled;
  // Clicks that reach it from the start state.
  const char* recipe;
};

// clang-format off
constexpr Combination kCombinations[] = {
//  name  Interlace NonInterl 240    ComboBox1 ComboBox2 Chk_D3d  clicks from the start
  {'A',  false,    true,     false, true,     false,    true,    ""},  // the start state
  {'B',  false,    true,     true,  true,     false,    true,    "2"},
  {'C',  true,     false,    false, false,    true,     true,    "I"},
  {'D',  true,     false,    true,  false,    true,     true,    "I2"},
  {'E',  false,    false,    true,  false,    false,    true,    "N2"},
  {'F',  false,    false,    false, false,    false,    false,   "N"},
};
// clang-format on

// Where a click leads: I = Chk_Interlace, N = Chk_NonInterlace, 2 = Chk_240,
// D = Chk_D3d (which changes no combination, only its own mark).
struct Transition {
  char from;
  char click;
  char to;
};

constexpr Transition kTransitions[] = {
    {'A', 'I', 'C'}, {'B', 'I', 'D'}, {'C', 'I', 'F'}, {'D', 'I', 'E'},
    {'E', 'I', 'D'}, {'F', 'I', 'C'},
    {'A', 'N', 'F'}, {'B', 'N', 'E'}, {'C', 'N', 'A'}, {'D', 'N', 'B'},
    {'E', 'N', 'B'}, {'F', 'N', 'A'},
    {'A', '2', 'B'}, {'B', '2', 'A'}, {'C', '2', 'D'}, {'D', '2', 'C'},
    {'E', '2', 'F'}, {'F', '2', 'E'},
    {'A', 'D', 'A'}, {'B', 'D', 'B'}, {'C', 'D', 'C'}, {'D', 'D', 'D'},
    {'E', 'D', 'E'},  // in F the box is disabled and cannot be clicked
};

const Combination& Find(char name) {
  for (const Combination& c : kCombinations) {
    if (c.name == name) return c;
  }
  qFatal("no combination %c", name);
}

const char* BoxName(char click) {
  switch (click) {
    case 'I': return "Chk_Interlace";
    case 'N': return "Chk_NonInterlace";
    case '2': return "Chk_240";
    default: return "Chk_D3d";
  }
}

}  // namespace

class InterlocksTest : public QObject {
  Q_OBJECT

 private slots:
  void startStateIsCombinationA();
  void click_data();
  void click();
};

void InterlocksTest::startStateIsCombinationA() {
  WindowFixture fixture;
  const Combination& a = Find('A');
  QCOMPARE(fixture.control<QCheckBox>("Chk_Interlace")->isChecked(), a.interlace);
  QCOMPARE(fixture.control<QCheckBox>("Chk_NonInterlace")->isChecked(),
           a.non_interlace);
  QCOMPARE(fixture.control<QCheckBox>("Chk_240")->isChecked(), a.cap_256);
  QCOMPARE(fixture.control<QComboBox>("ComboBox1")->isEnabled(), a.list1_enabled);
  QCOMPARE(fixture.control<QComboBox>("ComboBox2")->isEnabled(), a.list2_enabled);
  QCOMPARE(fixture.control<QCheckBox>("Chk_D3d")->isEnabled(), a.d3d_enabled);
}

void InterlocksTest::click_data() {
  QTest::addColumn<QString>("recipe");
  QTest::addColumn<bool>("d3d_ticked");
  QTest::addColumn<char>("click");
  QTest::addColumn<char>("to");
  for (const Transition& t : kTransitions) {
    for (bool d3d : {false, true}) {
      const Combination& from = Find(t.from);
      // Tick Direct3D first while it is enabled (in A), then go on.
      const QString recipe = QString(d3d ? "D" : "") + from.recipe;
      QTest::addRow("%c click %s%s", t.from, BoxName(t.click),
                    d3d ? ", D3d ticked" : "")
          << recipe << d3d << t.click << t.to;
    }
  }
}

void InterlocksTest::click() {
  QFETCH(QString, recipe);
  QFETCH(bool, d3d_ticked);
  QFETCH(char, click);
  QFETCH(char, to);
  WindowFixture fixture;
  auto box = [&](char c) { return fixture.control<QCheckBox>(BoxName(c)); };
  for (QChar step : recipe) QTest::mouseClick(box(step.toLatin1()), Qt::LeftButton);
  QCOMPARE(box('D')->isChecked(), d3d_ticked);

  QTest::mouseClick(box(click), Qt::LeftButton);

  const Combination& want = Find(to);
  QCOMPARE(box('I')->isChecked(), want.interlace);
  QCOMPARE(box('N')->isChecked(), want.non_interlace);
  QCOMPARE(box('2')->isChecked(), want.cap_256);
  QCOMPARE(fixture.control<QComboBox>("ComboBox1")->isEnabled(), want.list1_enabled);
  QCOMPARE(fixture.control<QComboBox>("ComboBox2")->isEnabled(), want.list2_enabled);
  QCOMPARE(box('D')->isEnabled(), want.d3d_enabled);
  // No rule sets the Direct3D mark; only a click on the box itself does.
  QCOMPARE(box('D')->isChecked(), click == 'D' ? !d3d_ticked : d3d_ticked);
  // Interlace and non-interlace are never both ticked.
  QVERIFY(!(box('I')->isChecked() && box('N')->isChecked()));
}

}  // namespace qv::apptest

QTEST_MAIN(qv::apptest::InterlocksTest)
#include "main_window_interlocks_test.moc"
