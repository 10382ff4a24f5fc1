// The desktop icon at each size a menu asks for: the window icon's picture,
// scaled whole, with see-through corners around an opaque monitor.

#include <QImage>
#include <QTest>
#include <cstdlib>

#include "app/artwork.h"

namespace qv {

class ArtworkTest : public QObject {
  Q_OBJECT

 private slots:
  void desktopIconIsTheWindowIconScaled_data();
  void desktopIconIsTheWindowIconScaled();
};

void ArtworkTest::desktopIconIsTheWindowIconScaled_data() {
  QTest::addColumn<int>("size");
  for (const int size : {16, 32, 48, 256}) {
    QTest::newRow(qPrintable(QString::number(size))) << size;
  }
}

void ArtworkTest::desktopIconIsTheWindowIconScaled() {
  QFETCH(int, size);
  const QImage icon = DesktopIcon(size);
  QCOMPARE(icon.size(), QSize(size, size));
  QVERIFY(icon.hasAlphaChannel());
  // The corners lie outside the monitor; its middle is the screen.
  for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0)}) {
    QCOMPARE(qAlpha(icon.pixel(corner)), 0);
  }
  QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);

  // Brought to 16 pixels, it shows what the window icon's own 32 x 32
  // picture shows brought to 16 pixels: compare where each is see-through,
  // with some room for the smoothing along the edges.
  auto at16 = [](const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32)
        .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  const QImage window = at16(WindowIcon().pixmap(32, 32).toImage());
  const QImage scaled = at16(icon);
  int far_apart = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (std::abs(qAlpha(window.pixel(x, y)) - qAlpha(scaled.pixel(x, y))) >
          128) {
        ++far_apart;
      }
    }
  }
  // A picture drawn elsewhere or at another scale differs in dozens.
  QVERIFY2(far_apart <= 8, qPrintable(QString::number(far_apart)));
}

}  // namespace qv

QTEST_MAIN(qv::ArtworkTest)
#include "artwork_test.moc"
