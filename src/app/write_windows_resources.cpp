// Writes the Windows window's pictures (its icons, the banner and the
// separator strip) into FOLDER, painted by the same code as the Qt window's.
// The files in src/win32/res are made with it:
//
//   write_windows_resources src/win32/res

#include <QGuiApplication>
#include <cstdio>

#include "app/windows_resources.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: write_windows_resources FOLDER\n", stderr);
    return 2;
  }
  // Painting needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QString error;
  if (!qv::WriteWindowsResources(QString::fromLocal8Bit(argv[1]), &error)) {
    std::fprintf(stderr, "write_windows_resources: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
