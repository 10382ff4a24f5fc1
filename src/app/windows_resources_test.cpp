// The Windows window's pictures: the files in src/win32/res are what the
// painting gives now, and they read back as the pictures they were made of.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "app/artwork.h"
#include "app/windows_resources.h"

namespace qv {

class WindowsResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void committedFilesAreTheCurrentPainting_data();
  void committedFilesAreTheCurrentPainting();
  void iconReadsBackAsItsPictures();
  void bitmapsReadBackAtTheirSizes();
};

void WindowsResourcesTest::committedFilesAreTheCurrentPainting_data() {
  QTest::addColumn<QString>("name");
  for (const char* name :
       {kProgramIconFile, kAboutIconFile, kBannerFile, kStripFile}) {
    QTest::newRow(name) << QString::fromLatin1(name);
  }
  for (int dpi : kPictureDpis) {
    for (const char* name : {kBannerFile, kStripFile}) {
      const QString file = AtDpi(name, dpi);
      QTest::newRow(qPrintable(file)) << file;
    }
  }
}

void WindowsResourcesTest::committedFilesAreTheCurrentPainting() {
  QFETCH(QString, name);
  QTemporaryDir folder;
  QString error;
  QVERIFY2(WriteWindowsResources(folder.path(), &error), qPrintable(error));
  QFile made(folder.filePath(name));
  QFile committed(QStringLiteral(QV_SOURCE_DIR "/src/win32/res/") + name);
  QVERIFY(made.open(QIODevice::ReadOnly));
  QVERIFY2(committed.open(QIODevice::ReadOnly),
           "run build/bin/write_windows_resources src/win32/res");
  QVERIFY2(made.readAll() == committed.readAll(),
           "run build/bin/write_windows_resources src/win32/res");
}

void WindowsResourcesTest::iconReadsBackAsItsPictures() {
  const QImage sixteen = WindowIconSixteenColours();
  const QImage many = WindowIconTwoHundredFiftySixColours();
  QByteArray bytes = IconFile({sixteen, many});
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "ico");
  QCOMPARE(reader.imageCount(), 2);
  const QImage sources[] = {sixteen, many};
  for (int i = 0; i < 2; ++i) {
    QVERIFY(reader.jumpToImage(i));
    const QImage read =
        reader.read().convertToFormat(QImage::Format_ARGB32);
    const QImage source = sources[i].convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(read.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb want = source.pixel(x, y);
        const QRgb got = read.pixel(x, y);
        // See-through where the picture is less than half opaque; elsewhere
        // its colour.
        if (qAlpha(want) < 128) {
          QVERIFY2(qAlpha(got) == 0, qPrintable(QString("%1,%2").arg(x).arg(y)));
        } else {
          QCOMPARE(qAlpha(got), 255);
          QCOMPARE(qRgb(qRed(got), qGreen(got), qBlue(got)),
                   qRgb(qRed(want), qGreen(want), qBlue(want)));
        }
      }
    }
  }
  // 16 colours in four bits a pixel, 256 in eight.
  QCOMPARE(static_cast<int>(bytes[6 + 2]), 16);
  QCOMPARE(static_cast<int>(bytes[6 + 6]), 4);
  QCOMPARE(static_cast<int>(bytes[6 + 16 + 2]), 0);
  QCOMPARE(static_cast<int>(bytes[6 + 16 + 6]), 8);
}

void WindowsResourcesTest::bitmapsReadBackAtTheirSizes() {
  struct Row {
    QImage picture;
    QSize size;
  };
  // At 96 dots per inch, and at 150 % as the window at 144 draws them (the
  // sizes it scales the form's measures to, rounded as it rounds them).
  const Row rows[] = {
      {BannerPicture(), QSize(kBannerWidth, kBannerHeight)},
      {SeparatorStrip(), QSize(kStripWidth, kStripHeight)},
      {BannerPicture(1.5), QSize(738, 92)},
      {SeparatorStrip(1.5), QSize(737, 5)},
      {BannerPicture(1.25), QSize(615, 76)},
      {SeparatorStrip(2.0), QSize(982, 6)}};
  for (const Row& row : rows) {
    const QImage indexed =
        row.picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    const QImage read =
        QImage::fromData(BitmapFile(indexed), "BMP");
    QCOMPARE(read.size(), row.size);
    QCOMPARE(read.depth(), 8);
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32),
             indexed.convertToFormat(QImage::Format_RGB32));
  }
}

}  // namespace qv

QTEST_MAIN(qv::WindowsResourcesTest)
#include "windows_resources_test.moc"
