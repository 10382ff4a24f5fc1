// Draws the window, and About over it, in a black contrast scheme (the
// colours such a theme gives: white text, green greyed text, on black) and
// writes the pictures, for the documentation.
//
//   palette_shot WINDOW.png ABOUT.png

#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "app/about_dialog.h"
#include "app/app_test_support.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fputs("usage: palette_shot WINDOW.png ABOUT.png\n", stderr);
    return 2;
  }
  QApplication::setPalette(
      qv::apptest::SchemePalette(QApplication::palette(), QColor(0, 0, 0),
                                 QColor(255, 255, 255), QColor(63, 242, 63)));
  qv::apptest::WindowFixture fixture;
  fixture.window().show();
  QApplication::processEvents();
  qv::TAbout about;
  about.show();
  QApplication::processEvents();
  const bool saved =
      fixture.window().grab().save(QString::fromLocal8Bit(argv[1])) &&
      about.grab().save(QString::fromLocal8Bit(argv[2]));
  if (!saved) {
    std::fputs("palette_shot: the pictures could not be written\n", stderr);
  }
  return saved ? 0 : 1;
}
