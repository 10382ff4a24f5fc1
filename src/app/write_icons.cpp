// Writes the program's icon into a hicolor icon theme folder, at the sizes
// the desktop asks for: FOLDER/<n>x<n>/apps/NAME.png.
//
//   write_icons FOLDER NAME

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "app/artwork.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: write_icons FOLDER NAME\n", stderr);
    return 2;
  }
  // Painting needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (const int size : {16, 32, 48, 256}) {
    const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    const QString path = apps + "/" + name + ".png";
    if (!QDir().mkpath(apps) || !qv::DesktopIcon(size).save(path, "PNG")) {
      std::fprintf(stderr, "write_icons: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
